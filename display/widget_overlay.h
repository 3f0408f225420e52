#pragma once
// A widget over the playfield, shown on Wayland from a small surface of its own above the
// playfield's. Qt 6.4 copies the whole window into a fresh buffer at each repaint while the
// compositor still reads the last one, and keeps a buffer the size of the window for what
// it paints. So on Wayland the playfield's buffers make the window's picture (or lie over
// it), the widgets over the playfield (the status panel, the erase patch's label) are drawn
// here, and Qt never paints the window for them.

#include <QObject>
#include <QPoint>
#include <QRect>
#include <functional>
#include <memory>
#include <vector>

#include "wayland_shm.h"

class QWidget;

namespace shmup {

class WidgetOverlay : public QObject {
public:
    // The widget, a child of the view, on a surface over `under`, whose top-left corner is
    // that of `base` (the view, or the window it lies in), on top of the ones made before. A
    // new place is taken up when `under` is next committed, which `commitUnder` does at once.
    WidgetOverlay(WaylandConnection& wayland, wl_surface* under, QWidget& view, QWidget& base,
                  QWidget& widget, std::function<void()> commitUnder);
    ~WidgetOverlay() override;

    // The screen's scale changed.
    void refit();
    // Draws the widget again once the handler running now has finished.
    void redrawSoon();
    // Whether nothing of the playfield shows now: the widget is not drawn meanwhile, and is
    // to be drawn again (redrawSoon) when it shows.
    std::function<bool()> unseen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void draw();
    ShmBuffer* freeBuffer(QSize size);
    void place();
    void watch(QWidget& w, bool on);

    WaylandConnection& wayland_;
    QWidget& view_;
    QWidget& base_;
    QWidget& widget_;
    std::function<void()> commitUnder_;
    WaylandConnection::Child own_;
    std::vector<std::unique_ptr<ShmBuffer>> buffers_;
    int scale_ = 1;
    QRect shown_;  // in the widget's own pixels
    QPoint position_{-1, -1};
    bool pending_ = false;
};

}  // namespace shmup
