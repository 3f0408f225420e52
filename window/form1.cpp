// Form1: the game's window, its controls, what it does for the rules and its event handlers.

#include "form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <qpa/qplatformwindow.h>
#include <algorithm>
#include <cmath>
#include <chrono>
#include <cmath>
#include <thread>

#include "key_mapping.h"
#include "playfield_view.h"
#include "sprite_book.h"
#include "status_panel.h"
#include "system_colours.h"
#include "tick_probe.h"
#include "title_bar.h"
#include "twips.h"
#include "presenter_choice.h"
#include "window_frame.h"

namespace shmup {

namespace {

const QString kCaption = QStringLiteral("the demo of a simple shoot'em up game");

// The smallest the window is made: the panel with a margin, and room for the formation to
// come down to the ship.
constexpr QSize kMinimumSize(720, 540);

// How long each picture of the ship's destruction stays on the screen.
constexpr auto kDestructionPause = std::chrono::milliseconds(100);

// A picture in the middle of a clear square, as icons are.
QImage squareIcon(const QImage& picture) {
    const int side = std::max(picture.width(), picture.height());
    QImage icon(side, side, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.drawImage((side - picture.width()) / 2, (side - picture.height()) / 2, picture);
    return icon;
}

QLabel* pictureHolder(QWidget* parent, const char* name, const QImage& picture, QPoint at) {
    auto* holder = new QLabel(parent);
    holder->setObjectName(QLatin1String(name));
    holder->setPixmap(QPixmap::fromImage(picture));
    holder->setGeometry(QRect(at, picture.size()));
    holder->hide();
    return holder;
}

}  // namespace

// A replay's own state beside the run's: the picture takes the recording's drawing-area size
// at the first layout and at each recorded resize, before the rules draw at it, as the live
// canvas takes the playfield's.
struct Form1::Replay : RunSink {
    Replay(CanvasSurface& shown, const WindowSizes& first, long long last)
        : picture(shown), start(first), lastTick(last) {}

    void started(const WindowSizes& sizes, std::uint32_t, const std::string&) override {
        take(sizes);
    }
    void resized(long long, const WindowSizes& sizes) override { take(sizes); }
    void take(const WindowSizes& sizes) {
        picture.resize(pixelSize(sizes.CW, sizes.CH).boundedTo(PlayfieldView::maxCanvasSize()));
    }

    CanvasSurface& picture;
    const WindowSizes start;
    const long long lastTick;
    bool ended = false;
    QPointF patchCorner{kPatchStartX, kPatchStartY};
};

Form1::Form1(Run& run, CanvasSurface& surface)
    : run_(run),
      surface_(surface),
      view_(new PlayfieldView(surface_, this)),
      picStatus_(nullptr),
      lblBlank_(new QLabel(QStringLiteral(" "), view_)),
      Timer1_(withTickProbe([this] { Timer1_Timer(); })),
      frame_(std::make_unique<WindowFrame>(*this, [this] {
          QMetaObject::invokeMethod(this, [this] { fitToScreen(); }, Qt::QueuedConnection);
      })) {
    run_.setWindow(*this);
    // Nobody sees the ticks' pictures meanwhile: they may run a few at a wake-up.
    Timer1_.runAheadWhile([this] { return view_->hidden(); });
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kCaption);
    // The invader, as the window's icon: the game's own picture, where looking the installed
    // icon up in the desktop's theme would read the theme's files and keep close to a
    // megabyte for a picture the menus find by themselves (the desktop file names it).
    setWindowIcon(QIcon(QPixmap::fromImage(squareIcon(surface_.picture(Sprite::INVADER)))));
    view_->onFirstPaint = [this] {
        QMetaObject::invokeMethod(
            this, [this] { Form_Activate(); }, Qt::QueuedConnection);
    };
    setCentralWidget(view_);
    // Where nothing else frames the window, it has a title bar of its own along its top.
    if (presenters::windowDrawsOwnFrame()) {
        auto* bar = new TitleBar(*this);
        bar->onLookChanged = [this] { view_->redrawTitleBar(); };
        setMenuWidget(bar);
        view_->setTitleBar(bar);
    }
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);

