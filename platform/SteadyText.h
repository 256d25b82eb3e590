#pragma once

#include <QLineEdit>

class QLabel;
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

// A line for codes typed or scanned one after another (a till's search
// line), its frame kept as keepFrameDrawn() keeps it. A code of digits that
// fits the line, shown whole and selected (as the line stands after every
// scan, so that the next code replaces it), is painted to the pixels the edit
// paints it to, without the edit's clipping of its text to the outline of
// the selection and to what lies outside it, which is most of the cost of
// painting it. Anything else, and a part of the line repainted alone (the
// cursor blinking), is the edit's own painting.
class CodeLine : public QLineEdit {
public:
    explicit CodeLine(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    bool paintSelectedCode(const QPaintEvent* e);
    // The edit's own painting last showed a text that may be wider than the
    // line: the edit may have scrolled it, which only its own painting undoes.
    bool m_mayBeScrolled = false;
};

} // namespace lv::ui
