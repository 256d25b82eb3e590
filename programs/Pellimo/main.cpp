// The cash desk: the till window is created hidden, the login window shows
// it once a cashier has logged in; the program ends when the till closes.
#include "cashdesk/UnitKassa.h"
#include "cashdesk/fiscal/FiscalPrinting.h"
#include "cashdesk/fiscal/ui/DeskPrinting.h"
#include "core/ui/UnitProgres.h"
#include "platform/Application.h"
#include "platform/FormParts.h"
#include "refbooks/RefbooksWindows.h"
#include "shell/Dispatch.h"
#include "shell/Fprompt.h"
#include "shell/ShellMessages.h"

#include <QStyle>

int main(int argc, char* argv[]) {
    lv::ui::Application app(argc, argv);
    lv::ui::setupProgramEnvironment(app, QStringLiteral("Pellimo"));
    lv::shell::installShellMessageService();
    lv::ui::TfrmProgres::installAsJobRunner();
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QApplication::style()->standardIcon(QStyle::SP_DialogYesButton));

    // The pickers, the period dialog and the parameters window the till opens.
    lv::shell::registerWindows();
    lv::refbooks::registerWindows();
    lv::cashdesk::installFiscalPrinting(std::make_unique<lv::fiscal::DeskPrinting>(lv::fiscal::installFiscalDesk()));

    lv::cashdesk::TfrmKassa till;
    QObject::connect(&till, &lv::cashdesk::TfrmKassa::closed, &app, &QApplication::quit, Qt::QueuedConnection);
    new lv::shell::Tfprompt(&till); // shows itself, frees itself on close
    return app.exec();
}
