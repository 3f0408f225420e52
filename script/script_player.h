#pragma once
// The demo playing itself: one script item per tick when no wait runs, each raising the key
// event a player's key would, with a random wait after every item but "fire". An item too
// long to read in one tick is read over several, the script waiting until its end.

#include <cstdint>
#include <functional>
#include <string>

#include "random.h"
#include "script_file.h"
#include "script_step.h"

namespace shmup {

// Where the echo of each item goes (the status panel's text box): the item upper-cased,
// as plain text. The box adds the line end and scrolls to it.
class EchoSink {
public:
    virtual ~EchoSink() = default;
    virtual void echo(const std::string& upperItem) = 0;
};

class ScriptPlayer : public ScriptStep {
public:
    // Raises a key code as a key press would: the game's key-down handler.
    using KeyDown = std::function<void(std::int16_t keyCode)>;

    ScriptPlayer(ScriptFile& file, Random& random, KeyDown keyDown, EchoSink& echo)
        : file_(file), random_(random), keyDown_(std::move(keyDown)), echo_(echo) {}
    // Throws ScriptFileError when the script cannot be opened again at its end.
    void step() override;

    // Ticks left before the next item is read.
    std::int16_t ScriptDelay() const { return delay_; }

private:
    ScriptFile& file_;
    Random& random_;
    KeyDown keyDown_;
    EchoSink& echo_;
    std::int16_t delay_ = 0;
};

}  // namespace shmup
