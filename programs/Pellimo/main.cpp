#include "cashdesk/FiscalPrinting.h"
#include "cashdesk/UnitKassa.h"
#include "cashdesk/fiscal/ui/DeskPrinting.h"
#include "core/ui/UnitProgres.h"
#include "platform/Application.h"
#include "refbooks/RefbooksWindows.h"
#include "shell/ShellMessages.h"

int main(int argc, char* argv[]) {
    lv::ui::Application app(argc, argv);
    lv::ui::setupProgramEnvironment(app, QStringLiteral("Pellimo"));
    lv::shell::installShellMessageService();
    lv::ui::TfrmProgres::installAsJobRunner();
    lv::refbooks::registerWindows();
    lv::cashdesk::installFiscalPrinting(std::make_unique<lv::fiscal::DeskPrinting>(lv::fiscal::installFiscalDesk()));
    lv::cashdesk::TfrmKassa w;
    w.show();
    return app.exec();
}
