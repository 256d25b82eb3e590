// The back office: the main window is created hidden, the login window shows
// it once a user has logged in; the program ends when the main window closes.
#include "core/ui/UnitProgres.h"
#include "documents/DocumentsWindows.h"
#include "exchange/RegisterExchange.h"
#include "platform/Application.h"
#include "production/ProductionWindows.h"
#include "refbooks/RefbooksWindows.h"
#include "reports/RegisterReports.h"
#include "shell/Dispatch.h"
#include "shell/Fprompt.h"
#include "shell/HeardForm.h"
#include "shell/ShellMessages.h"

#include <QStyle>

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
    lv::documents::registerWindows();
    lv::production::registerWindows();
    lv::reports::registerWindows();
    lv::exchange::registerWindows();

    lv::shell::THeardForm mainWindow;
    QObject::connect(&mainWindow, &lv::shell::THeardForm::closed, &app, &QApplication::quit, Qt::QueuedConnection);
    new lv::shell::Tfprompt(&mainWindow); // shows itself, frees itself on close
    return app.exec();
}
