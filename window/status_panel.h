#pragma once
// picStatus: the panel at the top of the playfield with the explanation, the echo of the
// script's commands and the EXIT button.

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "echo_box.h"

namespace shmup {

// The panel's size in twips.
inline constexpr double kPanelWidth = 9495;
inline constexpr double kPanelHeight = 1125;

// The panel's font. Liberation Sans Narrow Bold at 11 pixels (8.25 points at 96 dots per
// inch) sets the explanation in five lines of 13 pixels on the label's 493-pixel width,
// which is what the label was laid out for; the wider faces need six lines, and the sixth
// would be cut off at the bottom of the panel.
QFont panelFont();

class StatusPanel : public QFrame {
public:
    explicit StatusPanel(QWidget* parent);

    QLabel* lblCommandKeywords;
    EchoBox* txtCommandKeywords;
    QLabel* lblText;
    QPushButton* cmdExit;
};

// The explanation shown in lblText.
QString explanationText();

}  // namespace shmup
