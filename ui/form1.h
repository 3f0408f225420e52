#pragma once
// Form1: the game's window. It wires the game to the canvas, the status panel, the tick
// timer, the keyboard and the music, and runs start-up and the exit routine.

#include <QLabel>
#include <QMainWindow>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

#include "canvas_surface.h"
#include "command_echo.h"
#include "fire_sound.h"
#include "game.h"
#include "mixer.h"
#include "music.h"
#include "pulse_output.h"
#include "script_file.h"
#include "script_player.h"
#include "tick_timer.h"
#include "window_services.h"

namespace shmup {

class PlayfieldView;
class StatusPanel;

class Form1 : public QMainWindow, public WindowServices {
public:
    explicit Form1(QString programFolder);
    ~Form1() override;

    // Start-up, before the window is shown: working folder, music, script. Throws
    // ScriptFileError when the script cannot be opened.
    void Form_Load();
    // The exit routine: files closed, music stopped and released once, windows closed.
    void cmdExit_Click();
    void Form_QueryUnload(std::int16_t& Cancel, std::int16_t& UnloadMode);

    // Set when a tick failed; the program then ends with status 1.
    bool failed() const { return failed_; }
    // Releases the music at a failed start-up, before the failure is reported.
    void stopMusic();

    Game& game() { return game_; }
    StatusPanel& picStatus() { return *picStatus_; }
    PlayfieldView& drawingArea() { return *view_; }
    const audio::Music* music() const { return music_.get(); }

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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Timer1_Timer();
    void fail(const QString& message);

    QString programFolder_;
    // The sound, made first and gone last: the tune and the shot play through the mixer.
    audio::Mixer mixer_;
    audio::PulseOutput output_;
    std::unique_ptr<audio::Music> music_;
    CanvasSurface surface_;
    PlayfieldView* view_;
    StatusPanel* picStatus_;
    QLabel* lblBlank_;
    QLabel* sprINVADER5_;
    QLabel* sprSHIP_;
    std::array<QLabel*, 6> imgKABOOM_{};

    Lcg24 random_;
    audio::FireSound sound_;
    TickTimer Timer1_;
    Game game_;
    ScriptFile script_;
    std::unique_ptr<CommandEcho> echo_;
    std::unique_ptr<ScriptPlayer> player_;

    bool activated_ = false;
    bool keyPreview_ = false;
    bool failed_ = false;
};

// Tells the user why the program cannot go on: on standard error and in a message box.
void reportFailure(const QString& message);

// The whole program: start-up, the window, the event loop. Returns the exit status.
int runProgram();

}  // namespace shmup
