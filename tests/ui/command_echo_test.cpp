// The script's echo in the panel's text box: one line an item, plain text, the newest in view.

#include "command_echo.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>

namespace shmup {
namespace {

class CommandEchoTest : public ::testing::Test {
protected:
    QPlainTextEdit box;
    CommandEcho echo{box};
};

TEST_F(CommandEchoTest, AppendsEachItemOnItsOwnLineWithTheCaretAtTheEnd) {
    echo.echo("LEFT");
    echo.echo("FIRE");
    EXPECT_EQ(box.toPlainText(), QStringLiteral("LEFT\nFIRE\n"));
    EXPECT_EQ(box.textCursor().position(), box.document()->characterCount() - 1);
    EXPECT_TRUE(box.textCursor().atEnd());
}

// Whatever an edited script holds is shown as it is, never read as markup.
TEST_F(CommandEchoTest, ShowsMarkupAsPlainText) {
    echo.echo("<B>BOLD</B> &AMP;");
    EXPECT_EQ(box.toPlainText(), QStringLiteral("<B>BOLD</B> &AMP;\n"));
}

// A long run keeps only the newest lines, and long items show only their start, so the box's
// text stays bounded however long the run and the items.
TEST_F(CommandEchoTest, KeepsOnlyTheNewestLines) {
    struct Case {
        std::size_t itemLength;
        int items;
    };
    for (const Case c : {Case{4, 30000}, Case{3000, 600}}) {
        box.clear();
        const std::string padding(c.itemLength, 'X');
        for (int n = 0; n < c.items; ++n) echo.echo(std::to_string(n) + padding);
        const QTextDocument* doc = box.document();
        EXPECT_LE(doc->characterCount() - 1,
                  CommandEcho::kMaxLines * (CommandEcho::kMaxShownCharacters + 2))
            << c.itemLength;
        EXPECT_LE(doc->blockCount(), CommandEcho::kMaxLines) << c.itemLength;
        EXPECT_EQ(doc->lastBlock().previous().text(),
                  CommandEcho::shownPart(std::to_string(c.items - 1) + padding));
        EXPECT_FALSE(box.document()->isUndoAvailable());
    }
}

// While the window cannot be seen the items wait; once it can, the box holds what the items
// one by one would have left in it, in their order, also when more waited than it keeps.
TEST_F(CommandEchoTest, ItemsHeldWhileHiddenEndAsIfEchoedOneByOne) {
    for (const int held : {3, CommandEcho::kMaxLines + 7}) {
        QPlainTextEdit shownBox;
        CommandEcho shown{shownBox};
        box.clear();
        bool hidden = false;
        echo.holdWhile([&hidden] { return hidden; });
        echo.echo("LEFT");
        shown.echo("LEFT");
        hidden = true;
        for (int n = 0; n < held; ++n) {
            echo.echo("ITEM" + std::to_string(n));
            shown.echo("ITEM" + std::to_string(n));
        }
        EXPECT_EQ(box.toPlainText(), QStringLiteral("LEFT\n")) << held;
        hidden = false;
        // The first item seen again comes after the held ones, whether or not the window
        // said it shows again first.
        if (held > 3)
            echo.catchUp();
        echo.echo("FIRE");
        shown.echo("FIRE");
        EXPECT_EQ(box.toPlainText(), shownBox.toPlainText()) << held;
        EXPECT_TRUE(box.textCursor().atEnd()) << held;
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
