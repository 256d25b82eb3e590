// The back office: the main window is created hidden, the login window shows
// it once a user has logged in; the program ends when the main window closes.
#include "core/ui/UnitProgres.h"
#include "platform/Application.h"
#include "reports/RepOst.h"
#include "shell/Dispatch.h"
#include "shell/Fprompt.h"
#include "shell/HeardForm.h"
#include "shell/ShellMessages.h"

#include <QStyle>

namespace {

// The report windows built so far.
void registerReportWindows() {
    lv::shell::registerFormKind(lv::reports::TfrmRepOst::kFormKind, [](const lv::shell::FormRequest& r) {
        auto* w = new lv::reports::TfrmRepOst;
        w->setTag(r.tag);
        return w;
    });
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
    registerReportWindows();

    lv::shell::THeardForm mainWindow;
    QObject::connect(&mainWindow, &lv::shell::THeardForm::closed, &app, &QApplication::quit, Qt::QueuedConnection);
    new lv::shell::Tfprompt(&mainWindow); // shows itself, frees itself on close
    return app.exec();
}
