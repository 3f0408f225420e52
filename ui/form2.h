#pragma once
// Form2: an empty window that is created but never shown. The music player is given its
// window handle.

#include <QWidget>

namespace shmup {

class Form2 : public QWidget {
public:
    Form2() {
        setObjectName(QStringLiteral("Form2"));
        setWindowTitle(QStringLiteral("Form2"));
    }
};

}  // namespace shmup
