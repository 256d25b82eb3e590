#pragma once

class QApplication;

#include <QString>
#include <QStyle>

#include <functional>
#include <utility>

class QBoxLayout;
class QCheckBox;
class QFormLayout;
class QLineEdit;
class QAbstractItemView;
class QObject;
class QPushButton;
class QTableView;
class QToolButton;
class QWidget;

namespace lv::ui {

// Small pieces every window is built from.

// Tag: the number a window or control carries for other windows to address it.
// Every MDI child opened by the dispatchers gets the next value of a running
// counter; pickers write the chosen element's ID into the Tag of their target
// control. Kept as the dynamic property "Tag" (0 when unset).
int tagOf(const QObject* o);
void setTag(QObject* o, int tag);

// The kind a window was opened by: the dispatchers mark every window they
// open with its form kind or its reference-book kind (the same list window
// serves many books, and the help window finds its page by the kind).
inline constexpr const char* kFormKindProperty = "lvFormKind";
inline constexpr const char* kSprKindProperty = "lvSprKind";

// A labelled edit (the caption before it) added to a form; its objectName is `name`.
QLineEdit* addLabeledEdit(QFormLayout* form, const QString& name, const QString& caption);

// "Сохранить" (btnSave, the default button) and "Отменить" (btnCancel) at
// the bottom right of a dialog.
std::pair<QPushButton*, QPushButton*> addSaveCancel(QBoxLayout* layout, QWidget* owner);

// A push button with its objectName.
QPushButton* namedButton(const QString& name, const QString& caption, QWidget* parent);
// A check box with its objectName.
QCheckBox* namedCheckBox(const QString& name, const QString& caption, QWidget* parent);

// A flat tool button with a picture and its hint (and the hint as its text
// when `withText`).
QToolButton* toolButton(const QString& name, const QString& hint, QStyle::StandardPixmap icon, QWidget* parent,
                        bool withText = false);

// The panel "PanelSelect" with the button "Выбрать" (btnSelect) at the
// bottom right of a list window; hidden until a choice is asked for.
QWidget* addSelectPanel(QBoxLayout* layout, QWidget* owner, QPushButton** button);

// From now on Enter on a focused button presses it, in every window as in a
// dialog: a user who tabbed to "Провести" or "Сохранить" presses Enter.
void pressFocusedButtonsWithEnter(QApplication& app);

// A press of Enter (either key), with or without Shift, as a list takes it
// to choose or edit its row.
bool isEnterPress(const QEvent* e);

// Runs `action` on a double-click of a row that was clicked into first (a
// double-click that only finishes a scroll or a focus change does nothing).
void onRowDoubleClick(QAbstractItemView* view, std::function<void()> action);

// Makes a search box lead to the list it searches: Enter moves the focus to
// the list, and the arrow and page keys move the focus there and go on to
// move the list's current row, as one expects after typing a few letters.
void leadSearchToList(QLineEdit* box, QAbstractItemView* list);

// Makes Tab go through a window's controls in the order its layouts show
// them (rows top to bottom, each row left to right), whatever order they
// were created in. Call once the layout is complete.
void orderTabsByLayout(QWidget* window);

// Makes Tab go through the controls a window shows in the order they stand
// on the screen: rows top to bottom, each row left to right. For windows
// whose parts are added by several hands (a base and the kinds built on it)
// and whose rows appear and disappear; call it after each layout change.
void orderTabsByPosition(QWidget* window);

// Widens a list's column to the widest text among the rows on the screen, up
// to `mostChars` average characters; never narrows it: a name or an action
// cut short helps nobody.
void growColumnToRows(QTableView* view, int column, int mostChars);

// Closes a window shown in the MDI area (its sub-window), or the widget itself:
// the close handlers run and may refuse.
void closeMdiWindow(QWidget* w);

// Shows the edit's text in red while it is longer than `maxLength`
// characters; `changed` then runs after every change of the text with
// whether it is too long.
void redWhenLonger(QLineEdit* edit, int maxLength, std::function<void(bool tooLong)> changed = {});

// Shown when a code typed by the user is not a whole number.
QString invalidCodeMessage();

} // namespace lv::ui
