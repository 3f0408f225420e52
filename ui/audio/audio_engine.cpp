/*
 * Keeps one mixer, one output device and one cache of decoded sounds for the whole process, made
 * on first use. The free functions forward to that single object. The mixer works without a
 * device; a device is added once an application runs, and its closing is tied to that application.
 * The mutex here guards the device and the cache, while the mixer does its own locking.
 */
#include "audio_engine.h"

#include <QCoreApplication>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

#include "audio_output.h"
#include "mixer.h"
#include "sound_clip.h"

namespace shmup::audio {

namespace {

class Engine {
public:
    // Never destroyed: the device is closed through the application's own shutdown, and the
    // mixer must outlive any late call made while statics are torn down.
    static Engine& get() {
        static auto* engine = new Engine;
        return *engine;
    }

    Mixer mixer;

    void ensureOutput() {
        QCoreApplication* app = QCoreApplication::instance();
        std::lock_guard lock(mutex_);
        // An application whose output was closed is remembered, so a late call during its shutdown
        // cannot open the device again.
        if (output_ || app == nullptr || app == closedFor_)
            return;
        output_ = std::make_unique<AudioOutput>(mixer);
        openFor_ = app;
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { get().closeOutput(); });
        // Covers an application destroyed without having emitted aboutToQuit. If both hooks run,
        // the second finds output_ empty and closes nothing.
        static const bool once = (qAddPostRoutine([] { get().closeOutput(); }), true);
        (void)once;
    }

    void closeOutput() {
        std::unique_ptr<AudioOutput> output;
        {
            std::lock_guard lock(mutex_);
            output = std::move(output_);
            closedFor_ = openFor_;
        }
        output.reset();  // waits for the output thread, outside the lock
    }

    std::shared_ptr<const SoundClip> sound(const std::string& fileName) {
        std::lock_guard lock(mutex_);
        auto it = sounds_.find(fileName);
        // Decoding happens under the lock, so simultaneous requests for a file decode it once. The
        // key is the name as given, before localFileName() resolves it.
        if (it == sounds_.end())
            it = sounds_.emplace(fileName, decodeSound(localFileName(fileName))).first;
        return it->second;
    }

private:
    std::mutex mutex_;
    std::unique_ptr<AudioOutput> output_;
    const QCoreApplication* openFor_ = nullptr;
    const QCoreApplication* closedFor_ = nullptr;
    std::map<std::string, std::shared_ptr<const SoundClip>> sounds_;
};

}  // namespace

Mixer& sharedMixer() {
    return Engine::get().mixer;
}

void ensureOutput() {
    Engine::get().ensureOutput();
}

std::shared_ptr<const SoundClip> cachedSound(const std::string& fileName) {
    return Engine::get().sound(fileName);
}

std::string localFileName(const std::string& fileName) {
    std::error_code error;
    // A file that really has a backslash in its name wins over the converted path. The error_code
    // overload keeps a failed lookup from throwing; it counts as not found.
    if (fileName.find('\\') == std::string::npos || std::filesystem::exists(fileName, error))
        return fileName;
    std::string name = fileName;
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

}  // namespace shmup::audio
