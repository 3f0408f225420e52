#pragma once
// A platform that only records what the game asks of it: the drawing surface, the window
// services and the fire sound of the trace runner, the tests and the benchmarks.

#include <string>
#include <vector>

#include "drawing_surface.h"
#include "script_player.h"
#include "sound.h"
#include "window_services.h"

namespace shmup {

struct Call {
    enum class Kind {
        clear,
        line,
        circle,
        sprite,
        patch,
        movePatch,  // the patch's corner moved without a fill: nothing to see, not traced
        timerStart,
        timerStop,
        keyPreview,
        centrePanel,
        sound,
        pause,
    };
    Kind kind = Kind::clear;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // line ends; x1, y1 is the place of the others
    int radius = 0;
    Colour colour = kBackground;
    Sprite sprite = Sprite::SHIP;
    bool operator==(const Call&) const = default;
};

class RecordingPlatform : public DrawingSurface,
                          public WindowServices,
                          public FireSound,
                          public EchoSink {
public:
    RecordingPlatform(double W, double H, double CW, double CH) : W_(W), H_(H), CW_(CW), CH_(CH) {}

    void ClearSurface() override { add({.kind = Call::Kind::clear}); }
    void DrawLine(float x1, float y1, float x2, float y2, Colour colour) override {
        add({.kind = Call::Kind::line, .x1 = x1, .y1 = y1, .x2 = x2, .y2 = y2, .colour = colour});
    }
    void DrawCircle(float x, float y, int radius, Colour colour) override {
        add({.kind = Call::Kind::circle, .x1 = x, .y1 = y, .radius = radius, .colour = colour});
    }
    void PaintSprite(Sprite picture, float x, float y) override {
        add({.kind = Call::Kind::sprite, .x1 = x, .y1 = y, .sprite = picture});
    }
    void ErasePatch(float x, float y) override {
        add({.kind = Call::Kind::patch, .x1 = x, .y1 = y});
    }
    void MovePatch(float x, float y) override {
        add({.kind = Call::Kind::movePatch, .x1 = x, .y1 = y});
    }

    void startTimer() override { add({.kind = Call::Kind::timerStart}); }
    void stopTimer() override { add({.kind = Call::Kind::timerStop}); }
    void turnOnKeyPreview() override { add({.kind = Call::Kind::keyPreview}); }
    void centrePanel() override { add({.kind = Call::Kind::centrePanel}); }
    void destructionPause() override { add({.kind = Call::Kind::pause}); }
    double W() const override { return W_; }
    double H() const override { return H_; }
    double CW() const override { return CW_; }
    double CH() const override { return CH_; }
    // The window was resized: every size read from now on is the new one.
    void setSize(double W, double H, double CW, double CH) {
        W_ = W;
        H_ = H;
        CW_ = CW;
        CH_ = CH;
    }

    void play() override { add({.kind = Call::Kind::sound}); }
    void echo(const std::string& upperItem) override { echoes.push_back(upperItem); }

    // Whether calls are kept; a long run that prints no calls need not keep them.
    bool recordCalls = true;
    std::vector<Call> calls;
    std::vector<std::string> echoes;
    void clearLog() {
        calls.clear();
        echoes.clear();
    }

private:
    void add(const Call& c) {
        if (recordCalls)
            calls.push_back(c);
    }
    double W_, H_, CW_, CH_;
};

}  // namespace shmup
