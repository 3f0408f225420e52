#pragma once
// What the rules draw with. Coordinates are twips from the top-left of the drawing area;
// anything outside it is clipped. What is drawn stays until drawn over.

#include "colour.h"
#include "sprites.h"

namespace shmup {

class DrawingSurface {
public:
    virtual ~DrawingSurface() = default;
    // The whole drawing area becomes background.
    virtual void ClearSurface() = 0;
    // A solid line two pixels wide.
    virtual void DrawLine(float x1, float y1, float x2, float y2, Colour colour) = 0;
    // A circle outlined in the colour and filled blue; stars are so small this is a dot.
    virtual void DrawCircle(float x, float y, int radius, Colour colour) = 0;
    // An opaque copy of the picture at its natural size, top-left corner at (x, y).
    virtual void PaintSprite(Sprite picture, float x, float y) = 0;
    // Moves the erase patch's corner to (x, y) and fills it with background.
    virtual void ErasePatch(float x, float y) = 0;
    // Moves the erase patch's corner without filling it. Until its first fill the patch
    // shows, in the window-frame colour, wherever its corner is.
    virtual void MovePatch(float x, float y) = 0;
};

}  // namespace shmup
