// The drawing area: the canvas shown enlarged, only what changed, through X11, Wayland or Qt.

#include "playfield_view.h"

#include <QGuiApplication>
#include <QHideEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "wayland_presenter.h"
#include "x11_presenter.h"

namespace shmup {

namespace {

// An 8K screen: no canvas needs to be smaller than what such a screen shows.
constexpr QSize kLargestScreen(7680, 4320);

}  // namespace

PlayfieldView::PlayfieldView(CanvasSurface& surface, QWidget* parent)
    : QWidget(parent), surface_(surface), onX11_(X11Presenter::onX11()) {
    setObjectName(QStringLiteral("Form1DrawingArea"));
    // Every pixel comes from the canvas: nothing to clear first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    surface_.onDirty = [this] { scheduleFlush(); };
}

PlayfieldView::~PlayfieldView() = default;

QSize PlayfieldView::maxCanvasSize() {
    QSize largest = kLargestScreen;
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
        if (onX11_) {
            presenter_ = X11Presenter::create(*this, surface_);
        } else if (auto wayland = WaylandPresenter::create(*this, surface_, holdsWindow_)) {
            showChildrenOn(*wayland);
            presenter_ = std::move(wayland);
        }
    }
    return presenter_ && presenter_->ready() ? presenter_.get() : nullptr;
}

void PlayfieldView::showEvent(QShowEvent*) {
    if (presenterTried_ || holdsWindow_ || !WaylandPresenter::mayTakeWindow() ||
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
    titleBarOverlay_ = nullptr;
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
        auto* wayland = dynamic_cast<WaylandPresenter*>(presenter());
        if (wayland != nullptr && wayland->isWindowPicture())
            firstPictureShown();
        else
            paintThroughQt();
    }
    return QWidget::eventFilter(watched, event);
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

void PlayfieldView::showChildrenOn(WaylandPresenter& wayland) {
    // Stacked as the window stacks them: the later child on top.
    for (QObject* child : children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget != nullptr && std::find(covers_.begin(), covers_.end(), widget) != covers_.end())
            wayland.showOnTop(*widget);
    }
    if (busyBox_ != nullptr) {
        // Its text area again, on top, drawn alone whenever the box asks for a repaint.
        WidgetOverlay& text = wayland.showOnTop(*busyBox_->viewport());
        connect(busyBox_, &QPlainTextEdit::updateRequest, &text, [&text] { text.redrawSoon(); });
    }
    if (titleBar_ != nullptr && wayland.isWindowPicture())
        titleBarOverlay_ = &wayland.showOnTitleBar(*titleBar_);
}

void PlayfieldView::redrawTitleBar() {
    if (titleBarOverlay_ != nullptr && presenter_)
        titleBarOverlay_->redrawSoon();
    else if (titleBar_ != nullptr)
        titleBar_->update();
}

void PlayfieldView::scheduleFlush() {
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

void PlayfieldView::flush(bool now) {
    flushPending_ = false;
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

void PlayfieldView::flushNow() {
    flush(true);
}

void PlayfieldView::fitCanvas() {
    surface_.resize(size().boundedTo(maxCanvasSize()));
    refitPresenter();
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
    Presenter* direct = presenter();
    if (onX11_ && !surface_.drawnInto()) {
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
                    p->present(uncovered(rects));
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
