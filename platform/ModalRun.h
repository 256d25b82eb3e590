#pragma once

#include <functional>

class QApplication;
class QMdiArea;
class QDialog;
class QWidget;

namespace lv::ui {

// Every modal dialog of the programs is shown through here, so that tests can
// fill it in and answer it instead of a user (as the message hook does for
// message boxes). Returns the dialog's result.
int execDialog(QDialog& dialog);

using DialogRunner = std::function<int(QDialog& dialog)>;
// Replaces the runner (an empty one restores QDialog::exec); returns the old one.
DialogRunner setDialogRunner(DialogRunner runner);

// From now on, when a modal window closes (a message box, a picker, Qt's own
// dialogs), its owner window is activated again and the control that had the
// keyboard before it opened gets it back: the user goes on typing, and the
// window's keys (F2, F9, Insert) work without a click, whether or not a
// window manager hands the focus back.
void restoreFocusAfterModals(QApplication& app);

// From now on, a window of `area` that becomes the active one again (a
// picker or an editor opened from it closed, a switch through the window
// menu) gives the keyboard back to the control that had it there, instead of
// to a control Qt picks; a click that activates it keeps its own target.
void keepFocusInSubWindows(QMdiArea& area);

// The window a message box or dialog opened now belongs over: the modal one
// in front, else the active window, else the window the keyboard was last
// given back to, else the main window. Never a hidden one; nullptr only when
// no window is shown at all.
QWidget* dialogParent();

} // namespace lv::ui
