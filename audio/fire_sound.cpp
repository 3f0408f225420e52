#include "fire_sound.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "data_file.h"
#include "mixer.h"
#include "sound_clip.h"
#include "sound_problem.h"

namespace shmup::audio {

// Shared by the sound and its decoding thread, which may outlive it.
struct FireSound::Decode {
    std::mutex mutex;
    std::condition_variable done;
    std::shared_ptr<const SoundClip> clip;
    bool decoded = false;
    bool released = false;  // a clip decoded after release() is thrown away
};

void FireSound::decode(const std::shared_ptr<Decode>& decode, const std::string& fileName) {
    std::string whyNot;
    auto clip = decodeSound(fileName, whyNot);
    if (!clip)
        reportSoundProblem("no fire sound: " + quotedProblem(fileName, whyNot));
    std::lock_guard lock(decode->mutex);
    if (!decode->released)
        decode->clip = std::move(clip);
    decode->decoded = true;
    decode->done.notify_all();
}

FireSound::FireSound(Mixer& mixer, std::string fileName)
    : mixer_(mixer), decode_(std::make_shared<Decode>()) {
    try {
        std::thread([d = decode_, fileName] { FireSound::decode(d, fileName); }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: decoded here and now.
        decode(decode_, fileName);
    }
}

void FireSound::play() {
    std::shared_ptr<const SoundClip> clip;
    {
        std::lock_guard lock(decode_->mutex);
        clip = decode_->clip;
    }
    mixer_.playEffect(std::move(clip));
}

void FireSound::release() {
    std::shared_ptr<const SoundClip> clip;
    {
        std::lock_guard lock(decode_->mutex);
        decode_->released = true;
        clip = std::move(decode_->clip);
    }
    mixer_.playEffect(nullptr);
}

void FireSound::waitUntilDecoded() {
    std::unique_lock lock(decode_->mutex);
    decode_->done.wait(lock, [this] { return decode_->decoded; });
}

}  // namespace shmup::audio
