#pragma once
// A game on the recording platform, with helpers to set up a position and read back what
// a tick drew.

#include <gtest/gtest.h>

#include "case_name.h"

#include <algorithm>
#include <vector>

#include "game.h"
#include "recording_platform.h"

namespace shmup::testing {

// Window sizes in twips: outer W, H and drawing area CW, CH.
struct WindowSize {
    double W, H, CW, CH;
};
inline constexpr WindowSize k1080p{28800, 16200, 28800, 15345};

class GameOn {
public:
    explicit GameOn(WindowSize size = k1080p, std::int64_t seed = Lcg24::kDefaultSeed)
        : platform(size.W, size.H, size.CW, size.CH),
          random(seed),
          game(platform, platform, random, platform) {}

    // The first level laid out, as the window's activation does it.
    GameOn& started() {
        game.Form_Activate();
        platform.clearLog();
        return *this;
    }
    void tick() {
        platform.clearLog();
        game.Timer1_Timer();
    }
    void key(std::int16_t code) { game.Form_KeyDown(code); }
    std::vector<Call> callsOf(Call::Kind kind) const {
        std::vector<Call> out;
        std::copy_if(platform.calls.begin(), platform.calls.end(), std::back_inserter(out),
                     [&](const Call& c) { return c.kind == kind; });
        return out;
    }
    int count(Call::Kind kind) const { return static_cast<int>(callsOf(kind).size()); }
    int countSprite(Sprite sprite) const {
        int n = 0;
        for (const Call& c : platform.calls)
            n += c.kind == Call::Kind::sprite && c.sprite == sprite;
        return n;
    }

    // Parks every invader but the given ones where nothing reaches it, so a test sees only
    // the invaders it places.
    void removeAllBut(std::initializer_list<int> keep) {
        for (int flag = 1; flag <= kInvaders; ++flag) {
            if (std::find(keep.begin(), keep.end(), flag) == keep.end())
                s().setInvaderX(flag, kRemovedX);
        }
    }

    GameState& s() { return game.state(); }

    RecordingPlatform platform;
    Lcg24 random;
    Game game;
};

// The hit flag of invader k of row 0 (A) to 4 (E), and a row's direction.
inline int flagOf(int row, int k) {
    static constexpr int kFirst[] = {0, kRowBFlag, kRowCFlag, kRowDFlag, kRowEFlag};
    return kFirst[row] + k;
}
inline RowDirection& rowDirection(GameState& s, int row) {
    RowDirection* const rows[] = {&s.A.direction, &s.B.direction, &s.C.direction, &s.D.direction,
                                  &s.E.direction};
    return *rows[row];
}

inline Call sprite(Sprite s, float x, float y) {
    return {.kind = Call::Kind::sprite, .x1 = x, .y1 = y, .sprite = s};
}

}  // namespace shmup::testing
