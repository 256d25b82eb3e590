// The main window's dispatchers: every working window is opened, found,
// brought forward and refreshed here.
#include "shell/HeardForm.h"

#include "core/app/Access.h"
#include "core/app/UserRights.h"
#include "core/services/Rights.h"
#include "core/util/Messages.h"
#include "platform/FormParts.h"
#include "platform/WindowFit.h"
#include "shell/Dispatch.h"

#include <QAction>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

namespace lv::shell {

namespace {

using ui::kFormKindProperty;
using ui::kSprKindProperty;

// The rights array that guards a document kind, or nullptr.
const TRights* rightsOfKind(int kind) {
    switch (kind) {
    case form::DocPostTMC:
        return &gRightsPost;
    case form::DocRealTMC:
        return &gRightsReal;
    case form::DOCZakPro:
        return &gRightsSakaz;
    case form::DocVozwrat:
        return &gRightsVozwrat;
    default:
        return nullptr;
    }
}

// The report permission a report window needs, or -1 for other windows.
int reportRightOfKind(int kind) {
    switch (kind) {
    case form::RepOst:
        return reportRight::Stock;
    case form::RepSale:
        return reportRight::Movement;
    case form::RepUSL:
        return reportRight::Services;
    case form::RepSDC:
        return reportRight::Discounts;
    case form::RepDDS:
        return reportRight::Settlements;
    case form::RepProd:
        return reportRight::Production;
    default:
        return -1;
    }
}

// Whether the user may open a window of a form kind: the document rights of
// receipts, sales, returns and production orders (create for a new document,
// read for a stored one; a window the user could fill but never save is not
// opened) and the report permissions.
bool mayOpenForm(int kind, int id) {
    if (const TRights* r = rightsOfKind(kind))
        return (*r)[id < 0 ? right::Create : right::Read];
    const int report = reportRightOfKind(kind);
    return report < 0 || gRightsReport[static_cast<size_t>(report)];
}

// Whether the user may open a list of a reference kind: the users book is the
// administrator's, the event log is for levels 0 and 1.
bool mayOpenSpr(int kind) {
    if (kind == spr::User)
        return mayDo(Guarded::Users);
    if (kind == spr::GurMes)
        return mayDo(Guarded::EventLog);
    return true;
}

bool usesCallerTag(int kind) {
    return (kind >= form::EditSclad && kind <= form::EditKassa) || kind == form::EditSezon;
}

} // namespace

QList<QWidget*> THeardForm::childForms() const {
    QList<QWidget*> out;
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        if (sub->widget())
            out << sub->widget();
    return out;
}

QMdiSubWindow* THeardForm::subWindowOf(QWidget* form) const {
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        if (sub->widget() == form)
            return sub;
    return nullptr;
}

void THeardForm::bringForward(QWidget* form) {
    QMdiSubWindow* sub = subWindowOf(form);
    if (!sub)
        return;
    if (sub->isMinimized())
        sub->showNormal();
    sub->show();
    m_mdi->setActiveSubWindow(sub);
}

QWidget* THeardForm::addChild(QWidget* form) {
    form->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* sub = m_mdi->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // A window that closes itself takes its frame along (queued: when the
    // frame itself is being closed, its pending call is dropped with it).
    connect(form, &QObject::destroyed, sub, &QMdiSubWindow::close, Qt::QueuedConnection);
    // The frame's own menu carries keys of its own (Ctrl+W closes it on this
    // platform), which would make the program's commands of the same keys
    // ambiguous, and so dead, while any window is open: closing keeps Esc and
    // the window menu's Ctrl+F4.
    if (QMenu* frameMenu = sub->systemMenu())
        for (QAction* a : frameMenu->actions())
            a->setShortcuts({});
    form->show();
    sub->show();
    ui::fitSubWindow(sub);
    m_mdi->setActiveSubWindow(sub);
    setTag(form, ++gChildCounter);
    form->installEventFilter(this);
    return form;
}

bool THeardForm::eventFilter(QObject* watched, QEvent* event) {
    if (messageEvent(watched, event))
        return true;
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A key no control of the window took comes up to the window itself.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && watched->isWidgetType() &&
            subWindowOf(static_cast<QWidget*>(watched))) {
            ui::closeMdiWindow(static_cast<QWidget*>(watched));
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

QWidget* THeardForm::OpenDoc(int kind, int id, const QString& text, int baseId, int baseKind) {
    if (!mayOpenForm(kind, id)) {
        ShowMessage(restrictedText());
        return nullptr;
    }
    if (form::isSingleInstanceKind(kind)) {
        for (QWidget* w : childForms())
            if (w->property(kFormKindProperty).toInt() == kind) {
                bringForward(w);
                return w;
            }
    }
    const FormFactory* factory = formFactory(kind);
    if (!factory)
        return nullptr;
    FormRequest req{kind, id, text, baseId, baseKind, 0, gChildCounter + 1};
    if (usesCallerTag(kind))
        if (QMdiSubWindow* active = m_mdi->activeSubWindow())
            req.callerTag = tagOf(active->widget());
    QWidget* w = (*factory)(req);
    if (!w)
        return nullptr;
    w->setProperty(kFormKindProperty, kind);
    return addChild(w);
}

QWidget* THeardForm::OpenSpr(int kind, int mode, QWidget* control, int ownerTag) {
    if (!mayOpenSpr(kind)) {
        ShowMessage(restrictedText());
        return nullptr;
    }
    for (QWidget* w : childForms()) {
        bool same = false;
        if (auto* list = dynamic_cast<SprListWindow*>(w))
            same = list->sprKind() == kind && list->selectMode() == mode;
        else if (auto* journal = dynamic_cast<JournalWindow*>(w))
            same = journal->journalKind() == kind;
        else
            same = w->property(kSprKindProperty).toInt() == kind && kind != 0;
        if (same) {
            // A picker asked for by another window works for that window from
            // now on: its choice goes where the last request pointed.
            if (auto* list = dynamic_cast<SprListWindow*>(w); list && mode != 0 && control)
                list->rebindSelection(control, ownerTag);
            bringForward(w);
            return w;
        }
    }
    const SprFactory* factory = sprFactory(kind);
    if (!factory)
        return nullptr;
    QWidget* w = (*factory)(SprRequest{kind, mode, control, ownerTag, gChildCounter + 1});
    if (!w)
        return nullptr;
    w->setProperty(kSprKindProperty, kind);
    return addChild(w);
}

bool THeardForm::FindSelSpr(int ownerTag, int kind, QWidget* control) {
    for (QWidget* w : childForms()) {
        auto* list = dynamic_cast<SprListWindow*>(w);
        if (list && list->ownerTag() == ownerTag && list->sprKind() == kind) {
            // The window may ask for another of its controls than the last time.
            if (control)
                list->rebindSelection(control, ownerTag);
            bringForward(w);
            return true;
        }
    }
    return false;
}

bool THeardForm::ShowChildByTag(int tag) {
    for (QWidget* w : childForms())
        if (tagOf(w) == tag) {
            bringForward(w);
            return true;
        }
    return false;
}

bool THeardForm::ShowChildByClass(const QMetaObject& cls) {
    for (QWidget* w : childForms())
        if (w->metaObject() == &cls) {
            bringForward(w);
            return true;
        }
    return false;
}

void THeardForm::RefreshSprByKind(int kind) {
    for (QWidget* w : childForms()) {
        if (auto* list = dynamic_cast<SprListWindow*>(w)) {
            if (list->sprKind() == kind)
                list->refreshSpr();
        } else if (auto* journal = dynamic_cast<JournalWindow*>(w)) {
            journal->refreshGurnal();
        }
    }
}

void THeardForm::RefreshDblSpr(int kind, int code) {
    for (QWidget* w : childForms()) {
        auto* list = dynamic_cast<SprListWindow*>(w);
        if (list && list->isTwoPane() && list->sprKind() == kind)
            list->requeryAndFindKod(code);
    }
}

void THeardForm::RefreshSprByTag(int tag) {
    for (QWidget* w : childForms()) {
        auto* list = dynamic_cast<SprListWindow*>(w);
        if (list && !list->isTwoPane() && tagOf(w) == tag) {
            list->refreshSpr();
            return;
        }
    }
}

} // namespace lv::shell
