// Writes the "fire.wav" laser shot to the path given on the command line.
#include "fire_sound.h"
#include "generator_main.h"
#include "wav_file.h"

int main(int argc, char** argv) {
    return shmup::runGenerator(argc, argv, "fire-sound-gen", "OUTPUT.wav",
                               "Writes the laser shot's sound, a mono WAV file, to OUTPUT.wav.",
                               [] {
                                   return shmup::sfx::writeWav(shmup::sfx::makeFireSound(), 1,
                                                               shmup::sfx::kFireSampleRate);
                               });
}
