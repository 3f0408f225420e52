#pragma once
// The tune the demo plays.
#include "protracker.h"

namespace shmup::music {

// "Moonlite": a calm night tune in A minor, about a minute long, that loops seamlessly.
ModSong composeMoonlite();

}  // namespace shmup::music
