// The window's own title bar: its title, three buttons, and the moves and resizes asked of
// the compositor.

#include "title_bar.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace shmup {

namespace {

const QColor kBar(0x2e, 0x2e, 0x2e);
const QColor kTitle(0xee, 0xee, 0xee);
const QColor kHovered(0x4a, 0x4a, 0x4a);
const QColor kPressed(0x5c, 0x5c, 0x5c);
const QColor kCloseHovered(0xc0, 0x1c, 0x28);
// A button's size, and its picture's, in logical pixels.
constexpr QSize kButton(40, TitleBar::kHeight);
constexpr int kGlyph = 10;
// How far in from the window's edges a press resizes the window rather than reaching what
// lies there.
constexpr int kEdge = 5;

enum class Glyph { Minimise, Maximise, Restore, Close };

// One of the bar's buttons: a flat square with a line drawing, sharp at every whole scale.
class FrameButton : public QAbstractButton {
public:
    FrameButton(Glyph glyph, const QString& name, QWidget* parent)
        : QAbstractButton(parent), glyph_(glyph) {
        setObjectName(name);
        setAccessibleName(name);
        setFixedSize(kButton);
        // The keys are the game's: a button of the bar never takes them.
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_Hover);
    }

    void setGlyph(Glyph glyph) {
        glyph_ = glyph;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const bool close = glyph_ == Glyph::Close;
        QColor back = kBar;
        if (isDown())
            back = close ? kCloseHovered.darker(120) : kPressed;
        else if (underMouse())
            back = close ? kCloseHovered : kHovered;
        p.fillRect(rect(), back);
        p.setPen(QPen(kTitle, 1.0));
        const QRect g((width() - kGlyph) / 2, (height() - kGlyph) / 2, kGlyph - 1, kGlyph - 1);
        switch (glyph_) {
            case Glyph::Minimise:
                p.drawLine(g.left(), g.bottom(), g.right(), g.bottom());
                break;
            case Glyph::Maximise:
                p.drawRect(g);
                break;
            case Glyph::Restore:
                // Two windows, one behind the other.
                p.drawRect(g.adjusted(0, 3, -3, 0));
                p.drawLine(g.left() + 3, g.top(), g.right(), g.top());
                p.drawLine(g.right(), g.top(), g.right(), g.bottom() - 3);
                break;
            case Glyph::Close:
                p.setRenderHint(QPainter::Antialiasing);
                p.drawLine(QPointF(g.topLeft()), QPointF(g.bottomRight()) + QPointF(1, 1));
                p.drawLine(QPointF(g.right() + 1, g.top()), QPointF(g.left(), g.bottom() + 1));
                break;
        }
    }

private:
    Glyph glyph_;
};

bool maximised(const QWidget& window) {
    return (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0;
}

}  // namespace

TitleBar::TitleBar(QWidget& window)
    : QWidget(&window),
      window_(window),
      title_(new QLabel(window.windowTitle(), this)),
      maximise_(new FrameButton(Glyph::Maximise, QStringLiteral("maximise"), this)) {
    setObjectName(QStringLiteral("titleBar"));
    setFixedHeight(kHeight);
    setFocusPolicy(Qt::NoFocus);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, kTitle);
    setPalette(palette);
    title_->setTextFormat(Qt::PlainText);
    title_->setMinimumWidth(0);
    auto* minimise = new FrameButton(Glyph::Minimise, QStringLiteral("minimise"), this);
    auto* close = new FrameButton(Glyph::Close, QStringLiteral("close"), this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(title_, 1);
    row->addWidget(minimise);
    row->addWidget(maximise_);
    row->addWidget(close);
    connect(minimise, &QAbstractButton::clicked, this, [this] { window_.showMinimized(); });
    connect(maximise_, &QAbstractButton::clicked, this, [this] { toggleMaximised(); });
    // As a close asked by the compositor: the window runs its exit routine.
    connect(close, &QAbstractButton::clicked, this, [this] { window_.close(); });
    window_.installEventFilter(this);
    windowChanged();
}

TitleBar::~TitleBar() {
    window_.removeEventFilter(this);
    if (QWindow* handle = window_.windowHandle())
        handle->removeEventFilter(this);
}

void TitleBar::toggleMaximised() {
    if (maximised(window_))
        window_.showNormal();
    else
        window_.showMaximized();
}

void TitleBar::windowChanged() {
    title_->setText(window_.windowTitle());
    static_cast<FrameButton*>(maximise_)->setGlyph(maximised(window_) ? Glyph::Restore
                                                                      : Glyph::Maximise);
    // A window filling the screen by itself has no frame.
    setVisible((window_.windowState() & Qt::WindowFullScreen) == 0);
    if (onLookChanged)
        onLookChanged();
}

bool TitleBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        switch (event->type()) {
            case QEvent::WindowTitleChange:
            case QEvent::WindowStateChange:
                windowChanged();
                break;
            case QEvent::Show:
                // The window's edges are watched on its Qt window, which sees every pointer
                // event before the widget under the pointer does.
                if (QWindow* handle = window_.windowHandle())
                    handle->installEventFilter(this);
                break;
            default:
                break;
        }
        return false;
    }
    return resizeAtEdge(event);
}

// Near an edge of a window of its normal size, the pointer shows the way it would resize the
// window, and a press there asks the compositor to.
bool TitleBar::resizeAtEdge(QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    Qt::Edges edges;
    if (!maximised(window_) && (type == QEvent::MouseButtonPress || mouse->buttons() == 0)) {
        const QPoint at = mouse->position().toPoint();
        if (at.x() < kEdge)
            edges |= Qt::LeftEdge;
        if (at.x() >= window_.width() - kEdge)
            edges |= Qt::RightEdge;
        if (at.y() < kEdge)
            edges |= Qt::TopEdge;
        if (at.y() >= window_.height() - kEdge)
            edges |= Qt::BottomEdge;
    }
    if (type == QEvent::MouseMove) {
        if (edges == Qt::Edges()) {
            if (edgeCursor_ && mouse->buttons() == 0) {
                edgeCursor_ = false;
                window_.unsetCursor();
            }
            return false;
        }
        const bool horizontal = (edges & (Qt::LeftEdge | Qt::RightEdge)) != 0;
        const bool vertical = (edges & (Qt::TopEdge | Qt::BottomEdge)) != 0;
        Qt::CursorShape shape = horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
        if (horizontal && vertical) {
            const bool falling =
                edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge);
            shape = falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
        }
        edgeCursor_ = true;
        window_.setCursor(shape);
        return false;
    }
    if (edges == Qt::Edges() || mouse->button() != Qt::LeftButton)
        return false;
    return window_.windowHandle()->startSystemResize(edges);
}

void TitleBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && window_.windowHandle() != nullptr)
        window_.windowHandle()->startSystemMove();
}

void TitleBar::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        toggleMaximised();
}

void TitleBar::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), kBar);
}

}  // namespace shmup
