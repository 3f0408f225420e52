// The script's echo in the panel's text box.

#include "command_echo.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace shmup {

CommandEcho::CommandEcho(QPlainTextEdit& box) : box_(box) {
    box_.setUndoRedoEnabled(false);
    box_.document()->setMaximumBlockCount(kMaxLines);
}

void CommandEcho::echo(const std::string& upperItem) {
    QTextCursor cursor(box_.document());
    cursor.movePosition(QTextCursor::End);
    // The script reader hands out UTF-8, whatever the file's bytes were.
    cursor.insertText(QString::fromUtf8(upperItem.data(), static_cast<qsizetype>(upperItem.size())) +
                      QLatin1Char('\n'));
    trim();
    cursor.movePosition(QTextCursor::End);
    box_.setTextCursor(cursor);
    box_.ensureCursorVisible();
}

void CommandEcho::trim() {
    QTextDocument* doc = box_.document();
    // characterCount() counts one more than the text: the document's closing separator.
    const int excess = doc->characterCount() - 1 - kMaxCharacters;
    if (excess <= 0)
        return;
    QTextCursor cut(doc);
    cut.movePosition(QTextCursor::Start);
    cut.setPosition(excess, QTextCursor::KeepAnchor);
    // Whole lines go, so the box never starts with the tail of an item.
    if (!cut.atBlockStart())
        cut.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    cut.removeSelectedText();
}

}  // namespace shmup
