// The drawing area: the canvas shown enlarged, only what changed, through X11, Wayland or Qt.

#include "playfield_view.h"

#include <QGuiApplication>
#include <QHideEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <utility>

#include "presenter_choice.h"

namespace shmup {

PlayfieldView::PlayfieldView(CanvasSurface& surface, QWidget* parent)
    : QWidget(parent), surface_(surface), onX11_(presenters::onX11()), canvasWaits_(onX11_) {
    setObjectName(QStringLiteral("Form1DrawingArea"));
    // Every pixel comes from the canvas: nothing to clear first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    surface_.onDirty = [this] { scheduleFlush(); };
}

PlayfieldView::~PlayfieldView() = default;

QSize PlayfieldView::maxCanvasSize() {
    QSize largest = CanvasSurface::kLargestScreen;
    for (const QScreen* screen : QGuiApplication::screens())
        largest = largest.expandedTo(screen->size());
    return largest;
}

Presenter* PlayfieldView::presenter() {
    // The window must exist on the server before anything is put on it.
    if (!presenterTried_ && !awaitingExpose_ && testAttribute(Qt::WA_WState_Created) &&
        window()->windowHandle() && window()->windowHandle()->handle()) {
        presenterTried_ = true;
        // At the latest in the first paint, or on Wayland at the window's first expose where
        // the playfield is the window's picture: the window then never paints the panel or
        // the playfield again.
        presenter_ = presenters::create(*this, surface_, holdsWindow_);
        if (presenter_) {
            presenter_->onSeenAgain = [this] { seenAgain(); };
            if (presenter_->showsChildren())
                showChildren();
            if (onX11_ && !presenter_->showsChildren()) {
                watchingExposes_ = true;
                window()->windowHandle()->installEventFilter(this);
            }
        }
    }
    return presenter_ && presenter_->ready() ? presenter_.get() : nullptr;
}

void PlayfieldView::showEvent(QShowEvent*) {
    if (presenterTried_ || holdsWindow_ || !presenters::mayTakeWindow() ||
        window()->windowHandle() == nullptr)
        return;
    // Before the window is first exposed, so that Qt never paints it.
    holdsWindow_ = true;
    awaitingExpose_ = true;
    window()->setUpdatesEnabled(false);
    window()->windowHandle()->installEventFilter(this);
}

void PlayfieldView::hideEvent(QHideEvent* event) {
    // Qt on Wayland destroys the window's surface as it hides the window, before its widgets
    // hear of it: the playfield's buffers may lie on that very surface, and its children's
    // surfaces over it. Whatever still shows from now on is Qt's to paint.
    if (event->spontaneous() || !presenter_ || !presenter_->showsChildren())
        return;
    presenter_.reset();
    paintThroughQt();
}

bool PlayfieldView::eventFilter(QObject* watched, QEvent* event) {
    QWindow* window = this->window()->windowHandle();
    if (awaitingExpose_ && watched == window && event->type() == QEvent::Expose &&
        window->isExposed()) {
        // The compositor has configured the window: it may have a picture now.
        awaitingExpose_ = false;
        window->removeEventFilter(this);
        Presenter* direct = presenter();
        if (direct != nullptr && direct->isWindowPicture())
            firstPictureShown();
        else
            paintThroughQt();
    }
    if (watchingExposes_ && watched == window && event->type() == QEvent::Expose &&
        window->isExposed() && !std::exchange(exposed_, true)) {
        // Qt answers an expose by copying its own picture of the area back onto the window,
        // without a repaint, once this returns: its picture of the playfield is not the
        // game's, and the canvas goes over it right after. Everything on the canvas that
        // does not change is shown once only.
        QMetaObject::invokeMethod(
            this, [this] { putOverExposed(); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void PlayfieldView::putOverExposed() {
    exposed_ = false;
    // Hidden, the whole canvas goes out when the window is seen again; before the first
    // draw, the window's own black is the picture.
    if (hidden() || !surface_.drawnInto())
        return;
    if (Presenter* direct = presenter()) {
        direct->presentOverQt(uncovered({surface_.image().rect()}));
        // Qt's copy of the box is of the last time Qt painted it.
        if (busyBox_ != nullptr)
            direct->drawBusyBox(*busyBox_);
    }
}

// Qt paints the window and the view again, in the usual way.
void PlayfieldView::paintThroughQt() {
    if (holdsWindow_) {
        holdsWindow_ = false;
        window()->setUpdatesEnabled(true);
        window()->update();
    }
    if (!updatesEnabled()) {
        setUpdatesEnabled(true);
        update();
    }
}

void PlayfieldView::firstPictureShown() {
    if (painted_)
        return;
    painted_ = true;
    if (onFirstPaint)
        onFirstPaint();
}

void PlayfieldView::showChildren() {
    // Stacked as the window stacks them: the later child on top.
    std::vector<QWidget*> stacked;
    for (QObject* child : children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget != nullptr && std::find(covers_.begin(), covers_.end(), widget) != covers_.end())
            stacked.push_back(widget);
    }
    presenter_->showChildren(stacked, busyBox_);
    if (titleBar_ != nullptr)
        presenter_->showTitleBar(*titleBar_);
}

bool PlayfieldView::busyBoxChanged() {
    if (presenter_ && presenter_->showsChildren()) {
        presenter_->redrawBusyBox();
        return true;
    }
    // Hidden, Qt paints the whole window again when it can be seen.
    if (busyBox_ == nullptr || hidden() || !surface_.drawnInto())
        return false;
    Presenter* direct = presenter();
    return direct != nullptr && direct->drawBusyBox(*busyBox_);
}

void PlayfieldView::redrawTitleBar() {
    if (titleBar_ != nullptr && !(presenter_ && presenter_->redrawTitleBar()))
        titleBar_->update();
}

void PlayfieldView::scheduleFlush() {
    if (drawing_) {
        drawnWhileDrawing_ = true;
        return;
    }
    if (flushPending_)
        return;
    flushPending_ = true;
    // After the handler that is drawing (a tick, a key) has finished, so that one copy shows
    // all it drew.
    QMetaObject::invokeMethod(
        this, [this] { flush(false); }, Qt::QueuedConnection);
}

std::vector<QRect> PlayfieldView::uncovered(const std::vector<QRect>& rects) const {
    std::vector<QRect> out;
    out.reserve(rects.size());
    for (const QRect& r : rects) {
        QRegion left(r);
        bool cut = false;
        for (const QWidget* cover : covers_) {
            if (cover->isVisible() && cover->geometry().intersects(r)) {
                left -= cover->geometry();
                cut = true;
            }
        }
        if (!cut) {
            out.push_back(r);
            continue;
        }
        for (const QRect& piece : left) out.push_back(piece);
    }
    return out;
}

void PlayfieldView::showFitted(CanvasSurface& picture) {
    picture_ = &picture;
    picture.onDirty = [this] { scheduleFlush(); };
}

Fit PlayfieldView::pictureFit() const {
    // Where the canvas waits for its size, the fit is the one it will have.
    const QSize canvas = canvasWaits_ ? canvasSize() : surface_.size();
    if (picture_ == nullptr)
        return {1.0, QRect(QPoint(0, 0), canvas)};
    return fitInto(picture_->size(), canvas);
}

// The picture's changes since the last flush, enlarged into the view's canvas; all of it
// when it or the view has changed size, or the view's canvas has started again.
void PlayfieldView::fitPicture() {
    std::vector<QRect> changed = picture_->takeDirtyRects();
    // Black until the run draws, as the view's own canvas is.
    if (!picture_->drawnInto())
        return;
    const Fit fit = pictureFit();
    if (fit.shown != copiedAt_.shown || fit.scale != copiedAt_.scale ||
        picture_->size() != copiedFrom_ || surface_.generation() != copiedInto_) {
        copiedAt_ = fit;
        copiedFrom_ = picture_->size();
        pictureScale_.fit(copiedFrom_, fit.scale);
        surface_.ClearSurface();
        copiedInto_ = surface_.generation();
        changed.assign(1, QRect(QPoint(0, 0), copiedFrom_));
    }
    const QImage& picture = picture_->image();
    const QPoint at = fit.shown.topLeft();
    for (const QRect& r : changed) {
        const QRect shown = pictureScale_.deviceRect(r);
        if (shown.isEmpty())
            continue;
        surface_.writeArea(shown.translated(at), [&](uchar* bits, std::size_t stride) {
            uchar* const origin = bits + static_cast<std::size_t>(at.y()) * stride +
                                  static_cast<std::size_t>(at.x()) * sizeof(QRgb);
            pictureScale_.copy(picture, origin, stride, shown);
        });
    }
}

void PlayfieldView::flush(bool now) {
    flushPending_ = false;
    if (picture_ != nullptr)
        fitPicture();
    if (hidden()) {
        // Nothing of it would show: the whole canvas goes at once when the window can be
        // seen again, which costs less than keeping what changed meanwhile.
        surface_.dropDirtyRects();
        staleWhileHidden_ = true;
        // Qt would go on painting the window's other widgets (the echo box's text) into a
        // window that shows nothing: it paints all of the window again when it can be seen.
        if (onX11_)
            window()->setUpdatesEnabled(false);
        return;
    }
    std::vector<QRect> drawn = surface_.takeDirtyRects();
    // On X11 a window shows black until something is drawn, as the canvas is: the first
    // picture needs no copy, and the shared memory is set up once the game draws.
    if (drawn.empty() || (onX11_ && !surface_.drawnInto()))
        return;
    if (Presenter* direct = presenter()) {
        // Where the presenter shows the children over the picture, they hide their part
        // themselves; and a buffer that takes its turn later needs everything drawn since it
        // was last shown.
        direct->present(direct->showsChildren() ? drawn : uncovered(drawn));
        if (now)
            direct->finish();
        return;
    }
    const std::vector<QRect> rects = uncovered(drawn);
    const qreal scale = devicePixelRatioF();
    const bool whole = scale == std::floor(scale);
    QRegion region;
    for (const QRect& r : rects) {
        // On a fractional scale Qt rounds the edges of a repainted area its own way: one
        // more pixel around makes sure no device pixel of the change is left out.
        region += whole ? r : r.adjusted(-1, -1, 1, 1);
    }
    if (now)
        repaint(region);
    else
        update(region);
}

bool PlayfieldView::hidden() const {
    return presenter_ && presenter_->hidden();
}

void PlayfieldView::seenAgain() {
    if (onSeenAgain)
        onSeenAgain();
    if (onX11_ && !window()->updatesEnabled()) {
        // Qt paints the window and the playfield's part of it whole again: the playfield's
        // paint puts the canvas over it.
        window()->setUpdatesEnabled(true);
        staleWhileHidden_ = false;
        return;
    }
    if (!std::exchange(staleWhileHidden_, false))
        return;
    if (Presenter* direct = presenter()) {
        const std::vector<QRect> all{surface_.image().rect()};
        direct->present(direct->showsChildren() ? all : uncovered(all));
    }
}

void PlayfieldView::flushNow() {
    flush(true);
}

QSize PlayfieldView::canvasSize() const {
    return size().boundedTo(maxCanvasSize()).expandedTo(QSize(1, 1));
}

void PlayfieldView::fitCanvas() {
    if (canvasWaits_)
        return;
    surface_.resize(canvasSize());
    refitPresenter();
}

void PlayfieldView::prepareToShow() {
    // The shared memory first, while the canvas is at its smallest; the canvas then takes the
    // view's size in it.
    presenter();
    if (std::exchange(canvasWaits_, false))
        fitCanvas();
}

void PlayfieldView::refitPresenter() {
    if (!presenter_)
        return;
    presenter_->refit();
    // Where the playfield's own buffers cannot show the canvas, the window paints it again.
    if (presenter_->showsChildren() && !presenter_->ready())
        paintThroughQt();
}

void PlayfieldView::resizeEvent(QResizeEvent*) {
    fitCanvas();
    if (onResized)
        onResized();
}

bool PlayfieldView::event(QEvent* event) {
    // A move to a screen of another scale.
    if (event->type() == QEvent::ScreenChangeInternal)
        refitPresenter();
    return QWidget::event(event);
}

void PlayfieldView::paintEvent(QPaintEvent* event) {
    // On X11 nothing is drawn before the first level starts, and the window's own black is the
    // picture: the shared memory is set up after this paint (prepareToShow, as the level
    // starts), so that the window's first picture does not wait for it.
    const bool blank = onX11_ && !surface_.drawnInto();
    Presenter* direct = blank ? nullptr : presenter();
    if (blank) {
        // Nothing drawn yet: the window's own black is the picture.
    } else if (direct != nullptr && direct->showsChildren()) {
        // Hidden under the playfield's own surface.
    } else if (direct != nullptr) {
        // Qt shows its own copy of this area first; the canvas goes over it right after.
        std::vector<QRect> rects(event->region().begin(), event->region().end());
        QMetaObject::invokeMethod(
            this,
            [this, rects] {
                if (Presenter* p = presenter())
                    p->presentOverQt(uncovered(rects));
            },
            Qt::QueuedConnection);
    } else {
        QPainter p(this);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        // Pixel art, enlarged without smoothing: every canvas pixel a sharp block.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // Beyond the canvas lies only what no screen can show: nothing is drawn there.
        const QImage& canvas = surface_.image();
        for (const QRect& r : event->region()) {
            const QRect inside = r.intersected(canvas.rect());
            if (!inside.isEmpty())
                p.drawImage(inside, canvas, inside);
        }
    }
    firstPictureShown();
    // What the window shows of the view lies under the playfield's own surface: once it has
    // shown at all, nothing in it needs repainting.
    if (direct != nullptr && direct->showsChildren())
        setUpdatesEnabled(false);
}

}  // namespace shmup
