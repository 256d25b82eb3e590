#pragma once

#include <QApplication>

class QTranslator;

namespace lv::ui {

// The programs' application object. What a slot throws is caught here: an
// open transaction of the shared connection is rolled back, the message is
// shown and the window stays open, as the original's default handler did.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Shows an exception's text the way the handler does (also used by code
    // that catches on its own).
    static void reportException(const std::exception& e);
};

// Qt's own Russian texts (qtbase_ru.qm of the system's Qt translations),
// owned by `app`; nullptr when the file is not there.
QTranslator* installQtTranslations(QApplication& app);

// Russian locale and Qt's Russian texts, program folder, message service,
// every window fitted to the screen, the keyboard given back after each modal
// window: what both programs set up before their
// first window.
void setupProgramEnvironment(QApplication& app, const QString& displayName);

} // namespace lv::ui
