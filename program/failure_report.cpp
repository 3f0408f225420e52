// Telling the user why the program stops.

#include "failure_report.h"

#include <QMessageBox>
#include <QStringList>
#include <cstdio>

#include "printable.h"
#include "screen_wait.h"

namespace shmup {

void reportFailure(const QString& given) {
    // Each line of the message made printable; the lines themselves are the message's own.
    QStringList lines = given.split(QLatin1Char('\n'));
    for (QString& line : lines) line = QString::fromStdString(printable(line.toStdString()));
    const QString message = lines.join(QLatin1Char('\n'));
    std::fprintf(stderr, "shmup-demo: %s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    // With no screen, the box would never show and never be closed.
    if (!hasScreen())
        return;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("shmup-demo"), message, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);  // file names may hold anything, markup included
    box.exec();
}

QString textOfBytes(const std::string& bytes) {
    return QString::fromStdString(printable(bytes));
}

}  // namespace shmup
