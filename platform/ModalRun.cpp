#include "platform/ModalRun.h"

#include "core/app/Globals.h"

#include <QDialog>

namespace lv::ui {

namespace {
DialogRunner& runner() {
    static DialogRunner r;
    return r;
}

const bool registered = registerGlobalsReset([] { runner() = {}; });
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

} // namespace lv::ui
