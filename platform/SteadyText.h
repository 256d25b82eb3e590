#pragma once

class QLabel;
class QLineEdit;
class QWidget;

namespace lv::ui {

// Texts that change all the time (a till shows a new found item and a new
// total after every scan) without costing the window a layout pass or the
// style's drawing of the same frame again and again.

enum class LabelWidth {
    Free,  // as wide as the layout gives; a longer text is cut at the edge
    Grows, // as wide as the widest text shown so far, and a little more
};

// A place in a layout for `label`, which becomes its child: one line of the
// label's font high whatever its text (nothing moves when the text appears
// or goes), and a new text lays the window out again only when the place
// must grow for it. The label fills its background with its palette's window
// colour. Add the place to the layout instead of the label.
QWidget* labelPlace(QLabel* label, LabelWidth width, QWidget* parent);

// The edit's frame is drawn once per size and state and kept, instead of by
// the style at every repaint of the edit (the style draws it with rounded,
// smoothed lines: the greater part of painting a short line of text). The
// edit paints its corners in its palette's window colour, for an edit on a
// plain window background: the window is not painted under it again.
void keepFrameDrawn(QLineEdit* edit);

} // namespace lv::ui
