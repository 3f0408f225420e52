#include "form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QIcon>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPixmap>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <thread>

#include "key_mapping.h"
#include "playfield_view.h"
#include "sprite_book.h"
#include "status_panel.h"
#include "system_colours.h"
#include "twips.h"

namespace shmup {

namespace {

const QString kCaption = QStringLiteral("the demo of a simple shoot'em up game");

// How long each picture of the ship's destruction stays on the screen.
constexpr auto kDestructionPause = std::chrono::milliseconds(100);

// File names are handed on in the system's 8-bit encoding.
std::string ansi(const QString& s) {
    return s.toLocal8Bit().toStdString();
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

Form1::Form1(QString programFolder)
    : programFolder_(std::move(programFolder)),
      output_(mixer_),
      surface_(loadSpritePictures(), QSize(640, 480)),
      view_(new PlayfieldView(surface_, this)),
      picStatus_(nullptr),
      lblBlank_(new QLabel(QStringLiteral(" "), view_)),
      sound_(mixer_, ansi(programFolder_ + QStringLiteral("/fire.wav"))),
      Timer1_([this] { Timer1_Timer(); }),
      game_(surface_, *this, random_, sound_),
      script_(ansi(programFolder_ + QStringLiteral("/demo.dat"))) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kCaption);
    // The installed icon, where the desktop's icon theme finds it. Looking it up reads the
    // theme's files, so it waits until the first picture is on the screen.
    view_->onFirstPaint = [this] {
        QMetaObject::invokeMethod(
            this, [this] { setWindowIcon(QIcon::fromTheme(QStringLiteral("shmup-demo"))); },
            Qt::QueuedConnection);
    };
    setCentralWidget(view_);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);

    // The hidden holders of the pictures, where they were laid out.
    sprINVADER5_ = pictureHolder(view_, "sprINVADER5", surface_.picture(Sprite::INVADER),
                                 pixelPoint(7200, 480));
    sprINVADER5_->setFrameShape(QFrame::Box);
    sprINVADER5_->setLineWidth(1);
    sprINVADER5_->resize(pixelSize(InvW, InvH));
    sprSHIP_ =
        pictureHolder(view_, "sprSHIP", surface_.picture(Sprite::SHIP), pixelPoint(3600, 5760));
    int left = 0;
    for (int i = 1; i <= 6; ++i) {
        const QImage& picture = surface_.picture(imgKABOOM(i));
        const std::string name = "imgKABOOM" + std::to_string(i);
        imgKABOOM_[static_cast<std::size_t>(i - 1)] =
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
    view_->setCoveredBy(picStatus_);
    // The game centres the panel when it starts a level, a moment after the window first shows.
    // Until then the panel keeps to the drawing area's centre, so that the first picture already
    // has it where the game puts it, rather than jumping there.
    view_->onResized = [this] {
        if (!activated_)
            centrePanel();
    };
    connect(picStatus_->cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });

    // The tab order: sprINVADER5, lblBlank, picStatus, lblText, cmdExit, lblCommandKeywords,
    // txtCommandKeywords. The panel's children follow the panel as they were made; only the
    // panel, EXIT and the text box can take the focus.
    QWidget::setTabOrder(sprINVADER5_, lblBlank_);
    QWidget::setTabOrder(picStatus_->lblText, picStatus_->cmdExit);
    QWidget::setTabOrder(picStatus_->cmdExit, picStatus_->lblCommandKeywords);
    QWidget::setTabOrder(picStatus_->lblCommandKeywords, picStatus_->txtCommandKeywords);
    picStatus_->setFocus();

    echo_ = std::make_unique<CommandEcho>(*picStatus_->txtCommandKeywords);
    player_ = std::make_unique<ScriptPlayer>(game_, script_, *echo_);
    game_.setScriptStep(player_.get());
}

Form1::~Form1() {
    if (keyPreview_)
        qApp->removeEventFilter(this);
}

void Form1::Form_Load() {
    // The program's own files are always opened by their full names; the working folder
    // is set for anything else that looks for them there.
    QDir::setCurrent(programFolder_);
    music_ = std::make_unique<audio::Music>(mixer_,
                                            ansi(programFolder_ + QStringLiteral("/Moonlite.mod")));
    script_.open();
}

void Form1::stopMusic() {
    music_.reset();
}

void Form1::cmdExit_Click() {
    script_.close();
    // Closing this window below runs the routine again; the music is gone by then, so it is
    // stopped and released once.
    stopMusic();
    sound_.release();
    close();
}

void Form1::Form_QueryUnload(std::int16_t& /*Cancel*/, std::int16_t& /*UnloadMode*/) {
    cmdExit_Click();
}

void Form1::closeEvent(QCloseEvent* event) {
    std::int16_t Cancel = 0;
    std::int16_t UnloadMode = 0;
    Form_QueryUnload(Cancel, UnloadMode);
    // Nothing is finished first: a shot or an explosion simply ends with the window.
    Timer1_.stop();
    event->accept();
}

bool Form1::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::WindowActivate && !activated_ && !failed_) {
        activated_ = true;
        game_.Form_Activate();
    }
    return handled;
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    // Key presses reach the window before the focused control: seen here once each, on
    // their way in, and passed on untouched.
    if (event->type() == QEvent::KeyPress && watched == windowHandle()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        std::int16_t KeyCode = windowsKeyCode(key->key(), key->modifiers());
        std::int16_t Shift = windowsShiftState(key->modifiers());
        game_.Form_KeyDown(KeyCode, Shift);
    }
    return false;
}

void Form1::Timer1_Timer() {
    try {
        game_.Timer1_Timer();
    } catch (const std::exception& e) {
        fail(QString::fromLocal8Bit(e.what()));
    }
}

void Form1::fail(const QString& message) {
    failed_ = true;
    Timer1_.stop();
    script_.close();
    stopMusic();
    // Reported once the tick has unwound, not from inside it.
    QMetaObject::invokeMethod(
        this,
        [message] {
            reportFailure(QStringLiteral("The demo has stopped: %1").arg(message));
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

void Form1::centrePanel() {
    picStatus_->move(pixelOf(CW() / 2 - kPanelWidth / 2), 0);
}

void Form1::destructionPause() {
    view_->flushNow();
    // The event thread stops here on purpose: nothing else happens between the pictures.
    std::this_thread::sleep_for(kDestructionPause);
}

double Form1::W() const {
    return toTwips(frameGeometry().width());
}

double Form1::H() const {
    return toTwips(frameGeometry().height());
}

double Form1::CW() const {
    return toTwips(view_->width());
}

double Form1::CH() const {
    return toTwips(view_->height());
}

void reportFailure(const QString& message) {
    std::fprintf(stderr, "shmup-demo: %s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    QMessageBox box(QMessageBox::Critical, QStringLiteral("shmup-demo"), message, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);  // file names may hold anything, markup included
    box.exec();
}

int runProgram() {
    Form1 form(QCoreApplication::applicationDirPath());
    try {
        form.Form_Load();
    } catch (const ScriptFileError& e) {
        form.stopMusic();
        reportFailure(
            QStringLiteral("The demo cannot start: %1").arg(QString::fromLocal8Bit(e.what())));
        return 1;
    }
    // However the event loop is ended, the music is released before the program goes.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &form, [&form] { form.stopMusic(); });
    form.showMaximized();
    const int status = QApplication::exec();
    return form.failed() ? 1 : status;
}

}  // namespace shmup
