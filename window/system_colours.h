#pragma once
// The system colours the windows are drawn in, fixed here so that the panel looks the same
// on every desktop theme.

#include <QColor>

namespace shmup {

inline const QColor kWindowFrameColour{0, 0, 0};
inline const QColor kWindowTextColour{0, 0, 0};
inline const QColor kHighlightTextColour{255, 255, 255};
inline const QColor kYellow{255, 255, 0};

}  // namespace shmup
