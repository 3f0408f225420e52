#pragma once
// The script's echo in the status panel's text box: one line per item, newest at the end.

#include <QPlainTextEdit>
#include <string>

#include "script_player.h"

namespace shmup {

class CommandEcho : public EchoSink {
public:
    // The box never holds more than about this many characters; the oldest lines go first.
    // Left to grow, it would slow every echo down over a long run.
    static constexpr int kMaxCharacters = 64 * 1024;
    // Nor more lines than this: each line costs the box far more than its characters, and
    // only the last few show.
    static constexpr int kMaxLines = 500;

    // Turns the box's undo history off: it would keep every echo for the whole run.
    explicit CommandEcho(QPlainTextEdit& box);
    // Appends the item and a line end as plain text, whatever it contains, and puts the
    // caret at the end, which scrolls the newest line into view.
    void echo(const std::string& upperItem) override;

private:
    void trim();
    QPlainTextEdit& box_;
};

}  // namespace shmup
