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

// A long run keeps only the newest lines, whole ones, bounded both in lines and in
// characters (for long items).
TEST_F(CommandEchoTest, KeepsOnlyTheNewestLines) {
    struct Case {
        std::size_t itemLength;
        int items;
    };
    for (const Case c : {Case{4, 30000}, Case{3000, 200}}) {
        box.clear();
        const std::string padding(c.itemLength, 'X');
        for (int n = 0; n < c.items; ++n) echo.echo(padding + std::to_string(n));
        const QTextDocument* doc = box.document();
        EXPECT_LE(doc->characterCount() - 1, CommandEcho::kMaxCharacters) << c.itemLength;
        EXPECT_LE(doc->blockCount(), CommandEcho::kMaxLines) << c.itemLength;
        EXPECT_TRUE(doc->firstBlock().text().startsWith(QString::fromStdString(padding))) << c.itemLength;
        EXPECT_EQ(doc->lastBlock().previous().text(),
                  QString::fromStdString(padding + std::to_string(c.items - 1)));
        EXPECT_FALSE(box.document()->isUndoAvailable());
    }
}

}  // namespace
}  // namespace shmup
