#pragma once

#include <QRect>
#include <QString>

class QApplication;
class QMdiSubWindow;
class QWidget;

namespace lv::ui {

// Windows open inside the screen and wide enough for their caption: a
// window of the original's fixed size, or one that remembers a larger
// screen, must not open with its buttons out of reach or "Выбор э…" for a
// title.

// The caption as its title bar shows it: a top-level window's ends with the
// program's name.
QString shownCaption(const QWidget* window);

// The width the title bar needs to show `window`'s caption whole: the text
// in the title font, the icon and the buttons.
int captionWidth(const QWidget* window);

// `frame` moved, and shrunk where it is larger, so that it lies inside `area`.
QRect fitInto(const QRect& frame, const QRect& area);

// A top-level window widened to its caption and placed inside the available
// geometry of its screen.
void fitToScreen(QWidget* window);

// An MDI child sized to its contents (at least its caption, at most the
// area's visible part) and placed inside that part.
void fitSubWindow(QMdiSubWindow* sub);

// From now on every top-level window of the program is fitted to its screen
// when it is first shown.
void fitEveryWindowToScreen(QApplication& app);

} // namespace lv::ui
