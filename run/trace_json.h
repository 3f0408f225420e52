#pragma once
// One line of JSON per tick: the whole game state, what was echoed, and optionally the
// calls made.

#include <cstdint>
#include <string>
#include <vector>

#include "game_state.h"
#include "recording_platform.h"

namespace shmup {

void appendNumber(std::string& out, float v);
void appendNumber(std::string& out, double v);
void appendJsonString(std::string& out, const std::string& utf8);
std::string colourText(Colour c);

// Appends the line for tick `tick`, without its line end: the game's state and the script's
// wait. `calls` may be null.
void appendTraceLine(std::string& out, std::int64_t tick, const GameState& s,
                     std::int16_t scriptDelay, const std::vector<std::string>& echoes,
                     const std::vector<Call>* calls);

}  // namespace shmup
