// The script's echo in the panel's text box.

#include "command_echo.h"

#include <algorithm>

namespace shmup {

CommandEcho::CommandEcho(EchoBox& box) : box_(box) {
    // With lines of bounded length, this bounds the box's text too.
    box_.setMaximumLineCount(kMaxLines);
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
    if (hidden_ && hidden_()) {
        held_.push_back(shownPart(upperItem));
        if (held_.size() > static_cast<std::size_t>(kMaxLines))
            held_.pop_front();
        return;
    }
    catchUp();
    box_.append(shownPart(upperItem));
}

void CommandEcho::catchUp() {
    if (held_.empty())
        return;
    box_.append(held_.begin(), held_.end());
    held_.clear();
}

}  // namespace shmup
