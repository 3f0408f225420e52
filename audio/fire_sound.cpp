// The fire sound: decoded beside start-up, then started on every shot.

#include "fire_sound.h"

#include <algorithm>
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
    std::size_t delay = 0;
    if (lead_) {
        // A lead is a few ticks; a wrong one never puts a shot far off.
        const auto lead = std::clamp(lead_(), std::chrono::nanoseconds::zero(),
                                     std::chrono::nanoseconds(std::chrono::milliseconds(200)));
        delay = static_cast<std::size_t>(lead.count() * Mixer::kSampleRate / 1'000'000'000);
    }
    mixer_.playEffect(clip_.access([](const std::shared_ptr<const SoundClip>& c) { return c; }),
                      delay);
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
