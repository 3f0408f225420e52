// shmup-demo: a self-playing shoot'em up.

#include <QApplication>

#include "form1.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("shmup-demo"));
    QGuiApplication::setDesktopFileName(QStringLiteral("shmup-demo"));
    return shmup::runProgram();
}
