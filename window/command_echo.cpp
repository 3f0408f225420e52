// The script's echo in the panel's text box.

#include "command_echo.h"

#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace shmup {

CommandEcho::CommandEcho(QPlainTextEdit& box) : box_(box) {
    box_.setUndoRedoEnabled(false);
    // With lines of bounded length, this bounds the box's text too.
    box_.document()->setMaximumBlockCount(kMaxLines);
}

QString CommandEcho::shownPart(const std::string& upperItem) {
    // The script reader hands out UTF-8, whatever the file's bytes were. No character takes
    // more than four bytes, so only the start of a long item needs decoding.
    const std::size_t bytes = std::min(upperItem.size(), std::size_t{4} * kMaxShownCharacters + 4);
    QString text = QString::fromUtf8(upperItem.data(), static_cast<qsizetype>(bytes));
    if (text.size() <= kMaxShownCharacters && bytes == upperItem.size())
        return text;
    qsizetype keep = std::min<qsizetype>(text.size(), kMaxShownCharacters);
    // A character outside the BMP is two halves; neither is shown alone.
    if (keep > 0 && text.at(keep - 1).isHighSurrogate())
        --keep;
    text.truncate(keep);
    return text + QChar(0x2026);
}

void CommandEcho::echo(const std::string& upperItem) {
    QTextCursor cursor(box_.document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(shownPart(upperItem) + QLatin1Char('\n'));
    cursor.movePosition(QTextCursor::End);
    box_.setTextCursor(cursor);
    box_.ensureCursorVisible();
}

}  // namespace shmup