    // The hidden holders of the pictures, where they were laid out.
    QLabel* sprINVADER5 = pictureHolder(view_, "sprINVADER5", surface_.picture(Sprite::INVADER),
                                        pixelPoint(7200, 480));
    sprINVADER5->setFrameShape(QFrame::Box);
    sprINVADER5->setLineWidth(1);
    sprINVADER5->resize(pixelSize(InvW, InvH));
    pictureHolder(view_, "sprSHIP", surface_.picture(Sprite::SHIP), pixelPoint(3600, 5760));
    int left = 0;
    for (int i = 1; i <= 6; ++i) {
        const QImage& picture = surface_.picture(imgKABOOM(i));
        const std::string name = "imgKABOOM" + std::to_string(i);
        pictureHolder(view_, name.c_str(), picture, QPoint(left, 0));
        left += picture.width();
    }

    // The erase patch shows, in the window-frame colour, until its first fill.
    lblBlank_->setObjectName(QStringLiteral("lblBlank"));
    lblBlank_->setGeometry(pixelRect(kPatchStartX, kPatchStartY, kPatchWidth, kPatchHeight));
    lblBlank_->setAutoFillBackground(true);
    QPalette blank = lblBlank_->palette();
    blank.setColor(QPalette::Window, kWindowFrameColour);
    lblBlank_->setPalette(blank);
    surface_.onPatchMoved = [this](QPointF corner) {
        lblBlank_->move(pixelPoint(corner.x(), corner.y()));
    };
    surface_.onPatchHidden = [this] { lblBlank_->hide(); };

    // Made after the patch, so it lies above it.
    picStatus_ = new StatusPanel(view_);
    view_->setCoveredBy({picStatus_, lblBlank_});
    view_->setBusyBox(picStatus_->txtCommandKeywords);
    picStatus_->txtCommandKeywords->onChanged = [this] { return view_->busyBoxChanged(); };
    // The game centres the panel when it starts a level, a moment after the window first shows.
    // Until then the panel keeps to the drawing area's centre, so that the first picture already
    // has it where the game puts it, rather than jumping there. Afterwards a new size reaches
    // the rules at the next tick.
    view_->onResized = [this] {
        if (replay_) {
            // The picture has moved or changed scale: what lies on it follows.
            centrePanel();
            placePatchLabel(replay_->patchCorner);
        } else if (activated_)
            run_.resize(liveSizes());
        else
            centrePanel();
    };
    connect(picStatus_->cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });

    // The tab order: sprINVADER5, lblBlank, picStatus, lblText, cmdExit, lblCommandKeywords,
    // txtCommandKeywords. The panel's children follow the panel as they were made; only the
    // panel, EXIT and the text box can take the focus.
    QWidget::setTabOrder(sprINVADER5, lblBlank_);
    QWidget::setTabOrder(picStatus_->lblText, picStatus_->cmdExit);
    QWidget::setTabOrder(picStatus_->cmdExit, picStatus_->lblCommandKeywords);
    QWidget::setTabOrder(picStatus_->lblCommandKeywords, picStatus_->txtCommandKeywords);
    picStatus_->setFocus();

    // Un-maximised, the window keeps a size the game can be played in. The frame the window
    // manager adds is known only once the window is on the screen: until then no smallest
    // size is asked for, so that the first maximised picture is not made taller than the
    // screen by a frame nobody counted.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize available = screen->availableGeometry().size();
        resize((available * 3 / 4).expandedTo(kMinimumSize.boundedTo(available)));
    }
}

Form1::~Form1() {
    if (keyPreview_)
        qApp->removeEventFilter(this);
    // The view shows the canvas, which is ours: it goes first.
    delete view_;
}

void Form1::cmdExit_Click() {
    if (onExit)
        onExit();
    // Closing this window runs the routine again (closeEvent), which is why the program's
    // part must bear being run twice.
    close();
}

// Form_QueryUnload: however the window is closed, the exit routine runs and the close goes
// ahead.
void Form1::closeEvent(QCloseEvent* event) {
    cmdExit_Click();
    // Nothing is finished first: a shot or an explosion simply ends with the window.
    Timer1_.stop();
    event->accept();
}

