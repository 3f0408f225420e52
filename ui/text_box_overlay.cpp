// The echo box drawn onto a surface of its own over the window.

#include "text_box_overlay.h"

#include <wayland-client.h>

#include <QEvent>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWindow>
#include <cmath>

namespace shmup {

namespace {

// One buffer shown, one to draw the next picture into.
constexpr std::size_t kBuffers = 2;
// A compositor that keeps both buffers is asked again a frame later.
constexpr int kRetryMs = 16;

}  // namespace

TextBoxOverlay::TextBoxOverlay(WaylandConnection& wayland, QPlainTextEdit& box)
    : wayland_(wayland),
      box_(box),
      area_(*box.viewport()),
      own_(wayland.newChild(WaylandConnection::Stacking::OverWindow)) {
    // Every change of the box's look comes with this signal: new text, a scroll, the caret,
    // a selection.
    connect(&box_, &QPlainTextEdit::updateRequest, this, [this] { schedule(); });
    // The box moves with the panel it lies on.
    for (QWidget* w = &area_; w != nullptr && !w->isWindow(); w = w->parentWidget())
        w->installEventFilter(this);
    area_.setUpdatesEnabled(false);
    refit();
}

TextBoxOverlay::~TextBoxOverlay() {
    for (QWidget* w = &area_; w != nullptr && !w->isWindow(); w = w->parentWidget())
        w->removeEventFilter(this);
    WaylandConnection::destroy(own_);
    buffers_.clear();
    wayland_.flush();
    // The window paints the box itself again.
    area_.setUpdatesEnabled(true);
}

void TextBoxOverlay::refit() {
    const qreal scale = area_.devicePixelRatioF();
    scale_ = std::max(1, static_cast<int>(std::lround(scale)));
    wl_surface_set_buffer_scale(own_.surface, scale_);
    place();
    schedule();
}

bool TextBoxOverlay::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Resize:
            if (watched == &area_)
                schedule();
            break;
        case QEvent::Move:
        case QEvent::Show:
            place();
            schedule();
            break;
        case QEvent::Hide:
            wl_surface_attach(own_.surface, nullptr, 0, 0);
            wl_surface_commit(own_.surface);
            wayland_.flush();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

void TextBoxOverlay::schedule() {
    if (pending_)
        return;
    pending_ = true;
    // Once all that changed the box in this handler has been done.
    QMetaObject::invokeMethod(
        this, [this] { draw(); }, Qt::QueuedConnection);
}

ShmBuffer* TextBoxOverlay::freeBuffer(QSize size) {
    wayland_.dispatchPending();
    for (auto it = buffers_.begin(); it != buffers_.end();) {
        if (!(*it)->busy && (*it)->size() != size)
            it = buffers_.erase(it);
        else
            ++it;
    }
    for (const auto& b : buffers_)
        if (!b->busy)
            return b.get();
    if (buffers_.size() >= kBuffers)
        return nullptr;
    auto buffer = ShmBuffer::create(wayland_, size);
    if (!buffer)
        return nullptr;
    buffers_.push_back(std::move(buffer));
    return buffers_.back().get();
}

void TextBoxOverlay::draw() {
    pending_ = false;
    place();
    if (!box_.isVisible() || shown_.isEmpty())
        return;
    ShmBuffer* buffer = freeBuffer(shown_.size() * scale_);
    if (buffer == nullptr) {
        pending_ = true;
        QTimer::singleShot(kRetryMs, this, [this] { draw(); });
        return;
    }
    QImage picture = buffer->image();
    picture.setDevicePixelRatio(scale_);
    area_.render(&picture, -shown_.topLeft(), QRegion(shown_), QWidget::DrawWindowBackground);
    wl_surface_attach(own_.surface, buffer->buffer(), 0, 0);
    wayland_.damage(own_.surface, scale_, 0, 0, buffer->size().width(), buffer->size().height());
    wl_surface_commit(own_.surface);
    buffer->busy = true;
    wayland_.flush();
}

// Which part of the text area shows (the panel cuts off its foot), and where that lies on
// the window's surface, frame included. A new place is taken up at the window's next
// picture, which a move of the panel brings.
void TextBoxOverlay::place() {
    QRect shown = area_.rect();
    QPoint offset;
    QWidget* window = area_.window();
    for (const QWidget* w = &area_; w != window; w = w->parentWidget()) {
        shown &= w->rect().translated(offset);
        offset -= w->pos();
    }
    shown_ = shown;
    const QMargins frame =
        window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
    const QPoint at = area_.mapTo(window, shown.topLeft()) + QPoint(frame.left(), frame.top());
    if (at != position_) {
        position_ = at;
        wl_subsurface_set_position(own_.subsurface, at.x(), at.y());
    }
}

}  // namespace shmup
