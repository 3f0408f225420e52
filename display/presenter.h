#pragma once
// A way for the playfield to reach the screen without Qt's repaint: the changed rectangles of
// the canvas go straight to the display server.

#include <QRect>
#include <functional>
#include <vector>

class QWidget;

namespace shmup {

class Presenter {
public:
    virtual ~Presenter() = default;

    // Shows the canvas's rectangles (the view's logical pixels).
    virtual void present(const std::vector<QRect>& rects) = 0;
    // The same, over what Qt has just put on the window there (its copy of a repainted area):
    // the canvas must land after it, not before.
    virtual void presentOverQt(const std::vector<QRect>& rects) { present(rects); }
    // Returns once the server has done everything asked so far.
    virtual void finish() = 0;
    // The view's size or scale changed.
    virtual void refit() = 0;
    // Whether the view can be shown this way at its present size and scale.
    virtual bool ready() const = 0;
    // Whether the view's children are shown over the picture by the presenter too, so that
    // what the window itself shows of the view's area is never seen and need not be painted;
    // otherwise the picture is put around the children onto the window.
    virtual bool showsChildren() const = 0;
    // Where it does: shows these children of the view over the picture from now on, stacked
    // in this order, and on top `busyBox` (which may be null), one of their children, redrawn
    // alone by redrawBusyBox().
    virtual void showChildren(const std::vector<QWidget*>& /*children*/, QWidget* /*busyBox*/) {}
    // The busy box's look has changed.
    virtual void redrawBusyBox() {}
    // Where the presenter shows no children: draws the inside of the busy box (a widget over
    // the view, its frame left as Qt painted it) onto the window itself, now, and says
    // whether it did; where it did not, Qt is to repaint it.
    virtual bool drawBusyBox(QWidget& /*box*/) { return false; }
    // Whether the presenter's picture is the window's own, which Qt then never paints.
    virtual bool isWindowPicture() const { return false; }
    // Where it is: shows the window's own title bar (a child of the window, above the view)
    // over the rows of the picture it covers, from now on.
    virtual void showTitleBar(QWidget& /*bar*/) {}
    // Shows the title bar again after a change that no repaint of the bar's shows; false
    // where the presenter does not show it, and Qt paints it.
    virtual bool redrawTitleBar() { return false; }
    // Whether nothing of the view can be seen (the window minimised, unmapped or covered
    // whole): what is presented meanwhile would never show, so nothing need be.
    virtual bool hidden() const { return false; }

    // Told when the view can be seen again after it was hidden: it is to be shown whole.
    std::function<void()> onSeenAgain;
};

}  // namespace shmup