bool Form1::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::WindowActivate)
        Form_Activate();
    // The frame around the window may change without the window's own size.
    if (event->type() == QEvent::Move && activated_ && !replay_)
        run_.resize(liveSizes());
    // The frame, and with it the room the window has, is known once the window manager has
    // placed the window, and changes with the window's state.
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
        event->type() == QEvent::WindowStateChange)
        fitToScreen();
    return handled;
}

// The first level starts when the window is first on the screen or first activated, whichever
// comes first: a kiosk with no window manager, or a compositor with no seat, never activates it.
void Form1::Form_Activate() {
    if (activated_ || failed_)
        return;
    activated_ = true;
    fitToScreen();
    view_->prepareToShow();
    run_.start(replay_ ? replay_->start : liveSizes());
    if (replay_ && replay_->lastTick <= 0)
        endReplay();
}

// The most the window itself can have on the screen it is on: that screen's available area
// less the frame around the window.
QSize Form1::roomOnScreen() const {
    const QWindow* window = windowHandle();
    const QScreen* screen = window ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QMargins frame = frame_->margins();
    const QSize room = screen->availableGeometry().size() -
                       QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    return room.expandedTo(QSize(1, 1));
}

// The smallest size, and an un-maximised window, never more than the screen has room for:
// otherwise the bottom of the drawing area, where the ship stands, would be off the screen.
// A window shrunk so is also put wholly on the screen; one that fits is left where the user
// put it.
void Form1::fitToScreen() {
    QWindow* window = windowHandle();
    if (!window || !window->isExposed())
        return;
    followScreen(window);
    const QSize room = roomOnScreen();
    setMinimumSize(kMinimumSize.boundedTo(room));
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    const QSize fitted = size().boundedTo(room);
    if (fitted == size())
        return;
    // Placed by the window itself, with the frame as the window manager gives it: Qt's own
    // idea of the frame may be the one the window had maximised.
    const QMargins frame = frame_->margins();
    const QRect available = window->screen()->availableGeometry();
    const QRect framed = QRect(geometry().topLeft(), fitted).marginsAdded(frame);
    const QPoint corner(
        std::max(available.left(), std::min(framed.left(), available.right() + 1 - framed.width())),
        std::max(available.top(), std::min(framed.top(), available.bottom() + 1 - framed.height())));
    setGeometry(QRect(corner + QPoint(frame.left(), frame.top()), fitted));
}

// A window moved to another screen, or a screen whose panels or docks change, may leave less
// room than before.
void Form1::followScreen(QWindow* window) {
    if (!screenFollowed_) {
        screenFollowed_ = true;
        connect(window, &QWindow::screenChanged, this, [this] { fitToScreen(); });
    }
    QScreen* screen = window->screen();
    if (screen == followedScreen_)
        return;
    disconnect(availableChanged_);
    followedScreen_ = screen;
    availableChanged_ = connect(screen, &QScreen::availableGeometryChanged, this,
                                [this] { fitToScreen(); });
}

WindowSizes Form1::liveSizes() const {
    return {toTwips(frameGeometry().width()), toTwips(frameGeometry().height()),
            toTwips(view_->width()), toTwips(view_->height())};
}

// Scaled, a window manager may give the window a size that is no whole number of logical
// pixels (maximised at scale 2 on a 1080-pixel screen under a 19-pixel title bar: 1061
// pixels); Qt rounds that to the nearest, which would leave the drawing area's last row, and
// the bottom of the ship standing on it, off the window. The drawing area keeps to the whole
// pixels the window has.
void Form1::keepToWholePixels() {
    const QWindow* window = windowHandle();
    const QPlatformWindow* platform = window ? window->handle() : nullptr;
    if (!platform)
        return;
    // Qt's own scaling only: a compositor that scales (Wayland) measures the platform window
    // in the window's own logical pixels already.
    const qreal ratio = window->devicePixelRatio() / platform->devicePixelRatio();
    const QSize native = platform->geometry().size();
    const int spareRight =
        std::max(0, width() - static_cast<int>(std::floor(native.width() / ratio + 1e-9)));
    const int spareBottom =
        std::max(0, height() - static_cast<int>(std::floor(native.height() / ratio + 1e-9)));
    if (contentsMargins() != QMargins(0, 0, spareRight, spareBottom))
        setContentsMargins(0, 0, spareRight, spareBottom);
}

