#include "core/ui/UnitProgres.h"
#include "platform/Application.h"
#include "shell/HeardForm.h"

int main(int argc, char* argv[]) {
    lv::ui::Application app(argc, argv);
    lv::ui::setupProgramEnvironment(app, QStringLiteral("Lorvane"));
    lv::ui::TfrmProgres::installAsJobRunner();
    lv::shell::THeardForm w;
    w.show();
    return app.exec();
}
