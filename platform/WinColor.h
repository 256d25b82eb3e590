#pragma once

#include <QColor>

namespace lv::ui {

// Colours as the database keeps them (a reminder's text colour): the value the
// older programs stored, 0x00BBGGRR, red in the lowest byte. A value whose
// highest byte is 0xFF names a colour of the desktop's scheme by its index
// (8 the window text); it becomes the application palette's colour of that
// role. Anything else that is no colour (the "none" and "default" marks)
// reads as the window text colour.
QColor colorFromWin(int value);
// The stored value of a colour (always an RGB value, never a scheme index).
int colorToWin(const QColor& color);

} // namespace lv::ui
