// The echo box: lines laid out once, the newest at the foot, painted alone.
//
// Where the lines stand follows what a QPlainTextEdit scrolled to its end shows, so that the
// box looks as it did when it was one: a margin of two pixels around the text, each line a
// paragraph of its own wrapped at the box's width, and, once the lines no longer fit, the
// first one in view chosen so that everything from it down to the caret's empty line after
// the last line end fits. The editor scrolls by whole pixels and keeps the fraction left
// over, which moves the text by a pixel where a wrapped line is cut at the top; that is kept
// too.

#include "echo_box.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextOption>
#include <climits>
#include <cmath>

namespace shmup {

namespace {

// Between the box's inner edge and its text, on every side.
constexpr qreal kMargin = 2;
// Layouts kept for lines to come with the same text.
constexpr std::size_t kRecentLayouts = 8;

QTextOption textOption() {
    QTextOption option(Qt::AlignHCenter);
    // A word wider than the box is broken where it reaches the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(80);
    return option;
}

void layOut(QTextLayout& layout, qreal width) {
    layout.setTextOption(textOption());
    layout.setCacheEnabled(true);
    layout.beginLayout();
    qreal y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        line.setPosition(QPointF(kMargin, y));
        y += line.height();
        if (line.leading() < 0)
            y += std::ceil(line.leading());
    }
    layout.endLayout();
}

}  // namespace

EchoBox::EchoBox(QWidget* parent) : QFrame(parent), offset_(-kMargin) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // Every pixel of the box is painted by the box: what lies under it (the panel, the lower
    // half of its label) is not painted first when its text changes.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

EchoBox::~EchoBox() = default;

void EchoBox::setMaximumLineCount(int lines) {
    maxLines_ = static_cast<std::size_t>(std::max(lines, 1));
}

QString EchoBox::text() const {
    QString text;
    for (const Line& line : lines_) {
        text += line.text;
        text += QLatin1Char('\n');
    }
    return text;
}

void EchoBox::add(const QString& text) {
    lines_.push_back(Line{text, nullptr});
    if (maxLines_ == 0 || lines_.size() <= maxLines_)
        return;
    lines_.pop_front();
    // The first line in view stays where it was, unless it was the one dropped.
    if (top_ > 0) {
        --top_;
    } else {
        topLine_ = 0;
        offset_ = -kMargin;
    }
}

const QTextLayout& EchoBox::layout(std::size_t index) const {
    if (index >= lines_.size())
        return caretLayout();
    const Line& line = lines_[index];
    if (line.layout)
        return *line.layout;
    for (const auto& recent : recent_)
        if (recent->text() == line.text) {
            line.layout = recent;
            return *line.layout;
        }
    auto made = std::make_shared<QTextLayout>(line.text, font());
    const qreal width = textArea().width() > 0 ? textArea().width() : qreal(INT_MAX);
    layOut(*made, width - 2 * kMargin);
    line.layout = made;
    recent_.push_front(std::move(made));
    if (recent_.size() > kRecentLayouts)
        recent_.pop_back();
    return *line.layout;
}

const QTextLayout& EchoBox::caretLayout() const {
    if (!caret_) {
        caret_ = std::make_unique<QTextLayout>(QString(), font());
        const qreal width = textArea().width() > 0 ? textArea().width() : qreal(INT_MAX);
        layOut(*caret_, width - 2 * kMargin);
    }
    return *caret_;
}

qreal EchoBox::height(std::size_t index) const {
    return layout(index).boundingRect().bottom();
}

qreal EchoBox::caretLineBottom() const {
    return caretLayout().lineAt(0).naturalTextRect().bottom();
}

qreal EchoBox::offsetOf(std::size_t index, int line) const {
    if (line > 0)
        return layout(index).lineAt(line - 1).naturalTextRect().bottom();
    return index == 0 ? -kMargin : 0;
}

qreal EchoBox::distance(std::size_t from, std::size_t to) const {
    qreal d = 0;
    for (std::size_t i = from; i < to; ++i) d += height(i);
    for (std::size_t i = to; i < from; ++i) d -= height(i);
    return d;
}

void EchoBox::scrollToEnd() {
    const std::size_t caret = lines_.size();
    const qreal viewHeight = textArea().height();
    const qreal caretBottom = caretLineBottom();
    // Nothing moves while the caret's line still ends above the foot of the text area. Only
    // so far down is measured as that takes.
    const qreal foot = viewHeight + offset_;
    qreal below = caretBottom;
    for (std::size_t i = top_; i < caret && below < foot; ++i) below += height(i);
    if (below >= foot) {
        // Upwards from the caret's line, as many lines as fit.
        qreal h = caretBottom;
        std::size_t block = caret;
        std::size_t after = caret;
        while (h < viewHeight && block > 0) {
            after = block;
            --block;
            h += height(block);
        }
        const QTextLayout& first = layout(block);
        const qreal margin = block == 0 ? kMargin : 0;
        int line = 0;
        while (line < first.lineCount() &&
               h + margin - first.lineAt(line).naturalTextRect().top() > viewHeight)
            ++line;
        if (line >= first.lineCount()) {
            block = after;
            line = 0;
        }
        if (block != top_ || line != topLine_) {
            // The editor moves its picture by whole pixels and keeps the rest for later.
            const qreal shift = -distance(top_, block) + offset_ - offsetOf(block, line);
            const qreal whole = std::trunc(shift);
            offset_ = offsetOf(block, line) + (whole != 0 ? shift - whole : 0);
            top_ = block;
            topLine_ = line;
        }
        // What scrolled away is not shown again.
        for (std::size_t i = 0; i < top_; ++i) lines_[i].layout.reset();
    }
    if (!(onChanged && onChanged()))
        update(textArea());
}

void EchoBox::relayout() {
    for (Line& line : lines_) line.layout.reset();
    recent_.clear();
    caret_.reset();
    top_ = 0;
    topLine_ = 0;
    offset_ = -kMargin;
    if (!lines_.empty())
        scrollToEnd();
    else
        update();
}

void EchoBox::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    relayout();
}

void EchoBox::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        relayout();
}

void EchoBox::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect area = textArea();
    if (!area.contains(event->rect()))
        drawFrame(&painter);
    const QRect clip = area & event->rect();
    painter.fillRect(clip, palette().base());
    painter.setClipRect(clip);
    painter.setPen(palette().text().color());
    QPointF at(area.left(), area.top() - offset_);
    // The caret's empty line shows nothing.
    for (std::size_t i = top_; i < lines_.size() && at.y() <= area.bottom() + 1; ++i) {
        layout(i).draw(&painter, at);
        at.ry() += height(i);
    }
}

}  // namespace shmup
