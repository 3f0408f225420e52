// The tune: parsed beside start-up, then handed to the mixer to loop.

#include "music.h"

#include <libopenmpt/libopenmpt.hpp>

#include <utility>

#include "data_file.h"
#include "mixer.h"
#include "module_file.h"
#include "sound_problem.h"

namespace shmup::audio {

Music::Music(Mixer& mixer, std::string fileName)
    : mixer_(mixer),
      load_(
          [fileName = std::move(fileName)] {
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
              return module;
          },
          [&mixer](std::unique_ptr<openmpt::module>& module) {
              if (module)
                  module = mixer.setMusic(std::move(module));
          }) {}

Music::~Music() {
    stop();
}

void Music::stop() {
    // Freed once the lock is let go.
    std::unique_ptr<openmpt::module> module = load_.giveUp(
        [this](std::unique_ptr<openmpt::module>&) { return mixer_.setMusic(nullptr); });
}

void Music::waitUntilLoaded() {
    load_.wait();
}

}  // namespace shmup::audio
