#include "music.h"

#include <libopenmpt/libopenmpt.hpp>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "data_file.h"
#include "mixer.h"
#include "module_file.h"
#include "sound_problem.h"

namespace shmup::audio {

// Shared by the tune and its loading thread, which may outlive it.
struct Music::Load {
    std::mutex mutex;
    std::condition_variable done;
    Mixer* mixer;  // null once stopped: the loading thread then keeps its module to itself
    bool loaded = false;
};

void Music::load(const std::shared_ptr<Load>& load, const std::string& fileName) {
    std::string whyNot;
    std::unique_ptr<openmpt::module> module;
    {
        // The file's bytes are let go of as soon as they are parsed.
        const auto bytes = readModuleFile(fileName, whyNot);
        if (bytes)
            module = parseModule(*bytes, whyNot);
    }
    if (!module)
        reportSoundProblem("no music: " + quotedProblem(fileName, whyNot));
    std::lock_guard lock(load->mutex);
    if (load->mixer != nullptr && module)
        module = load->mixer->setMusic(std::move(module));
    load->loaded = true;
    load->done.notify_all();
    // What was handed back, or a tune stopped meanwhile, is freed here.
}

Music::Music(Mixer& mixer, std::string fileName) : load_(std::make_shared<Load>()) {
    load_->mixer = &mixer;
    try {
        std::thread([load = load_, fileName] { Music::load(load, fileName); }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the file is loaded here and now.
        load(load_, fileName);
    }
}

Music::~Music() {
    stop();
}

void Music::stop() {
    std::unique_ptr<openmpt::module> module;
    std::lock_guard lock(load_->mutex);
    if (load_->mixer != nullptr)
        module = load_->mixer->setMusic(nullptr);
    load_->mixer = nullptr;
}

void Music::waitUntilLoaded() {
    std::unique_lock lock(load_->mutex);
    load_->done.wait(lock, [this] { return load_->loaded; });
}

}  // namespace shmup::audio
