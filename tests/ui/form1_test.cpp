// The main window's controls and their wiring, on the offscreen platform. The real window
// under a window manager is tested end to end.

#include "form1.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QTest>
#include <QWindow>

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
    EXPECT_TRUE(form.picStatus().txtCommandKeywords->toPlainText().isEmpty());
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

}  // namespace
}  // namespace shmup
