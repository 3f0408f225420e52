#pragma once
// The script's echo in the status panel's text box: one line per item, newest at the end.

#include <QString>
#include <deque>
#include <functional>
#include <string>

#include "echo_box.h"
#include "script_player.h"

namespace shmup {

class CommandEcho : public EchoSink {
public:
    // The box shows a few dozen characters a line: a longer item shows its start and an
    // ellipsis. Laying out the whole of a long item would cost a good part of a tick.
    static constexpr int kMaxShownCharacters = 64;
    // Nor more lines than this: only the last few show.
    static constexpr int kMaxLines = 500;

    explicit CommandEcho(EchoBox& box);
    // Appends the item's shown part as a line of plain text, whatever it contains, and
    // scrolls the newest line into view.
    void echo(const std::string& upperItem) override;

    // What the box shows of an item: at most kMaxShownCharacters of it.
    static QString shownPart(const std::string& upperItem);

    // While `hidden` says the box cannot be seen (its window minimised or covered), items are
    // held back instead of laid out and painted line by line; catchUp() puts them in at once,
    // which leaves the box as the items one by one would have.
    void holdWhile(std::function<bool()> hidden) { hidden_ = std::move(hidden); }
    void catchUp();

private:
    EchoBox& box_;
    std::function<bool()> hidden_;
    // The shown parts held back: no more than the box would keep.
    std::deque<QString> held_;
};

}  // namespace shmup
