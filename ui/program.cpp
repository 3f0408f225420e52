#include "program.h"

#include <QApplication>
#include <QDir>

#include "failure_report.h"
#include "modplug.h"
#include "status_panel.h"

namespace shmup {

namespace {

// File names are handed on in the system's 8-bit encoding.
std::string ansi(const QString& s) {
    return s.toLocal8Bit().toStdString();
}

}  // namespace

Program::Program(const QString& folder)
    : folder_(folder),
      sound_(ansi(folder_ + QStringLiteral("/fire.wav"))),
      script_(ansi(folder_ + QStringLiteral("/demo.dat"))),
      form_(random_, sound_),
      echo_(*form_.picStatus().txtCommandKeywords),
      player_(
          script_, random_, [this](std::int16_t key) { form_.game().Form_KeyDown(key); }, echo_) {
    form_.game().setScriptStep(&player_);
    form_.onExit = [this] { release(); };
}

Program::~Program() {
    release();
}

void Program::Form_Load() {
    // The program's own files are always opened by their full names; the working folder
    // is set for anything else that looks for them there.
    QDir::setCurrent(folder_);
    const std::string moduleName = ansi(folder_ + QStringLiteral("/Moonlite.mod"));
    MusicHandle = ModPlug_CreateEx("loop|true");
    // Asking for Form2's handle creates it, hidden.
    ModPlug_SetWindow(MusicHandle, static_cast<std::uintptr_t>(form_.form2().winId()));
    ModPlug_Load(MusicHandle, moduleName);
    ModPlug_Play(MusicHandle);
    script_.open();
}

void Program::release() {
    script_.close();
    if (MusicHandle == 0)
        return;
    ModPlug_Stop(MusicHandle);
    ModPlug_Destroy(MusicHandle);
    MusicHandle = 0;
}

int runProgram() {
    Program program(QCoreApplication::applicationDirPath());
    try {
        program.Form_Load();
    } catch (const ScriptFileError& e) {
        program.release();
        reportFailure(
            QStringLiteral("The demo cannot start: %1").arg(QString::fromLocal8Bit(e.what())));
        return 1;
    }
    // However the event loop is ended, the music is released before the program goes.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &program.form(),
                     [&program] { program.release(); });
    program.form().showMaximized();
    const int status = QApplication::exec();
    return program.form().failed() ? 1 : status;
}

}  // namespace shmup
