#pragma once
// Standard input, output and error are always there: a program started with them closed
// (`shmup-demo >&- 2>&-`) would otherwise hand their numbers to the first files it opens,
// and a warning meant for standard error would land in one of those.

namespace shmup {

// Opens /dev/null in place of each of descriptors 0 to 2 that is closed. Called first
// thing in main, before anything opens a file.
void openStandardStreams();

}  // namespace shmup
