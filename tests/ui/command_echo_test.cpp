// The script's echo in the panel's text box: one line an item, plain text, the newest in view,
// and a box that looks as the locked plain text editor it replaces did with the same lines.

#include "command_echo.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>
#include <functional>
#include <random>

#include "status_panel.h"

namespace shmup {
namespace {

// The status panel, shown, with the box in its place, font and colours.
class CommandEchoTest : public ::testing::Test {
protected:
    void SetUp() override { window.show(); }

    // What the panel shows of the box.
    QImage picture() { return panel.grab(box.geometry()).toImage(); }
    // The same in a panel of its own whose box has only this item.
    QImage pictureOf(const char* item) {
        StatusPanel fresh{&window};
        CommandEcho{*fresh.txtCommandKeywords}.echo(item);
        return fresh.grab(fresh.txtCommandKeywords->geometry()).toImage();
    }

    QWidget window;
    StatusPanel panel{&window};
    EchoBox& box = *panel.txtCommandKeywords;
    CommandEcho echo{box};
};

TEST_F(CommandEchoTest, AppendsEachItemOnItsOwnLine) {
    echo.echo("LEFT");
    echo.echo("FIRE");
    EXPECT_EQ(box.text(), QStringLiteral("LEFT\nFIRE\n"));
    EXPECT_EQ(box.lineCount(), 2);
}

// Whatever an edited script holds is shown as it is, never read as markup.
TEST_F(CommandEchoTest, ShowsMarkupAsPlainText) {
    echo.echo("<B>BOLD</B> &AMP;");
    EXPECT_EQ(box.text(), QStringLiteral("<B>BOLD</B> &AMP;\n"));
}

// Rows of the two pictures that differ.
std::vector<int> rowsThatDiffer(const QImage& a, const QImage& b) {
    std::vector<int> rows;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                rows.push_back(y);
                break;
            }
    return rows;
}

// After a long run the newest line shows, whole, in what the panel lets be seen of the box:
// two runs that differ only in their last item differ in the band of one line there.
TEST_F(CommandEchoTest, TheNewestLineIsInView) {
    StatusPanel otherPanel{&window};
    EchoBox& other = *otherPanel.txtCommandKeywords;
    CommandEcho otherEcho{other};
    for (int n = 0; n < 40; ++n) {
        echo.echo(n % 3 == 0 ? "LEFT" : "FIRE");
        otherEcho.echo(n % 3 == 0 ? "LEFT" : "FIRE");
    }
    echo.echo("FIRE");
    otherEcho.echo("WWWW");
    const std::vector<int> rows =
        rowsThatDiffer(picture(), otherPanel.grab(other.geometry()).toImage());
    ASSERT_FALSE(rows.empty());
    const int lineHeight = static_cast<int>(std::ceil(QFontMetricsF(box.font()).height()));
    EXPECT_LE(rows.back() - rows.front(), lineHeight);
    // The panel cuts off the box's foot.
    EXPECT_LT(box.y() + rows.back(), panel.height());
    EXPECT_GT(rows.front(), 2 * lineHeight);
}

// A long run keeps only the newest lines, and long items show only their start, so the box's
// text stays bounded however long the run and the items.
TEST_F(CommandEchoTest, KeepsOnlyTheNewestLines) {
    struct Case {
        std::size_t itemLength;
        int items;
    };
    for (const Case c : {Case{4, 30000}, Case{3000, 600}}) {
        StatusPanel freshPanel{&window};
        EchoBox& fresh = *freshPanel.txtCommandKeywords;
        CommandEcho freshEcho{fresh};
        const std::string padding(c.itemLength, 'X');
        for (int n = 0; n < c.items; ++n) freshEcho.echo(std::to_string(n) + padding);
        EXPECT_LE(fresh.text().size(),
                  CommandEcho::kMaxLines * (CommandEcho::kMaxShownCharacters + 2))
            << c.itemLength;
        EXPECT_EQ(fresh.lineCount(), CommandEcho::kMaxLines) << c.itemLength;
        EXPECT_TRUE(fresh.text().endsWith(
            CommandEcho::shownPart(std::to_string(c.items - 1) + padding) + QLatin1Char('\n')))
            << c.itemLength;
    }
}

// While the window cannot be seen the items wait; once it can, the box holds what the items
// one by one would have left in it, in their order, also when more waited than it keeps,
// and shows the same.
TEST_F(CommandEchoTest, ItemsHeldWhileHiddenEndAsIfEchoedOneByOne) {
    for (const int held : {3, CommandEcho::kMaxLines + 7}) {
        StatusPanel heldPanel{&window};
        EchoBox& heldBox = *heldPanel.txtCommandKeywords;
        CommandEcho heldEcho{heldBox};
        StatusPanel shownPanel{&window};
        EchoBox& shownBox = *shownPanel.txtCommandKeywords;
        CommandEcho shown{shownBox};
        bool hidden = false;
        heldEcho.holdWhile([&hidden] { return hidden; });
        heldEcho.echo("LEFT");
        shown.echo("LEFT");
        hidden = true;
        for (int n = 0; n < held; ++n) {
            // Some long enough to take two lines.
            const std::string item = (n % 4 == 1 ? "A LONGER ITEM " : "ITEM") + std::to_string(n);
            heldEcho.echo(item);
            shown.echo(item);
        }
        EXPECT_EQ(heldBox.text(), QStringLiteral("LEFT\n")) << held;
        hidden = false;
        // The first item seen again comes after the held ones, whether or not the window
        // said it shows again first.
        if (held > 3)
            heldEcho.catchUp();
        heldEcho.echo("FIRE");
        shown.echo("FIRE");
        EXPECT_EQ(heldBox.text(), shownBox.text()) << held;
        EXPECT_EQ(heldPanel.grab(heldBox.geometry()).toImage(),
                  shownPanel.grab(shownBox.geometry()).toImage())
            << held;
    }
}

// The rows of dark letters on the box's yellow, inside its dark frame, in bands of rows next to
// each other: for each band its first and last row and its leftmost and rightmost column.
struct Band {
    int top, bottom, left, right;
};
std::vector<Band> letterBands(const QImage& shot) {
    std::vector<Band> bands;
    bool inBand = false;
    for (int y = 1; y < shot.height() - 1; ++y) {
        int left = shot.width();
        int right = -1;
        for (int x = 1; x < shot.width() - 1; ++x)
            if (qGray(shot.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        if (right < 0) {
            inBand = false;
            continue;
        }
        if (!inBand)
            bands.push_back(Band{y, y, left, right});
        inBand = true;
        Band& band = bands.back();
        band.bottom = y;
        band.left = std::min(band.left, left);
        band.right = std::max(band.right, right);
    }
    return bands;
}

// Each line is centred in the box, a short one as a line wrapped from a long one.
TEST_F(CommandEchoTest, LinesAreCentred) {
    struct Case {
        const char* item;
        std::size_t lines;
    } cases[] = {{"FIRE", 1}, {"WW", 1}, {"I", 1}, {"A LONG ITEM THAT TAKES TWO LINES", 2}};
    for (const Case& c : cases) {
        const QImage shot = pictureOf(c.item);
        const std::vector<Band> bands = letterBands(shot);
        EXPECT_EQ(bands.size(), c.lines) << c.item;
        for (const Band& band : bands) {
            const int leftGap = band.left - 1;
            const int rightGap = shot.width() - 2 - band.right;
            EXPECT_LE(std::abs(leftGap - rightGap), 2) << c.item << " rows " << band.top;
        }
    }
}

// A line wider than the box goes on in the lines below, between words where it has them,
// and no letter reaches the box's margin.
TEST_F(CommandEchoTest, LongLinesWrapAtTheBoxsWidth) {
    struct Case {
        const char* item;
        std::size_t lines;
    } cases[] = {{"FIRE", 1},
                 {"FIRE LEFT RIGHT FIRE LEFT", 2},
                 {"XXXXXXXXXXXXXXXXXXXXXXXXXX", 2},
                 {"XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX", 3}};
    // Each line takes the font's height rounded up to whole pixels.
    const int lineHeight = static_cast<int>(std::ceil(QFontMetricsF(box.font()).height()));
    for (const Case& c : cases) {
        const QImage shot = pictureOf(c.item);
        const std::vector<Band> bands = letterBands(shot);
        ASSERT_EQ(bands.size(), c.lines) << c.item;
        for (std::size_t n = 0; n < bands.size(); ++n) {
            EXPECT_GE(bands[n].left, 3) << c.item;
            EXPECT_LE(bands[n].right, shot.width() - 4) << c.item;
            if (n > 0) {
                EXPECT_EQ(bands[n].top - bands[n - 1].top, lineHeight) << c.item;
            }
        }
        // A line broken between words leaves the space at the break out.
        if (c.lines == 2 && c.item[0] == 'F') {
            EXPECT_GT(bands[0].left, 10) << c.item;
        }
    }
}

// The box as it was: a locked plain text editor without scroll bars, wrapping at its width,
// its text centred, each item put in at the end and the caret moved there.
class PlainTextBox {
public:
    explicit PlainTextBox(QWidget& panel, const EchoBox& like) : box_(&panel) {
        box_.setGeometry(like.geometry());
        box_.setPalette(like.palette());
        box_.setReadOnly(true);
        box_.setUndoRedoEnabled(false);
        box_.setFocusPolicy(Qt::NoFocus);
        box_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        box_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        box_.setLineWrapMode(QPlainTextEdit::WidgetWidth);
        box_.document()->setDocumentMargin(2);
        box_.document()->setMaximumBlockCount(CommandEcho::kMaxLines);
        QTextOption centred = box_.document()->defaultTextOption();
        centred.setAlignment(Qt::AlignHCenter);
        box_.document()->setDefaultTextOption(centred);
        box_.show();
    }
    void append(const QString& text) {
        QTextCursor cursor(box_.document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text);
        cursor.movePosition(QTextCursor::End);
        box_.setTextCursor(cursor);
        box_.ensureCursorVisible();
        // As between two ticks of the game.
        QCoreApplication::processEvents();
    }
    const QPlainTextEdit& widget() const { return box_; }

private:
    QPlainTextEdit box_;
};

// The same items, one by one or several at once, leave the same picture in the box as in the
// editor it replaces, pixel for pixel, at every step: the frame, the margins, the wrapping,
// the centring and which lines show.
TEST_F(CommandEchoTest, LooksAsThePlainTextBoxDid) {
    std::mt19937 generator(25);
    const std::vector<std::string> words = {"FIRE", "LEFT", "RIGHT", "WAIT", "<B>", "&AMP;",
                                            "\xc3\x89T\xc3\x89", "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"};
    const auto item = [&] {
        std::string text;
        const int count = std::uniform_int_distribution<int>(0, 9)(generator) < 7
                              ? 1
                              : std::uniform_int_distribution<int>(0, 12)(generator);
        for (int w = 0; w < count; ++w) {
            if (w > 0)
                text += ' ';
            text += words[std::uniform_int_distribution<std::size_t>(0, words.size() - 1)(
                generator)];
        }
        return text;
    };
    const auto mixed = [&](int step) {
        std::vector<QString> lines;
        // Now and then several lines at once, as after a wait while hidden.
        for (int n = 0; n < (step % 25 == 0 ? 6 : 1); ++n)
            lines.push_back(CommandEcho::shownPart(item()));
        return lines;
    };
    const auto keywords = [&](int step) {
        return std::vector<QString>{QString::fromStdString(words[static_cast<std::size_t>(step) % 4])};
    };
    struct Run {
        const char* what;
        std::function<std::vector<QString>(int)> lines;
        int steps;
        int comparedFrom;
    } runs[] = {
        {"mixed items", mixed, 150, 0},
        // Until the oldest lines are dropped. (Once it had dropped lines after items wider
        // than the box, the editor could leave its text scrolled out of view: not followed.)
        {"keywords", keywords, CommandEcho::kMaxLines + 50, CommandEcho::kMaxLines - 50},
    };
    for (const Run& run : runs) {
        StatusPanel panelShown{&window};
        EchoBox& shown = *panelShown.txtCommandKeywords;
        shown.setMaximumLineCount(CommandEcho::kMaxLines);
        // The reference lies where the box lies, in a panel of its own.
        StatusPanel referencePanel{&window};
        referencePanel.txtCommandKeywords->hide();
        PlainTextBox reference(referencePanel, shown);
        for (int step = 0; step <= run.steps; ++step) {
            if (step > 0) {
                const std::vector<QString> lines = run.lines(step);
                QString text;
                for (const QString& line : lines) text += line + QLatin1Char('\n');
                shown.append(lines.begin(), lines.end());
                reference.append(text);
            }
            if (step < run.comparedFrom)
                continue;
            const QImage want = referencePanel.grab(reference.widget().geometry()).toImage();
            const QImage got = panelShown.grab(shown.geometry()).toImage();
            ASSERT_EQ(got, want) << run.what << " after " << step << ", rows that differ: "
                                 << testing::PrintToString(rowsThatDiffer(got, want));
        }
    }
}

// The box is a few dozen characters wide: an item longer than the shown part ends in an
// ellipsis, and a character is never cut in two.
TEST(CommandEchoShownPart, ShowsTheStartOfALongItem) {
    constexpr int kMax = CommandEcho::kMaxShownCharacters;
    const QString ellipsis(QChar(0x2026));
    const std::string accented = "\xc3\x89";      // one character, two bytes
    const std::string clef = "\xf0\x9d\x84\x9e";  // one character, two UTF-16 halves
    struct Case {
        std::string item;
        QString shown;
    } cases[] = {
        {"FIRE", QStringLiteral("FIRE")},
        {std::string(kMax, 'X'), QString(kMax, QLatin1Char('X'))},
        {std::string(kMax + 1, 'X'), QString(kMax, QLatin1Char('X')) + ellipsis},
        {std::string(4096, 'X'), QString(kMax, QLatin1Char('X')) + ellipsis},
        {[&] {
             std::string s;
             for (int i = 0; i < 2000; ++i) s += accented;
             return s;
         }(),
         QString(kMax, QChar(0xC9)) + ellipsis},
        {std::string(kMax - 1, 'X') + clef + "X", QString(kMax - 1, QLatin1Char('X')) + ellipsis},
        {std::string(kMax - 2, 'X') + clef,
         QString(kMax - 2, QLatin1Char('X')) + QString::fromUtf8(clef.c_str())},
    };
    for (const Case& c : cases) EXPECT_EQ(CommandEcho::shownPart(c.item), c.shown) << c.item.size();
}

}  // namespace
}  // namespace shmup
