// The back office: the main window is created hidden, the login window shows
// it once a user has logged in; the program ends when the main window closes.
#include "core/ui/UnitProgres.h"
#include "exchange/RegisterExchange.h"
#include "platform/Application.h"
#include "refbooks/RefbooksWindows.h"
#include "refbooks/UnitSelSpr.h"
#include "reports/RegisterReports.h"
#include "reports/ReportPickers.h"
#include "shell/Dispatch.h"
#include "shell/Fprompt.h"
#include "shell/HeardForm.h"
#include "shell/ShellMessages.h"

#include <QStyle>

namespace {

// The report windows' list picker (price types, property values, recent
// documents) is the reference books' one.
void plugReportListPicker() {
    lv::reports::reportPickers().selectFromList = [](int kind, int param, const QString& caption,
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
    QApplication::setWindowIcon(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon));

    // Each library registers the windows it builds; their menu items are
    // enabled by that.
    lv::shell::registerWindows();
    lv::refbooks::registerWindows();
    lv::reports::registerWindows();
    lv::exchange::registerWindows();
    plugReportListPicker();

    lv::shell::THeardForm mainWindow;
    QObject::connect(&mainWindow, &lv::shell::THeardForm::closed, &app, &QApplication::quit, Qt::QueuedConnection);
    new lv::shell::Tfprompt(&mainWindow); // shows itself, frees itself on close
    return app.exec();
}
