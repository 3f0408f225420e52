#pragma once
// txtCommandKeywords: the locked box the script's items are echoed into, one line an item,
// the newest at the foot. It looks as a read-only QPlainTextEdit without scroll bars, its
// text centred and wrapped at its width, scrolled to its end, does; but it lays out each line
// once, when it comes, paints only the lines that show, and repaints only itself. Each echo
// into the editor went through its document, cursor and block layout, scrolled its viewport
// and repainted it: 85-90 us an item, repaint included, on Qt's offscreen platform, against
// 15-25 us here.

#include <QFrame>
#include <QString>
#include <QTextLayout>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>

namespace shmup {

class EchoBox : public QFrame {
public:
    explicit EchoBox(QWidget* parent);
    ~EchoBox() override;

    // At most this many lines are kept; older ones are dropped.
    void setMaximumLineCount(int lines);

    // Adds the lines at the end and brings the newest into view, repainting once.
    void append(const QString& line) { append(&line, &line + 1); }
    template <typename Iterator>
    void append(Iterator first, Iterator last) {
        for (; first != last; ++first) add(*first);
        scrollToEnd();
    }

    // The lines kept, each followed by a line end, as they were given.
    QString text() const;
    int lineCount() const { return static_cast<int>(lines_.size()); }

    // Called whenever what the box shows has changed: true where the box was drawn then,
    // outside Qt's repaint (onto a surface of its own, or straight onto the window), which
    // is then not asked for.
    std::function<bool()> onChanged;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Line {
        QString text;
        // Made when the line is first measured or shown, or shared with a recent line of the
        // same text; dropped once the line has scrolled away.
        mutable std::shared_ptr<const QTextLayout> layout;
    };

    void add(const QString& text);
    void scrollToEnd();
    // The line's layout, made when first needed.
    const QTextLayout& layout(std::size_t index) const;
    const QTextLayout& caretLayout() const;
    // How far the next line starts below this one's top.
    qreal height(std::size_t index) const;
    // The height of the empty line the caret stands on, after the last line's end.
    qreal caretLineBottom() const;
    // How far above the text area the top of lines_[index] lies when its `line` is the first
    // in view, before what scrolling by whole pixels adds.
    qreal offsetOf(std::size_t index, int line) const;
    // How far lines_[to] starts below lines_[from], both at most lines_.size().
    qreal distance(std::size_t from, std::size_t to) const;
    void relayout();
    QRect textArea() const { return contentsRect(); }

    std::deque<Line> lines_;
    std::size_t maxLines_ = 0;
    mutable std::unique_ptr<QTextLayout> caret_;
    // The layouts made last: the script's few keywords come again and again, and each is
    // laid out once.
    mutable std::deque<std::shared_ptr<const QTextLayout>> recent_;
    // The first line in view: line topLine_ of lines_[top_] (lines_.size() for the caret's
    // empty line), and how far above the text area the top of lines_[top_] lies.
    std::size_t top_ = 0;
    int topLine_ = 0;
    qreal offset_;
};

}  // namespace shmup
