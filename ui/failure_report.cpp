// Telling the user why the program stops.

#include "failure_report.h"

#include <QMessageBox>
#include <cstdio>

namespace shmup {

void reportFailure(const QString& message) {
    std::fprintf(stderr, "shmup-demo: %s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    QMessageBox box(QMessageBox::Critical, QStringLiteral("shmup-demo"), message, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);  // file names may hold anything, markup included
    box.exec();
}

}  // namespace shmup
