// Writes the "Moonlite.mod" tune to the path given on the command line.
#include "generator_main.h"
#include "moonlite.h"

int main(int argc, char** argv) {
    return shmup::runGenerator(
        argc, argv, "moonlite-gen", "OUTPUT.mod",
        "Writes the background tune, a ProTracker module, to OUTPUT.mod.",
        [] { return shmup::music::writeModule(shmup::music::composeMoonlite()); });
}
