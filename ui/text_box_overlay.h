#pragma once
// A text box shown from a small Wayland surface of its own over the window. Qt 6.4 copies
// the whole window into a fresh buffer at each repaint while the compositor still reads the
// last one, so a box whose text changes several times a second (the script's echo) would
// cost a copy of the window each time. The box's text area stops asking the window for
// repaints and is drawn here instead, whenever the box asks; the window's picture under it
// is left as it was.

#include <QObject>
#include <QPoint>
#include <QRect>
#include <memory>
#include <vector>

#include "wayland_shm.h"

class QPlainTextEdit;

namespace shmup {

class TextBoxOverlay : public QObject {
public:
    TextBoxOverlay(WaylandConnection& wayland, QPlainTextEdit& box);
    ~TextBoxOverlay() override;

    // The window's scale, or where the box lies in it, changed.
    void refit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void schedule();
    void draw();
    ShmBuffer* freeBuffer(QSize size);
    void place();

    WaylandConnection& wayland_;
    QPlainTextEdit& box_;
    QWidget& area_;
    WaylandConnection::Child own_;
    std::vector<std::unique_ptr<ShmBuffer>> buffers_;
    int scale_ = 1;
    QRect shown_;  // in the text area's own pixels
    QPoint position_{-1, -1};
    bool pending_ = false;
};

}  // namespace shmup
