/*
 * Carries a picker's choice back to the window that asked, using one of that window's own controls
 * as the channel. Asking finds the owning window's Tag and brings forward or opens a picker;
 * delivering sets the control's Tag and text and then runs the attached handler. For several goods
 * the Tag is a selection code, and the window ends by moving or deleting the buffered rows, which
 * also detaches the handler.
 */
#include "refbooks/SprSelect.h"

#include "core/app/Globals.h"
#include "core/db/Transaction.h"
#include "shell/Dispatch.h"

#include <QLabel>
#include <QLineEdit>

namespace lv::refbooks {

TSelContext gSelContext;

namespace {
// The constant exists for its initializer, which registers the reset of the shared context during
// static initialization.
const bool selContextReset = registerGlobalsReset([] { gSelContext = TSelContext{}; });
}

namespace {

const char* const kAllowGroups = "AllowGroups";

// The change handler of a target control lives in a small object owned by
// the control, so it goes away with it.
const char* const kHookName = "lvSelectionHook";

// Declares no Q_OBJECT, so qobject_cast cannot tell it from a plain QObject; hookOf finds it by
// object name and dynamic_cast.
class SelectionHook : public QObject {
public:
    explicit SelectionHook(QObject* parent) : QObject(parent) { setObjectName(QString::fromLatin1(kHookName)); }
    SelectionHandler handler;
};

SelectionHook* hookOf(const QWidget* control) {
    if (!control)
        return nullptr;
    for (QObject* child : control->children())
        if (child->objectName() == QLatin1String(kHookName))
            if (auto* hook = dynamic_cast<SelectionHook*>(child))
                return hook;
    return nullptr;
}

} // namespace

bool isTargetControl(const QWidget* control) {
    return qobject_cast<const QLineEdit*>(control) || qobject_cast<const QLabel*>(control);
}

// A control has at most one hook: a second call replaces the handler inside it, and an empty
// handler deletes it.
void onSelection(QWidget* control, SelectionHandler handler) {
    if (!control)
        return;
    SelectionHook* hook = hookOf(control);
    if (!handler) {
        delete hook;
        return;
    }
    if (!hook)
        hook = new SelectionHook(control);
    hook->handler = std::move(handler);
}

void detachSelection(QWidget* control) {
    onSelection(control, {});
}

bool hasSelectionHandler(const QWidget* control) {
    return hookOf(control) != nullptr;
}

QString targetText(const QWidget* control) {
    if (auto* e = qobject_cast<const QLineEdit*>(control))
        return e->text();
    if (auto* l = qobject_cast<const QLabel*>(control))
        return l->text();
    return {};
}

void setTargetText(QWidget* control, const QString& text) {
    if (auto* e = qobject_cast<QLineEdit*>(control))
        e->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(control))
        l->setText(text);
}

bool deliverSelection(QWidget* control, int tag, const QString& text) {
    if (!isTargetControl(control))
        return false;
    // Tag first: whoever reacts to the text change reads the new choice.
    const bool newTag = shell::tagOf(control) != tag;
    shell::setTag(control, tag);
    // QLineEdit raises no textChanged when the text stays the same. Going from Tag 5 to Tag 8 with
    // equal names would go unnoticed by its listeners, so the signal is raised by hand.
    if (auto* edit = qobject_cast<QLineEdit*>(control); edit && edit->text() == text && newTag)
        emit edit->textChanged(text); // another element of the same name: still a change
    else
        setTargetText(control, text);
    // The handler may take the selection over and detach itself; copy it.
    if (SelectionHook* hook = hookOf(control)) {
        const SelectionHandler h = hook->handler;
        if (h)
            h(tag, text);
    }
    return true;
}

// Zero and negative Tags are passed over; 0 means that no numbered window was found.
int ownerTagOf(const QWidget* w) {
    for (; w; w = w->parentWidget())
        if (const int t = shell::tagOf(w); t > 0)
            return t;
    return 0;
}

bool askForSelection(QWidget* control, int kind, int mode) {
    if (!control)
        return false;
    // The search starts at the parent, because the control's own Tag may hold an earlier choice
    // and would be mistaken for the window's number.
    const int owner = ownerTagOf(control->parentWidget());
    if (shell::gFindSelSpr(owner, kind, control))
        return true;
    return shell::gOpenSpr(kind, mode, control, owner) != nullptr;
}

void setAllowGroups(QWidget* window, bool allow) {
    if (window)
        window->setProperty(kAllowGroups, allow);
}

bool ownerAllowsGroups(const QWidget* control, int ownerTag) {
    if (!control || ownerTag <= 0)
        return false;
    // Only the nearest ancestor with the given Tag decides; if the property was never set on it,
    // the answer is false.
    for (const QWidget* w = control->parentWidget(); w; w = w->parentWidget())
        if (shell::tagOf(w) == ownerTag)
            return w->property(kAllowGroups).toBool();
    return false;
}

namespace {
void endTakeOver(QWidget* control) {
    detachSelection(control);
    // A text equal to the current one raises no change: the next hand-over
    // must find the text cleared.
    setTargetText(control, QString());
}
} // namespace

// Copying and deleting share one transaction, so the rows cannot end up in both tables or in
// neither. With no positive code nothing is copied and 0 is returned, but the control is still
// released. The Tag itself is left unchanged.
int takeOverSelection(QWidget* control, const QString& table, const QStringList& columns,
                      const QStringList& expressions, const db::ParamList& params, db::Connection& c) {
    const int code = shell::tagOf(control);
    int taken = 0;
    if (code > 0) {
        db::Transaction tr(c);
        taken = copySelectionInto(code, table, columns, expressions, params, c);
        deleteSelection(code, c);
        tr.commit();
    }
    endTakeOver(control);
    return taken;
}

// The code comes from the caller, not from the Tag; at 0 or below no rows are deleted, yet the
// control is still released.
void finishSelection(QWidget* control, int code, db::Connection& c) {
    if (code > 0)
        deleteSelection(code, c);
    endTakeOver(control);
}

} // namespace lv::refbooks
