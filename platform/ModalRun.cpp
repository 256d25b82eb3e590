#include "platform/ModalRun.h"

#include "core/app/Globals.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHash>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace lv::ui {

namespace {
DialogRunner& runner() {
    static DialogRunner r;
    return r;
}

const bool registered = registerGlobalsReset([] { runner() = {}; });

QPointer<QWidget>& lastRestoredWindow() {
    static QPointer<QWidget> w;
    return w;
}

// The window the keyboard was last given back to, else the main window.
QWidget* ownerWindow() {
    if (QWidget* w = lastRestoredWindow(); w && w->isVisible())
        return w;
    QWidget* any = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup ||
            w->windowModality() != Qt::NonModal)
            continue;
        if (qobject_cast<QMainWindow*>(w))
            return w;
        if (!any)
            any = w;
    }
    return any;
}

bool isModalWindow(const QWidget* w) {
    return w->isWindow() && w->windowModality() != Qt::NonModal;
}

// Remembers, for each modal window being shown, the control that had the
// keyboard before it, and gives it back when that window goes.
class ModalFocusKeeper : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* o, QEvent* e) override {
        if ((e->type() == QEvent::Show || e->type() == QEvent::Hide) && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            if (isModalWindow(w)) {
                if (e->type() == QEvent::Show)
                    shown(w);
                else
                    hidden(w);
            }
        }
        return QObject::eventFilter(o, e);
    }

private:
    struct Entry {
        QPointer<QWidget> modal;
        QPointer<QWidget> focus;
    };

    void shown(QWidget* modal) {
        forget(modal);
        QWidget* focus = QApplication::focusWidget();
        if (focus && focus->window() == modal)
            return; // shown again with the keyboard inside: nothing of before to keep
        if (!focus) {
            // No window is active (the window manager has not given one the
            // keyboard yet): the window the modal one belongs to.
            QWidget* owner = modal->parentWidget() ? modal->parentWidget()->window() : ownerWindow();
            if (owner && owner != modal)
                focus = owner->focusWidget() ? owner->focusWidget() : owner;
        }
        m_entries.push_back({modal, focus});
    }

    void hidden(QWidget* modal) {
        QPointer<QWidget> focus;
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it->modal == modal) {
                focus = it->focus;
                m_entries.erase(it);
                break;
            }
        if (!focus || !focus->isVisible() || focus->window() == modal)
            return;
        QWidget* window = focus->window();
        lastRestoredWindow() = window;
        window->activateWindow();
        if (focus->isEnabled())
            focus->setFocus(Qt::ActiveWindowFocusReason);
    }

    void forget(QWidget* modal) {
        std::erase_if(m_entries, [modal](const Entry& e) { return !e.modal || e.modal == modal; });
    }

    std::vector<Entry> m_entries;
};

class SubWindowFocus : public QObject {
public:
    explicit SubWindowFocus(QMdiArea* area) : QObject(area), m_area(area) {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { remember(now); });
        connect(area, &QMdiArea::subWindowActivated, this, &SubWindowFocus::activated);
    }

private:
    void remember(QWidget* now) {
        for (QWidget* w = now ? now->parentWidget() : nullptr; w; w = w->parentWidget())
            if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
                if (sub->mdiArea() == m_area) {
                    // A window closed long ago may have left its entry; its
                    // control went with it.
                    m_last.removeIf([](auto it) { return it.value().isNull(); });
                    m_last.insert(sub, now);
                }
                return;
            }
    }

    void activated(QMdiSubWindow* sub) {
        // Qt's own choice on activation may be the control after the last
        // one (when that was reached by Tab); a click means the clicked one.
        if (!sub || QApplication::mouseButtons() != Qt::NoButton)
            return;
        QWidget* last = m_last.value(sub);
        if (!last || !sub->isAncestorOf(last) || !last->isVisible() || !last->isEnabled() ||
            QApplication::focusWidget() == last)
            return;
        last->setFocus(Qt::OtherFocusReason);
    }

    QPointer<QMdiArea> m_area;
    QHash<QObject*, QPointer<QWidget>> m_last;
};
} // namespace

void keepFocusInSubWindows(QMdiArea& area) {
    static const char* const kept = "lvSubWindowFocusKept";
    if (area.property(kept).toBool())
        return;
    area.setProperty(kept, true);
    new SubWindowFocus(&area);
}

int execDialog(QDialog& dialog) {
    if (runner())
        return runner()(dialog);
    return dialog.exec();
}

DialogRunner setDialogRunner(DialogRunner r) {
    DialogRunner old = std::move(runner());
    runner() = std::move(r);
    return old;
}

void restoreFocusAfterModals(QApplication& app) {
    static QPointer<QObject> keeper;
    if (keeper)
        return;
    keeper = new ModalFocusKeeper(&app);
    app.installEventFilter(keeper);
}

QWidget* dialogParent() {
    if (QWidget* w = QApplication::activeModalWidget(); w && w->isVisible())
        return w;
    if (QWidget* w = QApplication::activeWindow(); w && w->isVisible())
        return w;
    return ownerWindow();
}

} // namespace lv::ui
