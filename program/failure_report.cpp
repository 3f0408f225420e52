// Telling the user why the program stops.

#include "failure_report.h"

#include <QMessageBox>
#include <cstdio>

#include "item_reader.h"
#include "screen_wait.h"

namespace shmup {

void reportFailure(const QString& message) {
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
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        if (const std::size_t n = utf8CharacterAt(bytes, i); n > 0) {
            text.append(bytes, i, n);
            i += n;
            continue;
        }
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(bytes[i++]));
        text += escaped;
    }
    return QString::fromStdString(text);
}

}  // namespace shmup
