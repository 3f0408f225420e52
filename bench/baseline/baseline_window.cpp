// The yardstick for the program's own cost: a maximised black window repainted whole at
// 60 Hz the plain way, a 16 ms timer and update() of the whole widget, with nothing to draw
// but black. It prints how often it repainted when it ends, in the form the benchmark reads.
//
// With --floor it repaints only one small square each time instead: what any Qt Widgets
// window costs for being repainted 60 times a second at all, the least the program can hope
// to spend. With --panel it also shows, at the top, a panel of the same kinds of controls as
// the game's (two labels, a text box and a button, in the same face): the yardstick of the
// program's start-up.

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <limits>

#include "option_parser.h"

namespace {

// Counts the repaints and the shortest and longest gaps between them.
class RepaintProbe {
public:
    RepaintProbe() { clock_.start(); }
    void paint() {
        const qint64 now = clock_.nsecsElapsed();
        if (first_ < 0)
            first_ = now;
        if (last_ >= 0) {
            shortest_ = std::min(shortest_, now - last_);
            longest_ = std::max(longest_, now - last_);
        }
        last_ = now;
        ++count_;
    }
    void print() const {
        const double seconds = double(last_ - first_) / 1e9;
        std::fprintf(stderr,
                     "repaint probe: %lld repaints in %.3f s = %.3f per second, shortest gap "
                     "%.2f ms, longest gap %.2f ms\n",
                     count_, seconds, seconds > 0 ? double(count_ - 1) / seconds : 0.0,
                     count_ > 1 ? double(shortest_) / 1e6 : 0.0, double(longest_) / 1e6);
    }

private:
    QElapsedTimer clock_;
    qint64 first_ = -1, last_ = -1, longest_ = 0;
    qint64 shortest_ = std::numeric_limits<qint64>::max();
    long long count_ = 0;
};

// Yellow on black, as the game's panel is, so the benchmark sees it arrive.
void addPanel(QWidget* window) {
    auto* panel = new QFrame(window);
    panel->setGeometry(643, 0, 633, 75);
    QFont font(QStringLiteral("Liberation Sans Narrow"));
    font.setPixelSize(11);
    font.setBold(true);
    panel->setFont(font);
    QPalette colours = panel->palette();
    colours.setColor(QPalette::WindowText, Qt::yellow);
    colours.setColor(QPalette::Base, Qt::yellow);
    panel->setPalette(colours);
    (new QLabel(QStringLiteral("Command Keywords"), panel))->setGeometry(0, 0, 113, 16);
    auto* box = new QPlainTextEdit(panel);
    box->setGeometry(0, 16, 105, 65);
    box->setReadOnly(true);
    auto* text = new QLabel(QStringLiteral("A few lines of text that explain what the window shows, "
                                           "set in the same face and wrapped to the same width."),
                            panel);
    text->setWordWrap(true);
    text->setGeometry(120, 0, 493, 65);
    (new QPushButton(QStringLiteral("EXIT"), panel))->setGeometry(544, 56, 49, 17);
}

class BlackWindow : public QWidget {
public:
    BlackWindow(RepaintProbe& probe, bool floor, bool panel) : probe_(probe) {
        setWindowTitle(QStringLiteral("shmup-demo baseline"));
        if (panel)
            addPanel(this);
        connect(&timer_, &QTimer::timeout, this, [this, floor] {
            if (floor)
                update(QRect(0, 0, 8, 8));
            else
                update();
        });
        timer_.start(16);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        // The first paint covers the whole window either way.
        p.fillRect(event->rect(), Qt::black);
        probe_.paint();
    }

private:
    RepaintProbe& probe_;
    QTimer timer_;
};

}  // namespace

constexpr shmup::Option kOptions[] = {
    {"floor", "", "repaint one 8x8 square a frame instead of the whole window"},
    {"panel", "", "show a panel of labels, a text box and a button at the top"},
};
constexpr shmup::CommandLineSyntax kSyntax{
    .program = "shmup-bench-baseline",
    .arguments = "",
    .summary = "The yardstick of the benchmarks: a maximised black Qt window repainted at 60 Hz.",
    .options = kOptions,
    .minArguments = 0,
    .maxArguments = 0,
    .epilogue = {}};

int main(int argc, char** argv) {
    // Answered before Qt starts, so that no window opens for them.
    const shmup::CommandLine line = shmup::parseCommandLine(kSyntax, argc, argv);
    if (const auto status = shmup::answerCommandLine(kSyntax, line))
        return *status;
    QApplication app(argc, argv);
    const bool floor = line.has("floor");
    RepaintProbe probe;
    int status = 0;
    {
        BlackWindow window(probe, floor, line.has("panel"));
        window.showMaximized();
        status = QApplication::exec();
    }
    probe.print();
    return status;
}
