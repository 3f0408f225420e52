#pragma once
// What the rules ask of the window besides drawing.

namespace shmup {

// The window's sizes in twips: the outer size of the main window (frame included) and the
// size of its drawing area.
struct WindowSizes {
    double W = 0, H = 0, CW = 0, CH = 0;
    bool operator==(const WindowSizes&) const = default;
};

// What the window does for the rules besides drawing and telling its sizes.
class WindowControls {
public:
    virtual ~WindowControls() = default;
    // The tick timer delivers ticks again / no more ticks until started.
    virtual void startTimer() = 0;
    virtual void stopTimer() = 0;
    // Every key press reaches Form_KeyDown first, whichever control has the focus.
    virtual void turnOnKeyPreview() = 0;
    // Places the status panel at left = CW/2 - its width/2, top = 0.
    virtual void centrePanel() = 0;
    // The blocking pause between two pictures of the ship's destruction: the frame just
    // painted must be visible for a moment.
    virtual void destructionPause() = 0;
};

class WindowServices : public WindowControls {
public:
    // Window sizes in twips, read each time they are needed: the outer size of the
    // main window (frame included) and the size of its drawing area.
    virtual double W() const = 0;
    virtual double H() const = 0;
    virtual double CW() const = 0;
    virtual double CH() const = 0;
};

}  // namespace shmup
