#include "command_echo.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>

namespace shmup {
namespace {

class CommandEchoTest : public ::testing::Test {
protected:
    QTextEdit box;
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

// A long run keeps only the newest lines, and whole ones.
TEST_F(CommandEchoTest, KeepsOnlyTheNewestLines) {
    int n = 0;
    while (n < 30000) echo.echo("ITEM" + std::to_string(n++));
    const QTextDocument* doc = box.document();
    EXPECT_LE(doc->characterCount() - 1, CommandEcho::kMaxCharacters);
    EXPECT_GT(doc->characterCount() - 1, CommandEcho::kMaxCharacters - 100);
    EXPECT_TRUE(doc->firstBlock().text().startsWith(QStringLiteral("ITEM")));
    EXPECT_EQ(doc->lastBlock().previous().text(), QStringLiteral("ITEM29999"));
    EXPECT_FALSE(box.document()->isUndoAvailable());
}

}  // namespace
}  // namespace shmup
