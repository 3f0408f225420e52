#include "playfield_view.h"

#include <QPaintEvent>
#include <QPainter>

namespace shmup {

PlayfieldView::PlayfieldView(CanvasSurface& surface, QWidget* parent)
    : QWidget(parent), surface_(surface) {
    setObjectName(QStringLiteral("Form1DrawingArea"));
    // Every pixel comes from the canvas: nothing to clear first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    surface_.onDirty = [this] { scheduleFlush(); };
}

void PlayfieldView::scheduleFlush() {
    if (flushPending_)
        return;
    flushPending_ = true;
    // After the handler that is drawing (a tick, a key) has finished, so that one repaint
    // shows all it drew.
    QMetaObject::invokeMethod(
        this, [this] { flush(); }, Qt::QueuedConnection);
}

QRegion PlayfieldView::takeDirtyRegion() {
    QRegion region;
    for (const QRect& r : surface_.takeDirtyRects()) region += r;
    if (cover_ != nullptr && cover_->isVisible())
        region -= cover_->geometry();
    return region;
}

void PlayfieldView::flush() {
    flushPending_ = false;
    const QRegion region = takeDirtyRegion();
    if (!region.isEmpty())
        update(region);
}

void PlayfieldView::flushNow() {
    flushPending_ = false;
    const QRegion region = takeDirtyRegion();
    if (!region.isEmpty())
        repaint(region);
}

void PlayfieldView::fitCanvas() {
    if (surface_.size() != size() || surface_.image().devicePixelRatio() != devicePixelRatioF()) {
        surface_.resize(size(), devicePixelRatioF());
    }
}

void PlayfieldView::resizeEvent(QResizeEvent*) {
    fitCanvas();
    if (onResized)
        onResized();
}

void PlayfieldView::paintEvent(QPaintEvent* event) {
    fitCanvas();
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const QImage& canvas = surface_.image();
    const qreal dpr = canvas.devicePixelRatio();
    for (const QRect& r : event->region()) {
        if (dpr == 1.0) {
            // A plain copy; the scaling form hands even this to a pool of threads.
            p.drawImage(r.topLeft(), canvas, r);
            continue;
        }
        const QRectF source(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr);
        p.drawImage(QRectF(r), canvas, source);
    }
    if (!painted_) {
        painted_ = true;
        if (onFirstPaint)
            onFirstPaint();
    }
}

}  // namespace shmup
