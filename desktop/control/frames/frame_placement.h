// The saved placement of an instrument function's window: the rectangle and show state the
// controller keeps in the settings file, applied when its window is made and taken when the
// window goes.
#pragma once

#include <vector>

class CInstrumentControllerBase;
class QWidget;

// Answers whether a saved place was applied (none is saved before the window first closes).
bool RestoreFramePlacement(const CInstrumentControllerBase& controller, QWidget* window);
void KeepFramePlacement(CInstrumentControllerBase& controller, const QWidget* window);
// Keeps a window inside the main window's area it lies in: no larger than the area and moved
// back into it, so its title bar and buttons stay in reach (minimised and maximised windows are
// left alone). Nothing happens for a window of its own on the desktop.
void KeepFrameInsideArea(QWidget* window);
// Moves a window that covers another shown window of its area to the first place, from the top
// left, where it covers none and lies inside the area: beside or below the others. Where there is
// no such place, the first place inside the area that covers none of `own` (the windows that
// belong with it) is taken; where there is none either the window stays where it is.
void PlaceClearOfOtherFrames(QWidget* window, const std::vector<QWidget*>& own = {});
