#include "platform/help/HelpViewer.h"

#include "core/app/Globals.h"
#include "core/util/Messages.h"
#include "platform/FormParts.h"
#include "platform/help/HelpWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace lv::ui {

namespace {

QPointer<HelpWindow>& openWindow() {
    static QPointer<HelpWindow> w;
    return w;
}

// The help window goes before the application does: its search index is made
// on a thread of the help engine, which must not outlive the application.
void deleteHelpWindow() {
    delete openWindow();
}

// The help window of this run, made at the first call; nullptr without the
// manual or when it cannot be read.
HelpWindow* helpWindow(const QString& file) {
    auto& w = openWindow();
    if (w && w->helpFile() == file)
        return w;
    delete w;
    w = new HelpWindow(file);
    // Added once the first help engine has opened its database: the routines
    // run last added first, so this one runs before the SQL module's own,
    // which closes the connections the indexing thread still writes through
    // (a program on a server opens none of its own before the engine's).
    static const bool cleanup = (qAddPostRoutine(deleteHelpWindow), true);
    Q_UNUSED(cleanup);
    if (!w->isValid()) {
        delete w;
        return nullptr;
    }
    return w;
}

class F1Filter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
            return false;
        // The override is taken so that no window's own F1 shortcut runs: F1
        // is the manual everywhere, at the page of the window it is pressed in.
        if (type == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        if (!watched->isWidgetType())
            return false;
        QWidget* w = QApplication::focusWidget();
        if (!w)
            w = QApplication::activeWindow();
        showHelp(helpTopicOf(w ? w : static_cast<QWidget*>(watched)));
        return true;
    }
};

} // namespace

QString helpFilePath() {
    const QString name = QStringLiteral("Help.qch");
    for (const QString& path : {PathApl + name, PathApl + QStringLiteral("HELP/") + name})
        if (QFileInfo(path).isFile())
            return path;
    return {};
}

QString helpTopicOf(const QWidget* w) {
    const QString file = helpFilePath();
    if (file.isEmpty())
        return {};
    HelpWindow* help = helpWindow(file);
    if (!help)
        return {};
    for (; w; w = w->parentWidget()) {
        // The kind the dispatcher opened it by first: one list window serves
        // many books, each with its own page.
        QStringList names;
        if (const int kind = w->property(kFormKindProperty).toInt())
            names << QStringLiteral("form%1").arg(kind);
        if (const int kind = w->property(kSprKindProperty).toInt())
            names << QStringLiteral("spr%1").arg(kind);
        names << w->objectName();
        for (const QString& name : names)
            if (!name.isEmpty() && help->knowsTopic(name))
                return name;
    }
    return {};
}

bool showHelp(const QString& topic) {
    const QString file = helpFilePath();
    if (file.isEmpty()) {
        delete openWindow();
        ShowMessage(QStringLiteral("Не найден файл справки: Help.qch!\rРазместите файл справки в рабочем "
                                   "каталоге\rпрограммы или подкаталоге \"HELP\"."));
        return false;
    }
    HelpWindow* help = helpWindow(file);
    if (!help) {
        ShowMessage(QStringLiteral("Не удалось открыть файл справки: ") + file);
        return false;
    }
    help->showTopic(topic);
    return true;
}

QString shownHelpPage() {
    const auto& w = openWindow();
    return w && w->isVisible() ? w->currentPage() : QString();
}

QStringList searchHelp(const QString& text) {
    const QString file = helpFilePath();
    HelpWindow* help = file.isEmpty() ? nullptr : helpWindow(file);
    return help ? help->searchPages(text) : QStringList();
}

void openHelpWithF1(QApplication& app) {
    static F1Filter* filter = nullptr;
    if (!filter) {
        filter = new F1Filter(&app);
        app.installEventFilter(filter);
    }
}

} // namespace lv::ui
