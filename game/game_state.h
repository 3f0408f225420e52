#pragma once
// Every variable of the game, in one record owned by the main window for the whole run.

#include <cstdint>

#include "colour.h"
#include "numbers.h"

namespace shmup {

enum class ShipDirection { None, Left, Right };
enum class RowDirection { LEFT, RIGHT };

// An invader is removed by moving it here: far off the playfield, where no rule moves it
// sideways, hits it or lets it collide.
inline constexpr double kRemovedX = -5000;

inline constexpr int kStars = 30;
inline constexpr int kInvaders = 15;

// The formation's rows. In rows C, D and E invader 1 is the rightmost; in row B it is the
// left one. Row A's Y and row E's coordinates are whole numbers; they hold 32 bits because
// in twips a large screen is wider than 16 bits can count.
struct RowA {
    RowDirection direction = RowDirection::LEFT;
    float X = 0;
    std::int32_t Y = 0;
};

template <class CoordT, std::size_t N>
struct Row {
    using Coord = CoordT;
    RowDirection direction = RowDirection::LEFT;
    Array1<Coord, N> X, Y;
    static constexpr int size() { return static_cast<int>(N); }
};

using RowB = Row<float, 2>;
using RowC = Row<float, 3>;
using RowD = Row<float, 4>;
using RowE = Row<std::int32_t, 5>;

// Hit flags run from the top row to the bottom one, and within a row in the order of k:
// row A is flag 1, row B flags 2-3, C 4-6, D 7-10, E 11-15.
inline constexpr int kRowBFlag = 1;  // flag of row B's invader k is kRowBFlag + k
inline constexpr int kRowCFlag = 3;
inline constexpr int kRowDFlag = 6;
inline constexpr int kRowEFlag = 10;

struct GameState {
    Array1<float, kStars> StarX, StarY, StarSpeed;
    Array1<std::int16_t, kStars> StarRadius;

    float ShipX = 0, ShipY = 0;
    shmup::ShipDirection ShipDirection = shmup::ShipDirection::None;

    std::int16_t LaserState = 0;  // 0 idle, 1 just fired, 2 second colour shown
    std::int32_t LaserX = 0;
    std::int32_t LaserEndY = 0;
    Colour LaserColour1, LaserColour2;

    RowA A;
    RowB B;
    RowC C;
    RowD D;
    RowE E;

    Array1<bool, kInvaders> HitFlags;
    bool Exploding = false;
    std::int16_t ExplosionFrame = 0;  // 1 to 6 while an explosion runs, 0 when idle
    float ExplosionX = 0, ExplosionY = 0;
    std::int16_t Kills = 0;


    // The invader with hit flag `flag`, 1 to 15, as values; and storing into it with the
    // rounding of its row's type.
    double invaderX(int flag) const;
    double invaderY(int flag) const;
    void setInvaderX(int flag, double x);
    void setInvaderY(int flag, double y);
};

// The row an invader belongs to, by hit flag: 0 for row A up to 4 for row E.
int rowOfFlag(int flag);

// Calls f(X, Y) with the fields of the invader with hit flag `flag`, 1 to 15, whatever
// their row's types; f's result is returned.
template <class State, class F>
decltype(auto) withInvader(State& s, int flag, F&& f) {
    switch (rowOfFlag(flag)) {
        case 0:
            return f(s.A.X, s.A.Y);
        case 1:
            return f(s.B.X[flag - kRowBFlag], s.B.Y[flag - kRowBFlag]);
        case 2:
            return f(s.C.X[flag - kRowCFlag], s.C.Y[flag - kRowCFlag]);
        case 3:
            return f(s.D.X[flag - kRowDFlag], s.D.Y[flag - kRowDFlag]);
        default:
            return f(s.E.X[flag - kRowEFlag], s.E.Y[flag - kRowEFlag]);
    }
}

}  // namespace shmup
