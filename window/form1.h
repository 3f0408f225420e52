#pragma once
// Form1: the game's window. It shows the run it is given on the playfield beside the status
// panel, drives it from the tick timer, hands it the keys and the window's sizes, and does
// what the rules ask of a window. The program root makes the run and the window.

#include <QLabel>
#include <QMainWindow>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "canvas_surface.h"
#include "run.h"
#include "tick_timer.h"
#include "window_services.h"

class QScreen;
class QWindow;

namespace shmup {

class PlayfieldView;
class StatusPanel;
class WindowFrame;

class Form1 : public QMainWindow, public WindowControls {
public:
    // The window shows `surface`, which `run` draws on.
    Form1(Run& run, CanvasSurface& surface);
    ~Form1() override;

    // The exit routine: the program's part first (files closed, music stopped and released,
    // which must bear being run twice), then the windows closed.
    void cmdExit_Click();
    std::function<void()> onExit;

    // Set when a tick failed; the program then ends with status 1, once it has told the user
    // why through onFailure.
    bool failed() const { return failed_; }
    std::function<void(const std::string& why)> onFailure;

    // Plays a recorded run in place of a live one: the run draws on `picture`, which takes the
    // size of the recording's drawing area at each of the recording's sizes and is shown fitted
    // into the playfield. The run starts at `sizes` and is given neither the window's sizes nor
    // the player's keys; after tick `lastTick` the timer stops for good and onReplayEnded is
    // called. Set before the window shows.
    void playRecording(CanvasSurface& picture, const WindowSizes& sizes, long long lastTick);
    std::function<void()> onReplayEnded;
    bool replayEnded() const;

    StatusPanel& picStatus() { return *picStatus_; }
    PlayfieldView& playfield() { return *view_; }
    // The window's sizes now, in twips.
    WindowSizes liveSizes() const;
    // How far ahead of its time the tick now running runs (see TickTimer).
    std::chrono::nanoseconds tickLead() const { return Timer1_.lead(); }

    // What the rules ask of the window.
    void startTimer() override;
    void stopTimer() override;
    void turnOnKeyPreview() override;
    void centrePanel() override;
    void destructionPause() override;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSize roomOnScreen() const;
    void fitToScreen();
    void keepToWholePixels();
    void followScreen(QWindow* window);
    void Form_Activate();
    void Timer1_Timer();
    void fail(const std::string& message);
    void placePatchLabel(QPointF corner);
    void endReplay();

    // What a replay needs besides the run: it sizes the picture as the recording's sizes come.
    struct Replay;
    std::unique_ptr<Replay> replay_;

    Run& run_;
    CanvasSurface& surface_;
    PlayfieldView* view_;
    StatusPanel* picStatus_;
    QLabel* lblBlank_;
    TickTimer Timer1_;
    std::unique_ptr<WindowFrame> frame_;

    bool activated_ = false;
    bool keyPreview_ = false;
    bool failed_ = false;
    bool screenFollowed_ = false;
    QScreen* followedScreen_ = nullptr;
    QMetaObject::Connection availableChanged_;
};

}  // namespace shmup
