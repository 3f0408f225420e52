#pragma once
// The game: its state and the handlers of the main window that run it. The rules live in
// one file each, named after them; this class only gathers them around the state and the
// platform they draw on.

#include <cstdint>

#include "drawing_surface.h"
#include "game_state.h"
#include "keys.h"
#include "random.h"
#include "script_step.h"
#include "sound.h"
#include "window_services.h"

namespace shmup {

class Game {
public:
    Game(DrawingSurface& surface, WindowServices& window, Random& random, FireSound& sound);

    GameState& state() { return s_; }
    const GameState& state() const { return s_; }
    void setScriptStep(ScriptStep* script) { script_ = script; }

    // Window events.
    void Form_Activate();
    void Form_KeyDown(std::int16_t KeyCode);
    void Form_Resize();
    void Timer1_Timer();

    void NewLevel();
    void FireLaser();

private:
    // Phases of the tick, in the order it runs them.
    void scriptStep();
    void collisionTest();
    void moveFormation();
    void levelClearTest();
    void explosionStep();
    void laserStep();
    void shipStep();
    void starfieldStep();
    void paintShipAndFormation();

    void destroyShip();
    void StartExplosion();

    void moveRowA();
    void moveRowB();
    template <class RowT>
    void moveRowCToE(RowT& row, int firstFlag);
    template <class RowT>
    void dropRow(RowT& row);

    DrawingSurface& surface_;
    WindowServices& window_;
    Random& rnd_;
    FireSound& sound_;
    ScriptStep* script_ = nullptr;
    GameState s_;
};

}  // namespace shmup
