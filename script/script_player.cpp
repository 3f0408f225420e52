#include "script_player.h"

#include <cmath>

namespace shmup {

namespace {
// The key each keyword raises; other items raise nothing. Keywords match exactly, with case.
std::int16_t keyOf(const std::string& item) {
    if (item == "fire") return kKeySpace;
    if (item == "left") return kKeyLeft;
    if (item == "right") return kKeyRight;
    return 0;
}
}  // namespace

void ScriptPlayer::step() {
    GameState& s = game_.state();
    if (s.ScriptDelay != 0) {
        s.ScriptDelay = static_cast<std::int16_t>(s.ScriptDelay - 1);
        return;
    }
    // Rewinding takes a tick of its own.
    if (file_.atEnd()) {
        file_.reopen();
        return;
    }
    const std::string item = file_.readItem();
    if (std::int16_t key = keyOf(item); key != 0) {
        // The script presses keys with Shift held; the game ignores it.
        std::int16_t shift = 1;
        game_.Form_KeyDown(key, shift);
    }
    // A "fire" is followed by the next item on the next tick; anything else by a random wait
    // of 0 to 9 ticks, which keeps the ship's dance different on every pass of the file.
    if (item == "fire") {
        s.ScriptDelay = 0;
    } else {
        game_.random().reseed();
        s.ScriptDelay = static_cast<std::int16_t>(std::floor(double{game_.random().Rnd()} * 10));
    }
    echo_.echo(upperCase(item));
}

}  // namespace shmup
