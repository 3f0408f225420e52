#pragma once
// Form1: the game's window. It holds the playfield, the status panel and the tick timer,
// answers the game's window services and turns the window's events into the game's
// handlers. What the program is made of besides the window is put together in program.cpp.

#include <QLabel>
#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "canvas_surface.h"
#include "game.h"
#include "tick_timer.h"
#include "window_services.h"

namespace shmup {

class PlayfieldView;
class StatusPanel;

class Form1 : public QMainWindow, public WindowServices {
public:
    Form1(Random& random, FireSound& sound);
    ~Form1() override;

    // The exit routine: the program's part first (files closed, music stopped and released,
    // which must bear being run twice), then the windows closed.
    void cmdExit_Click();
    std::function<void()> onExit;

    // Set when a tick failed; the program then ends with status 1, once it has told the user
    // why through onFailure.
    bool failed() const { return failed_; }
    std::function<void(const std::string& why)> onFailure;

    // Told what reaches the rules from outside them, for a recording of the run: the sizes of
    // the first layout; a key press or new sizes before tick `tick`; each tick's start and
    // end, the first layout's end counting as tick 0's.
    struct RunEvents {
        std::function<void(const WindowSizes&)> started;
        std::function<void(long long tick, std::int16_t code)> keyPressed;
        std::function<void(long long tick, const WindowSizes&)> resized;
        std::function<void()> tickStarts, tickDone;
    };
    RunEvents runEvents;
    // Ticks begun so far: 0 during the first layout, t during tick t.
    long long ticks() const { return ticks_; }

    Game& game() { return game_; }
    StatusPanel& picStatus() { return *picStatus_; }

    // Window services for the game.
    void startTimer() override;
    void stopTimer() override;
    void turnOnKeyPreview() override;
    void centrePanel() override;
    void destructionPause() override;
    double W() const override;
    double H() const override;
    double CW() const override;
    double CH() const override;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window's sizes as the rules read them.
    using Sizes = WindowSizes;
    Sizes liveSizes() const;
    void Form_Activate();
    void Timer1_Timer();
    void fail(const std::string& message);

    CanvasSurface surface_;
    PlayfieldView* view_;
    StatusPanel* picStatus_;
    QLabel* lblBlank_;
    TickTimer Timer1_;
    Game game_;

    Sizes sizes_;
    long long ticks_ = 0;
    bool resized_ = false;
    bool activated_ = false;
    bool keyPreview_ = false;
    bool failed_ = false;
};

}  // namespace shmup
