// picStatus and its controls, laid out in twips.

#include "status_panel.h"

#include <QPalette>

#include "system_colours.h"
#include "twips.h"

namespace shmup {

namespace {

void setColours(QWidget* w, QPalette::ColorRole background, const QColor& backgroundColour,
                QPalette::ColorRole text, const QColor& textColour) {
    QPalette p = w->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, background, backgroundColour);
        p.setColor(group, text, textColour);
    }
    w->setPalette(p);
}

}  // namespace

QFont panelFont() {
    QFont font(QStringLiteral("Liberation Sans Narrow"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    font.setBold(true);
    return font;
}

QString explanationText() {
    return QStringLiteral(
        "These keywords are retrieved from the text file \"DEMO.DAT\" (you can change it if you "
        "like) and the program generates the same events it would if you were using the keyboard "
        "to play the game.The delay between the commands is random and that's what makes the "
        "ship's behaviour totaly randomized even though the same consequence of keywords is used "
        "over and over again.Don't be surprised if the little sucker actually clears the level "
        "before the alien scum get to him :-)");
}

StatusPanel::StatusPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("picStatus"));
    setGeometry(pixelRect(225, 90, kPanelWidth, kPanelHeight));
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    setColours(this, QPalette::Window, kWindowFrameColour, QPalette::WindowText, kWindowTextColour);
    // The panel holds the focus when the program starts; the buttons and the box get it only
    // when the user tabs or clicks to them.
    setFocusPolicy(Qt::StrongFocus);
    setFont(panelFont());

    lblCommandKeywords = new QLabel(QStringLiteral("Command Keywords"), this);
    lblCommandKeywords->setObjectName(QStringLiteral("lblCommandKeywords"));
    lblCommandKeywords->setGeometry(pixelRect(0, 0, 1695, 495));
    lblCommandKeywords->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblCommandKeywords->setWordWrap(true);
    lblCommandKeywords->setAutoFillBackground(false);
    setColours(lblCommandKeywords, QPalette::Window, kWindowFrameColour, QPalette::WindowText,
               kHighlightTextColour);

    lblText = new QLabel(explanationText(), this);
    lblText->setObjectName(QStringLiteral("lblText"));
    lblText->setTextFormat(Qt::PlainText);
    lblText->setWordWrap(true);
    lblText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblText->setAutoFillBackground(true);
    setColours(lblText, QPalette::Window, kWindowFrameColour, QPalette::WindowText, kYellow);
    // Its width is fixed; it grows downwards to fit its text.
    const QRect textRect = pixelRect(1800, 0, 7392, 972);
    lblText->setGeometry(textRect.x(), textRect.y(), textRect.width(),
                         lblText->heightForWidth(textRect.width()));

    cmdExit = new QPushButton(QStringLiteral("EXIT"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    cmdExit->setGeometry(pixelRect(8160, 840, 735, 255));
    // Enter presses it when it has the focus, as a button in a dialog would.
    cmdExit->setAutoDefault(true);
    cmdExit->setFocusPolicy(Qt::StrongFocus);

    // Made last, so it lies over the lower half of its label, as it was laid out, and comes
    // after EXIT in the focus chain.
    txtCommandKeywords = new EchoBox(this);
    txtCommandKeywords->setObjectName(QStringLiteral("txtCommandKeywords"));
    txtCommandKeywords->setGeometry(pixelRect(0, 240, 1575, 975));
    // Locked: it takes no typing and has no selection, but the focus comes to it as to any
    // box the user tabs or clicks to.
    txtCommandKeywords->setFocusPolicy(Qt::StrongFocus);
    setColours(txtCommandKeywords, QPalette::Base, kYellow, QPalette::Text, kWindowTextColour);
}

}  // namespace shmup
