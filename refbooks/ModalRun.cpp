/*
 * Runs modal dialogs through a replaceable function, or QDialog::exec() when none is set;
 * setDialogRunner returns the previous one so it can be restored.
 */
#include "refbooks/ModalRun.h"

#include <QDialog>

namespace lv::refbooks {

namespace {
DialogRunner& runner() {
    static DialogRunner r;
    return r;
}
} // namespace

int execDialog(QDialog& dialog) {
    if (runner())
        return runner()(dialog);
    return dialog.exec();
}

DialogRunner setDialogRunner(DialogRunner r) {
    DialogRunner old = std::move(runner());
    runner() = std::move(r);
    return old;
}

} // namespace lv::refbooks
