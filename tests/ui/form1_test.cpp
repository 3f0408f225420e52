// The main window's controls and their wiring, on the offscreen platform. The real window
// under a window manager is tested end to end.

#include "form1.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QResizeEvent>
#include <QTest>
#include <QWindow>
#include <sstream>

#include "playfield_view.h"
#include "run.h"
#include "sprite_book.h"
#include "status_panel.h"

namespace shmup {
namespace {

class Form1Test : public ::testing::Test {
protected:
    CanvasSurface surface{loadSpritePictures(), QSize(1, 1)};
    NoSeeds seeds;
    SilentFireSound sound;
    shmup::Run run{surface, sound, Lcg24::kDefaultSeed, seeds, ScriptFile()};
    Form1 form{run, surface};

    QWidget* control(const char* name) { return form.findChild<QWidget*>(QLatin1String(name)); }
};

struct ControlCase {
    const char* name;
    QRect twips;  // left, top, width, height
};

// Where each control was laid out, in twips; the panel's children relative to the panel.
TEST_F(Form1Test, ControlsSitWhereTheyWereLaidOut) {
    const ControlCase cases[] = {
        {"picStatus", {225, 90, 9495, 1125}},        {"lblCommandKeywords", {0, 0, 1695, 495}},
        {"txtCommandKeywords", {0, 240, 1575, 975}}, {"cmdExit", {8160, 840, 735, 255}},
        {"lblBlank", {3240, 1320, 1095, 735}},       {"sprINVADER5", {7200, 480, 1140, 615}},
        {"sprSHIP", {3600, 5760, 2085, 645}},
    };
    for (const ControlCase& c : cases) {
        QWidget* w = control(c.name);
        ASSERT_NE(w, nullptr) << c.name;
        const QRect expected(qRound(c.twips.x() / 15.0), qRound(c.twips.y() / 15.0),
                             qRound(c.twips.width() / 15.0), qRound(c.twips.height() / 15.0));
        EXPECT_EQ(w->geometry(), expected) << c.name;
    }
    EXPECT_TRUE(control("lblBlank")->isVisibleTo(&form));
    EXPECT_FALSE(control("sprINVADER5")->isVisibleTo(&form));
    EXPECT_FALSE(control("sprSHIP")->isVisibleTo(&form));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("the demo of a simple shoot'em up game"));
}

// The explanation keeps its width and grows downwards; with the panel's font all of it
// fits above the panel's bottom edge, so nothing is cut off.
TEST_F(Form1Test, ExplanationFitsInThePanel) {
    QLabel* lblText = form.picStatus().lblText;
    EXPECT_EQ(lblText->x(), 120);
    EXPECT_EQ(lblText->width(), 493);
    EXPECT_EQ(lblText->height(), lblText->heightForWidth(493));
    EXPECT_LE(lblText->geometry().bottom(), form.picStatus().height() - 1);
    EXPECT_EQ(lblText->text(), explanationText());
}

// The focus starts on the panel; Tab goes to EXIT, then the text box, then round again.
TEST_F(Form1Test, TabOrderRunsPanelExitTextBox) {
    form.show();
    QWidget* start = &form.picStatus();
    EXPECT_EQ(form.focusWidget(), start);
    std::vector<QWidget*> order;
    QWidget* w = start;
    do {
        w = w->nextInFocusChain();
        if (w->isVisibleTo(&form) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            order.push_back(w);
    } while (w != start && order.size() < 10);
    const std::vector<QWidget*> expected{form.picStatus().cmdExit,
                                         form.picStatus().txtCommandKeywords, start};
    EXPECT_EQ(order, expected);
}

// Key preview: every key goes to the game first, whichever control has the focus, and
// the read-only box takes no typing.
TEST_F(Form1Test, KeyPreviewSendsEveryKeyToTheGame) {
    form.show();
    run.start(form.liveSizes());
    form.stopTimer();
    QWindow* window = form.windowHandle();
    ASSERT_NE(window, nullptr);
    const GameState& s = run.state();
    struct Step {
        QWidget* focus;
        Qt::Key key;
        ShipDirection expected;
    };
    const Step steps[] = {
        {&form.picStatus(), Qt::Key_Left, ShipDirection::Left},
        {form.picStatus().txtCommandKeywords, Qt::Key_A, ShipDirection::None},
        {form.picStatus().txtCommandKeywords, Qt::Key_Right, ShipDirection::Right},
        {form.picStatus().cmdExit, Qt::Key_Percent, ShipDirection::None},
        {form.picStatus().cmdExit, Qt::Key_Left, ShipDirection::Left},
        {form.picStatus().txtCommandKeywords, Qt::Key_Apostrophe, ShipDirection::None},
    };
    for (const Step& step : steps) {
        step.focus->setFocus();
        QTest::keyClick(window, step.key);
        EXPECT_EQ(s.ShipDirection, step.expected) << step.focus->objectName().toStdString();
    }
    EXPECT_TRUE(form.picStatus().txtCommandKeywords->text().isEmpty());
}

// On a screen narrower than the panel the panel is centred all the same, cut on both sides.
TEST_F(Form1Test, PanelIsCentredEvenWhenWiderThanTheWindow) {
    form.setMinimumSize(0, 0);
    form.resize(400, 300);
    form.show();
    form.centrePanel();
    // A drawing area of 400 pixels, 6000 twips: (3000 - 4747.5) / 15 is -116.5, and a half
    // goes upwards.
    EXPECT_EQ(form.findChild<PlayfieldView*>()->width(), 400);
    EXPECT_EQ(form.liveSizes().CW, 6000.0);
    EXPECT_EQ(form.picStatus().x(), -116);
    EXPECT_EQ(form.picStatus().y(), 0);
    EXPECT_EQ(form.picStatus().width(), 633);
}

// Before the game has started a level, the panel keeps to the middle of the drawing area as
// it is sized: the first picture already shows it where the game will put it.
TEST_F(Form1Test, PanelIsCentredBeforeTheGameStarts) {
    QWidget& area = *form.findChild<PlayfieldView*>();
    // The panel is 633 pixels wide, so each of these widths puts its left edge on a half pixel,
    // which goes upwards.
    const struct {
        int width;
        int panelX;
    } cases[] = {{1920, 644}, {1000, 184}, {400, -116}};
    for (const auto& c : cases) {
        const QSize old = area.size();
        area.resize(c.width, 600);
        QResizeEvent resized(area.size(), old);
        QCoreApplication::sendEvent(&area, &resized);
        EXPECT_EQ(form.picStatus().x(), c.panelX) << c.width;
        EXPECT_EQ(form.picStatus().y(), 0) << c.width;
    }
}

// EXIT and a close request both run the exit routine and close the window; the close that
// EXIT makes runs it again, which the program's part must bear.
TEST_F(Form1Test, ExitAndCloseRunTheExitRoutine) {
    int runs = 0;
    form.onExit = [&runs] { ++runs; };
    form.show();
    form.picStatus().cmdExit->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(runs, 2);
    form.show();
    form.close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(runs, 3);
}

// A recorded run played in the window, from a recording of a drawing area of 780 x 560
// pixels whose window grows at tick 3.
class Form1ReplayTest : public Form1Test {
protected:
    Form1ReplayTest() {
        std::istringstream file("3 size 18000 12000 17700 11400\n");
        events = parseKeyFile(file, kLastTick);
        run.replay(events);
        form.playRecording(picture, recorded, kLastTick);
        form.onReplayEnded = [this] { ++ended; };
    }
    static constexpr long long kLastTick = 30;
    const WindowSizes recorded{12000, 9000, 11700, 8400};
    TraceEvents events;
    CanvasSurface picture{loadSpritePictures(), QSize(1, 1)};
    int ended = 0;
};

// The window's keys and sizes never reach a replay, which runs at the recorded sizes and
// draws at the recorded drawing area's size; after its last tick the timer stays stopped.
TEST_F(Form1ReplayTest, RunsAtTheRecordedSizesAloneAndStopsAtItsLastTick) {
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return run.started(); }, 10000));
    EXPECT_EQ(run.sizes(), recorded);
    EXPECT_EQ(picture.size(), QSize(780, 560));
    QTest::keyClick(form.windowHandle(), Qt::Key_Left);
    EXPECT_EQ(run.state().ShipDirection, ShipDirection::None);
    // After the recorded resize, which would otherwise hide a live one.
    ASSERT_TRUE(QTest::qWaitFor([this] { return run.ticks() > 3; }, 10000));
    form.resize(form.size() + QSize(50, 30));
    ASSERT_TRUE(QTest::qWaitFor([this] { return form.replayEnded(); }, 10000));
    EXPECT_EQ(run.ticks(), kLastTick);
    EXPECT_EQ(run.sizes(), (WindowSizes{18000, 12000, 17700, 11400}));
    EXPECT_EQ(picture.size(), QSize(1180, 760));
    EXPECT_EQ(ended, 1);
    // The rules asking for the timer again changes nothing: the run stays at its last tick.
    form.startTimer();
    QTest::qWait(100);
    EXPECT_EQ(run.ticks(), kLastTick);
    EXPECT_EQ(ended, 1);
}

