#include "cashdesk/UnitKassa.h"
#include "platform/Application.h"

int main(int argc, char* argv[]) {
    lv::ui::Application app(argc, argv);
    lv::ui::setupProgramEnvironment(app, QStringLiteral("Pellimo"));
    lv::cashdesk::TfrmKassa w;
    w.show();
    return app.exec();
}
