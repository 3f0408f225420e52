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
#include <algorithm>
#include <chrono>
#include <thread>

#include "key_mapping.h"
#include "playfield_view.h"
#include "sprite_book.h"
#include "status_panel.h"
#include "system_colours.h"
#include "tick_probe.h"
#include "title_bar.h"
#include "twips.h"
#include "wayland_presenter.h"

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

Form1::Form1(Run& run, CanvasSurface& surface)
    : run_(run),
      surface_(surface),
      view_(new PlayfieldView(surface_, this)),
      picStatus_(nullptr),
      lblBlank_(new QLabel(QStringLiteral(" "), view_)),
      Timer1_(withTickProbe([this] { Timer1_Timer(); })) {
    run_.setWindow(*this);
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
    if (WaylandPresenter::windowDrawsOwnFrame()) {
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
    // The game centres the panel when it starts a level, a moment after the window first shows.
    // Until then the panel keeps to the drawing area's centre, so that the first picture already
    // has it where the game puts it, rather than jumping there. Afterwards a new size reaches
    // the rules at the next tick.
    view_->onResized = [this] {
        if (activated_)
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

    // Un-maximised, the window keeps a size the game can be played in.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize available = screen->availableGeometry().size();
        setMinimumSize(kMinimumSize.boundedTo(available));
        resize((available * 3 / 4).expandedTo(minimumSize()));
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
    if (event->type() == QEvent::Move && activated_)
        run_.resize(liveSizes());
    return handled;
}

// The first level starts when the window is first on the screen or first activated, whichever
// comes first: a kiosk with no window manager, or a compositor with no seat, never activates it.
void Form1::Form_Activate() {
    if (activated_ || failed_)
        return;
    activated_ = true;
    view_->prepareToShow();
    run_.start(liveSizes());
}

WindowSizes Form1::liveSizes() const {
    return {toTwips(frameGeometry().width()), toTwips(frameGeometry().height()),
            toTwips(view_->width()), toTwips(view_->height())};
}

void Form1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (activated_)
        run_.resize(liveSizes());
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    // Key presses reach the window before the focused control: seen here once each, on their
    // way in. The game's own keys go no further, so that space never presses a button.
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched == windowHandle()) {
        const std::int16_t code = gameKeyCode(static_cast<QKeyEvent*>(event)->key());
        if (type == QEvent::KeyPress)
            run_.pressKey(code);
        return code != 0;
    }
    return false;
}

void Form1::Timer1_Timer() {
    try {
        run_.step();
    } catch (const std::exception& e) {
        fail(e.what());
    }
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
    const double CW = run_.started() ? run_.sizes().CW : liveSizes().CW;
    picStatus_->move(pixelOf(CW / 2 - kPanelWidth / 2), 0);
}

void Form1::destructionPause() {
    view_->flushNow();
    // The event thread stops here on purpose: nothing else happens between the pictures.
    std::this_thread::sleep_for(kDestructionPause);
}

}  // namespace shmup