// Whatever the playfield's size, the panel stays over the middle of the picture's top edge
// and the erase patch's label over the patch, scaled with the picture.
TEST_F(Form1ReplayTest, PanelAndPatchLabelFollowThePicture) {
    picture.resize(QSize(780, 560));
    auto& area = *form.findChild<PlayfieldView*>();
    QWidget* blank = control("lblBlank");
    const QSize sizes[] = {{780, 560}, {1560, 600}, {500, 900}};
    for (const QSize size : sizes) {
        const QSize old = area.size();
        area.resize(size);
        QResizeEvent resized(size, old);
        QCoreApplication::sendEvent(&area, &resized);
        const Fit fit = area.pictureFit();
        EXPECT_NEAR(form.picStatus().geometry().center().x(), fit.shown.center().x(), 1)
            << size.width();
        EXPECT_EQ(form.picStatus().y(), fit.shown.top()) << size.width();
        const QRect patch(qRound(3240 / 15.0 * fit.scale), qRound(1320 / 15.0 * fit.scale),
                          qRound(1095 / 15.0 * fit.scale), qRound(735 / 15.0 * fit.scale));
        const QRect label = blank->geometry().translated(-fit.shown.topLeft());
        EXPECT_NEAR(label.x(), patch.x(), 1) << size.width();
        EXPECT_NEAR(label.y(), patch.y(), 1) << size.width();
        EXPECT_NEAR(label.width(), patch.width(), 1) << size.width();
        EXPECT_NEAR(label.height(), patch.height(), 1) << size.width();
    }
}

}  // namespace
}  // namespace shmup
