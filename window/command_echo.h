#pragma once
// The script's echo in the status panel's text box: one line per item, newest at the end.

#include <QPlainTextEdit>
#include <QString>
#include <deque>
#include <functional>
#include <string>

#include "script_player.h"

namespace shmup {

class CommandEcho : public EchoSink {
public:
    // The box shows a few dozen characters a line: a longer item shows its start and an
    // ellipsis. Laying out the whole of a long item would cost a good part of a tick.
    static constexpr int kMaxShownCharacters = 64;
    // Nor more lines than this: each line costs the box far more than its characters, and
    // only the last few show.
    static constexpr int kMaxLines = 500;

    // Turns the box's undo history off: it would keep every echo for the whole run.
    explicit CommandEcho(QPlainTextEdit& box);
    // Appends the item's shown part and a line end as plain text, whatever it contains, and
    // puts the caret at the end, which scrolls the newest line into view.
    void echo(const std::string& upperItem) override;

    // What the box shows of an item: at most kMaxShownCharacters of it.
    static QString shownPart(const std::string& upperItem);

    // While `hidden` says the box cannot be seen (its window minimised or covered), items are
    // held back instead of laid out line by line, the box's dearest work; catchUp() puts them
    // in at once, which leaves the box as the items one by one would have.
    void holdWhile(std::function<bool()> hidden) { hidden_ = std::move(hidden); }
    void catchUp();

private:
    void append(const QString& text);

    QPlainTextEdit& box_;
    std::function<bool()> hidden_;
    // The shown parts held back: no more than the box would keep.
    std::deque<QString> held_;
};

}  // namespace shmup
