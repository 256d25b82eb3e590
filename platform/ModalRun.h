#pragma once

#include <functional>

class QDialog;

namespace lv::ui {

// Every modal dialog of the programs is shown through here, so that tests can
// fill it in and answer it instead of a user (as the message hook does for
// message boxes). Returns the dialog's result.
int execDialog(QDialog& dialog);

using DialogRunner = std::function<int(QDialog& dialog)>;
// Replaces the runner (an empty one restores QDialog::exec); returns the old one.
DialogRunner setDialogRunner(DialogRunner runner);

} // namespace lv::ui
