// The fire sound: decoded beside start-up, then started on every shot.

#include "fire_sound.h"

#include <utility>

#include "data_file.h"
#include "mixer.h"
#include "sound_clip.h"
#include "sound_problem.h"

namespace shmup::audio {

FireSound::FireSound(Mixer& mixer, std::string fileName)
    : mixer_(mixer), clip_([fileName = std::move(fileName)] {
          std::string whyNot;
          std::shared_ptr<const SoundClip> clip = decodeSound(fileName, whyNot);
          if (!clip)
              reportSoundProblem("no fire sound: " + quotedProblem(fileName, whyNot));
          return clip;
      }) {}

void FireSound::play() {
    mixer_.playEffect(clip_.access([](const std::shared_ptr<const SoundClip>& c) { return c; }));
}

void FireSound::release() {
    // Freed once the lock is let go.
    std::shared_ptr<const SoundClip> clip =
        clip_.giveUp([](std::shared_ptr<const SoundClip>& c) { return std::move(c); });
    mixer_.playEffect(nullptr);
}

void FireSound::waitUntilDecoded() {
    clip_.wait();
}

}  // namespace shmup::audio
