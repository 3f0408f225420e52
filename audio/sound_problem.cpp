// The one line on standard error for each thing that is not heard.

#include "sound_problem.h"

#include <cstdio>
#include <mutex>

#include "printable.h"

namespace shmup::audio {

void reportSoundProblem(const std::string& line) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fprintf(stderr, "shmup-demo: %s\n", printable(line).c_str());
    std::fflush(stderr);
}

}  // namespace shmup::audio
