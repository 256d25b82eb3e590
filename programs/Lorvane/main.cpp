// The back office: the main window is created hidden, the login window shows
// it once a user has logged in; the program ends when the main window closes.
#include "core/ui/UnitProgres.h"
#include "platform/Application.h"
#include "refbooks/RefbooksWindows.h"
#include "refbooks/SprSelect.h"
#include "refbooks/UnitSelSpr.h"
#include "reports/ReportPickers.h"
#include "reports/SelectionEdit.h"

#include "shell/Dispatch.h"
#include "shell/Fprompt.h"
#include "shell/HeardForm.h"
#include "shell/ShellMessages.h"
#include <QLineEdit>

namespace {

// The report windows reach the reference-book pickers through these hooks.
void plugReportPickers() {
    using lv::reports::SelectionEdit;
    auto& p = lv::reports::reportPickers();
    // The choice written into the filter's edit is passed on to the filter.
    auto bind = [](SelectionEdit* target) {
        lv::refbooks::onSelection(target->edit(),
                                  [target](int tag, const QString& text) { target->choose(tag, text); });
    };
    p.findSelSpr = [bind](int ownerTag, int kind, SelectionEdit* target) {
        if (!lv::shell::gFindSelSpr(ownerTag, kind, target->edit()))
            return false;
        bind(target);
        return true;
    };
    p.openSpr = [bind](int kind, int mode, SelectionEdit* target, int ownerTag, bool allowGroups) {
        for (QWidget* w = target; w; w = w->parentWidget())
            if (lv::shell::tagOf(w) == ownerTag)
                lv::refbooks::setAllowGroups(w, allowGroups);
        bind(target);
        lv::shell::gOpenSpr(kind, mode, target->edit(), ownerTag);
    };
    p.selectFromList = [](int kind, int param, const QString& caption,
                          QWidget* parent) -> std::optional<lv::reports::PickedElement> {
        lv::refbooks::TfrmSelSpr dlg(parent);
        dlg.setNumSV(param);
        dlg.SetKindSpr(kind);
        if (!caption.isEmpty())
            dlg.setWindowTitle(caption);
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        return lv::reports::PickedElement{dlg.ChosenID(), dlg.ChosenText()};
    };
}

} // namespace

int main(int argc, char* argv[]) {
    lv::ui::Application app(argc, argv);
    lv::ui::setupProgramEnvironment(app, QStringLiteral("Lorvane"));
    lv::shell::installShellMessageService();
    lv::ui::TfrmProgres::installAsJobRunner();
    QApplication::setQuitOnLastWindowClosed(false);

    // Each library registers the windows it builds; their menu items are
    // enabled by that.
    lv::shell::registerWindows();
    lv::refbooks::registerWindows();
    plugReportPickers();

    lv::shell::THeardForm mainWindow;
    QObject::connect(&mainWindow, &lv::shell::THeardForm::closed, &app, &QApplication::quit, Qt::QueuedConnection);
    new lv::shell::Tfprompt(&mainWindow); // shows itself, frees itself on close
    return app.exec();
}
