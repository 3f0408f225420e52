#pragma once
// The one line on standard error that says why something is not heard. Each fault says it once;
// the game goes on in silence. When the sound is heard again, one more line says so.

#include <string>

namespace shmup::audio {

// Prints "shmup-demo: " and the line, whole, whichever thread says it.
void reportSoundProblem(const std::string& line);

}  // namespace shmup::audio
