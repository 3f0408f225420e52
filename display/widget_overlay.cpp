// A widget drawn onto a surface of its own over the playfield's.

#include "widget_overlay.h"

#include <wayland-client.h>

#include <QEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <cmath>

namespace shmup {

namespace {

// One buffer shown, one to draw the next picture into.
constexpr std::size_t kBuffers = 2;
// A compositor that keeps both buffers is asked again a frame later.
constexpr int kRetryMs = 16;

// What can change a widget's look, short of its own repaint requests, which it no longer
// makes: the pointer over or pressing a button, the focus and its frame, the window's
// activation (its palette), a change of size, place (the part the panel cuts off may be
// another) or visibility.
bool changesLook(QEvent::Type type) {
    switch (type) {
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::HoverEnter:
        case QEvent::HoverLeave:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:  // with a button down: a button pressed or let go
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::EnabledChange:
        case QEvent::PaletteChange:
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::ActivationChange:
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::Show:
        case QEvent::Hide:
            return true;
        default:
            return false;
    }
}

}  // namespace

WidgetOverlay::WidgetOverlay(WaylandConnection& wayland, wl_surface* under, QWidget& view,
                             QWidget& base, QWidget& widget, std::function<void()> commitUnder)
    : wayland_(wayland),
      view_(view),
      base_(base),
      widget_(widget),
      commitUnder_(std::move(commitUnder)),
      own_(wayland.newChild(under)) {
    watch(widget_, true);
    // It moves with what it lies on, up to the view.
    for (QWidget* w = widget_.parentWidget(); w != nullptr && w != &view_; w = w->parentWidget())
        w->installEventFilter(this);
    refit();
}

WidgetOverlay::~WidgetOverlay() {
    watch(widget_, false);
    for (QWidget* w = widget_.parentWidget(); w != nullptr && w != &view_; w = w->parentWidget())
        w->removeEventFilter(this);
    WaylandConnection::destroy(own_);
    buffers_.clear();
    wayland_.flush();
}

void WidgetOverlay::watch(QWidget& w, bool on) {
    if (on)
        w.installEventFilter(this);
    else
        w.removeEventFilter(this);
    for (QWidget* child : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) watch(*child, on);
}

void WidgetOverlay::refit() {
    const qreal scale = widget_.devicePixelRatioF();
    scale_ = std::max(1, static_cast<int>(std::lround(scale)));
    wl_surface_set_buffer_scale(own_.surface, scale_);
    redrawSoon();
}

bool WidgetOverlay::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Hide && watched == &widget_) {
        wl_surface_attach(own_.surface, nullptr, 0, 0);
        wl_surface_commit(own_.surface);
        wayland_.flush();
    } else if (changesLook(type) && (type != QEvent::MouseMove ||
                                     static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton)) {
        redrawSoon();
    }
    return QObject::eventFilter(watched, event);
}

void WidgetOverlay::redrawSoon() {
    if (pending_)
        return;
    pending_ = true;
    QMetaObject::invokeMethod(
        this, [this] { draw(); }, Qt::QueuedConnection);
}

ShmBuffer* WidgetOverlay::freeBuffer(QSize size) {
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

void WidgetOverlay::draw() {
    pending_ = false;
    place();
    if (!widget_.isVisible() || shown_.isEmpty() || (unseen && unseen()))
        return;
    ShmBuffer* buffer = freeBuffer(shown_.size() * scale_);
    if (buffer == nullptr) {
        pending_ = true;
        QTimer::singleShot(kRetryMs, this, [this] { draw(); });
        return;
    }
    QImage picture = buffer->image();
    picture.setDevicePixelRatio(scale_);
    // Children whose updates are off are left out of a rendering: they are let in for it,
    // without the repaint that turning their updates on would ask for.
    std::vector<QWidget*> off;
    const auto letIn = [&off](QWidget* w) {
        if (w->testAttribute(Qt::WA_UpdatesDisabled)) {
            off.push_back(w);
            w->setAttribute(Qt::WA_UpdatesDisabled, false);
        }
    };
    letIn(&widget_);
    for (QWidget* w : widget_.findChildren<QWidget*>()) letIn(w);
    widget_.render(&picture, -shown_.topLeft(), QRegion(shown_),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren);
    for (QWidget* w : off) w->setAttribute(Qt::WA_UpdatesDisabled, true);
    wl_surface_attach(own_.surface, buffer->buffer(), 0, 0);
    wayland_.damage(own_.surface, scale_, 0, 0, buffer->size().width(), buffer->size().height());
    wl_surface_commit(own_.surface);
    buffer->busy = true;
    wayland_.flush();
}

// Which part of the widget shows (the panel cuts off the echo box's foot), and where that
// lies on the surface under it.
void WidgetOverlay::place() {
    QRect shown = widget_.rect();
    QPoint offset;
    for (const QWidget* w = &widget_; w != &view_ && w != nullptr; w = w->parentWidget()) {
        shown &= w->rect().translated(offset);
        offset -= w->pos();
    }
    shown_ = shown;
    const QPoint at = widget_.mapTo(&base_, shown.topLeft());
    if (at != position_) {
        position_ = at;
        wl_subsurface_set_position(own_.subsurface, at.x(), at.y());
        commitUnder_();
    }
}

}  // namespace shmup
