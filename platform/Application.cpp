#include "platform/Application.h"

#include "core/app/Globals.h"
#include "core/db/Database.h"
#include "core/util/Messages.h"
#include "core/util/TimeZone.h"
#include "platform/FormParts.h"
#include "platform/ModalRun.h"
#include "platform/QtMessageService.h"
#include "platform/DatabaseWaitWindow.h"
#include "platform/WindowFit.h"
#include "platform/help/HelpViewer.h"

#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace lv::ui {

namespace {
// Qt's file dialogs write the files' dates in the system's date format, which
// the environment names before the application object reads it; our users
// read Russian dates whatever the workstation's language. The time zone is
// read once for the program's life.
char** withRussianDates(char** argv) {
    qputenv("LC_TIME", "ru_RU.UTF-8");
    keepTimeZoneRead();
    return argv;
}
} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, withRussianDates(argv)) {}

void Application::reportException(const std::exception& e) {
    if (db::hasShared())
        db::shared().rollbackAll();
    const auto* dbe = dynamic_cast<const db::DbError*>(&e);
    ShowError(dbe ? dbe->text() : QString::fromUtf8(e.what()));
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        reportException(e);
    } catch (...) {
        if (db::hasShared())
            db::shared().rollbackAll();
        ShowError(QStringLiteral("Непредвиденная ошибка"));
    }
    return false;
}

QTranslator* installQtTranslations(QApplication& app) {
    auto* qt = new QTranslator(&app);
    if (!qt->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qt;
        return nullptr;
    }
    QApplication::installTranslator(qt);
    return qt;
}

void setupProgramEnvironment(QApplication& app, const QString& displayName) {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QApplication::setApplicationDisplayName(displayName);
    PathApl = QDir(QApplication::applicationDirPath()).absolutePath() + QLatin1Char('/');
    static QtMessageService service;
    setMessageService(&service);
    // Qt's own dialogs and hints (print, preview, files) speak Russian too;
    // without the translation file they stay English, nothing worse.
    installQtTranslations(app);
    fitEveryWindowToScreen(app);
    restoreFocusAfterModals(app);
    pressFocusedButtonsWithEnter(app);
    openHelpWithF1(app);
    // A server that does not answer at once is shown as waited for, so that
    // no program looks frozen.
    installDatabaseWaitWindow();
}

} // namespace lv::ui
