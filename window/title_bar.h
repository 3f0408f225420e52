#pragma once
// The window's own title bar, for a compositor that draws no frame around its windows and
// leaves it to them (GNOME's mutter, weston): the window's title, and buttons to minimise,
// maximise or restore and close it. Dragging the bar moves the window, a double click on it
// maximises or restores it, and the window's edges resize it, each asked of the compositor
// through Qt's window calls. Qt's own frame would do the same, but Qt 6.4 offers it only
// with its OpenGL buffer support, which loads EGL and the whole Mesa driver.

#include <QWidget>
#include <functional>

class QAbstractButton;
class QLabel;

namespace shmup {

class TitleBar : public QWidget {
public:
    // The bar of `window`, which places it along its top.
    explicit TitleBar(QWidget& window);
    ~TitleBar() override;

    // Its height in logical pixels, whatever the screen's scale.
    static constexpr int kHeight = 30;

    // Called when the bar's look changes other than by the pointer or a new size (the title,
    // the maximise button's picture): where nothing repaints it by itself.
    std::function<void()> onLookChanged;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void toggleMaximised();
    void windowChanged();
    bool resizeAtEdge(QEvent* event);

    QWidget& window_;
    QLabel* title_;
    QAbstractButton* maximise_;
    bool edgeCursor_ = false;
};

}  // namespace shmup
