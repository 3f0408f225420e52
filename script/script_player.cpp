// The demo playing itself: one item a tick, a key for each keyword, a random wait after.

#include "script_player.h"

#include <cmath>

#include "keys.h"

namespace shmup {

namespace {
// The key each keyword raises; other items raise nothing. Keywords match exactly, with case.
std::int16_t keyOf(const std::string& item) {
    if (item == "fire")
        return kKeySpace;
    if (item == "left")
        return kKeyLeft;
    if (item == "right")
        return kKeyRight;
    return 0;
}
}  // namespace

void ScriptPlayer::step() {
    if (delay_ != 0) {
        delay_ = static_cast<std::int16_t>(delay_ - 1);
        return;
    }
    // Rewinding takes a tick of its own.
    if (file_.atEnd()) {
        file_.reopen();
        return;
    }
    // An item far longer than any keyword is read over several ticks, so that no tick
    // waits on it; the script waits meanwhile.
    const std::optional<std::string> read = file_.readItem();
    if (!read)
        return;
    const std::string& item = *read;
    if (const std::int16_t key = keyOf(item); key != 0)
        keyDown_(key);
    // A "fire" is followed by the next item on the next tick; anything else by a random wait
    // of 0 to 9 ticks, which keeps the ship's dance different on every pass of the file.
    if (item == "fire") {
        delay_ = 0;
    } else {
        random_.reseed();
        delay_ = static_cast<std::int16_t>(std::floor(double{random_.Rnd()} * 10));
    }
    echo_.echo(upperCase(item));
}

}  // namespace shmup
