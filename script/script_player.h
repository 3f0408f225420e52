#pragma once
// The demo playing itself: one script item per tick when no wait runs, each raising the key
// event a player's key would, with a random wait after every item but "fire".

#include <string>

#include "game.h"
#include "script_file.h"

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
    ScriptPlayer(Game& game, ScriptFile& file, EchoSink& echo)
        : game_(game), file_(file), echo_(echo) {}
    // Throws ScriptFileError when the script cannot be opened again at its end.
    void step() override;

private:
    Game& game_;
    ScriptFile& file_;
    EchoSink& echo_;
};

}  // namespace shmup