void Form1::resizeEvent(QResizeEvent* event) {
    keepToWholePixels();
    QMainWindow::resizeEvent(event);
    if (activated_ && !replay_)
        run_.resize(liveSizes());
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    // Key presses reach the window before the focused control: seen here once each, on their
    // way in. The game's own keys go no further, so that space never presses a button.
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched == windowHandle()) {
        const std::int16_t code = gameKeyCode(static_cast<QKeyEvent*>(event)->key());
        // A replay plays the recorded keys only; the others are still kept from the controls.
        if (type == QEvent::KeyPress && !replay_)
            run_.pressKey(code);
        return code != 0;
    }
    return false;
}

void Form1::Timer1_Timer() {
    try {
        view_->drawThenShow([this] { run_.step(); });
    } catch (const std::exception& e) {
        fail(e.what());
        return;
    }
    if (replay_ && run_.ticks() >= replay_->lastTick)
        endReplay();
}

void Form1::playRecording(CanvasSurface& picture, const WindowSizes& sizes, long long lastTick) {
    replay_ = std::make_unique<Replay>(picture, sizes, lastTick);
    replay_->take(sizes);
    run_.attach(*replay_);
    view_->showFitted(picture);
    picture.onPatchMoved = [this](QPointF corner) { placePatchLabel(corner); };
    picture.onPatchHidden = [this] { lblBlank_->hide(); };
    placePatchLabel(replay_->patchCorner);
    centrePanel();
}

bool Form1::replayEnded() const {
    return replay_ && replay_->ended;
}

// The picture stays as the last tick left it, and the timer is not started again.
void Form1::endReplay() {
    replay_->ended = true;
    Timer1_.stop();
    if (onReplayEnded)
        onReplayEnded();
}

// The erase patch's label over the replay's picture, scaled with it.
void Form1::placePatchLabel(QPointF corner) {
    replay_->patchCorner = corner;
    lblBlank_->setGeometry(
        view_->pictureFit().map(pixelRect(corner.x(), corner.y(), kPatchWidth, kPatchHeight)));
}

void Form1::fail(const std::string& message) {
    failed_ = true;
    Timer1_.stop();
    if (onExit)
        onExit();
    // Reported once the tick has unwound, not from inside it.
    QMetaObject::invokeMethod(
        this,
        [this, message] {
            if (onFailure)
                onFailure(message);
            QCoreApplication::exit(1);
        },
        Qt::QueuedConnection);
}

void Form1::startTimer() {
    if (replayEnded())
        return;
    Timer1_.start();
}

void Form1::stopTimer() {
    Timer1_.stop();
}

void Form1::turnOnKeyPreview() {
    if (keyPreview_)
        return;
    keyPreview_ = true;
    qApp->installEventFilter(this);
}

// Until the first level the drawing area's own width; afterwards the one the rules were last
// given, which changes only between ticks.
void Form1::centrePanel() {
    if (replay_) {
        // Over the middle of the picture, wherever the fit puts it; the panel keeps its size.
        const double CW = run_.started() ? run_.sizes().CW : replay_->start.CW;
        const Fit fit = view_->pictureFit();
        const double left = fit.scale * toPixels(CW / 2) - toPixels(kPanelWidth / 2);
        picStatus_->move(fit.shown.left() + static_cast<int>(std::floor(left + 0.5)),
                         fit.shown.top());
        return;
    }
    const double CW = run_.started() ? run_.sizes().CW : liveSizes().CW;
    picStatus_->move(pixelOf(CW / 2 - kPanelWidth / 2), 0);
}

void Form1::destructionPause() {
    view_->flushNow();
    // The event thread stops here on purpose: nothing else happens between the pictures.
    std::this_thread::sleep_for(kDestructionPause);
}

}  // namespace shmup
