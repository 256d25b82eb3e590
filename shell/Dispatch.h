#pragma once

#include "core/kinds/Kinds.h"
#include "platform/FormParts.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace lv::shell {

// ---------------------------------------------------------------------------
// The Tag every window and control carries (platform/FormParts.h).
using ui::setTag;
using ui::tagOf;

// The kinds the dispatchers open windows by (form and reference-book kinds)
// are facts of the data, named in core/kinds/Kinds.h; they are reachable here
// under their old names too.
namespace form = lv::form;
namespace spr = lv::spr;

// Selection modes of a list window.
namespace mode {
enum : int { Browse = 0, SelectOne = 1, SelectMany = 2 };
}

// ---------------------------------------------------------------------------
// The program-wide dispatch routines, bound to the main window while it lives
// (before and after, they do nothing and report failure). Windows of every
// library open other windows through them.

// Opens a window by form kind: `id` below 0 asks for a new record (for the
// editors of grouped books -id names the group), `text` is the caption of the
// product card, `baseId`/`baseKind` the base document of a sale or invoice
// (kind 23: `baseKind` 0 main, 1 shared discount database). Returns the
// window, or nullptr when nothing opened (refused, or no such window).
extern std::function<QWidget*(int kind, int id, const QString& text, int baseId, int baseKind)> gOpenDoc;
// Opens or re-shows a list window of a reference-book kind in a mode (0
// browse, 1 select one, 2 select several), delivering its choice into
// `control`, on behalf of the window whose Tag is `ownerTag`.
extern std::function<QWidget*(int kind, int mode, QWidget* control, int ownerTag)> gOpenSpr;
// True (and brings it forward) when a list window of `kind` is open for the
// window whose Tag is `ownerTag`. Callers ask this before gOpenSpr.
extern std::function<bool(int ownerTag, int kind, QWidget* control)> gFindSelSpr;
// Brings the MDI child with that Tag forward; false when there is none.
extern std::function<bool(int tag)> gShowChildByTag;
// Refreshes the open lists of a reference kind and every open journal.
extern std::function<void(int kind)> gRefreshSprByKind;
// Refreshes the simple reference list (TfrmSpr) whose Tag is given: the list
// an element editor was opened from.
extern std::function<void(int tag)> gRefreshSprByTag;
// Tells every open two-pane book of a kind to requery and stand on the
// element with that code (after a new element was saved).
extern std::function<void(int kind, int code)> gRefreshDblSpr;

// The running counter behind every dispatched window's Tag; never reused.
extern int gChildCounter;

// Puts the routines back to their do-nothing state and the counter to 0.
void resetDispatchRoutines();

// ---------------------------------------------------------------------------
// What the dispatchers need to know of the windows they manage, implemented
// by the list windows of the reference books and by the journals.

// A reference list (TfrmSpr) or two-pane book (TfrmDblSpr).
class SprListWindow {
public:
    virtual ~SprListWindow() = default;
    virtual int sprKind() const = 0;
    virtual int selectMode() const = 0;
    virtual int ownerTag() const = 0;
    // True for the two-pane books (goods, counterparties).
    virtual bool isTwoPane() const { return false; }
    // TfrmSpr.RefreshSpr; TfrmDblSpr.RequeryKeepPos.
    virtual void refreshSpr() = 0;
    // TfrmDblSpr.RequeryAndFindKod: requery and stand on the element with that code.
    virtual void requeryAndFindKod(int code) { refreshSpr(); }
    // A picker asked for again, by another window or for another control of
    // the same window: its choice now goes to `control` of the window whose
    // Tag is `ownerTag`.
    virtual void rebindSelection(QWidget* control, int ownerTag) {}
};

// A journal of documents (TfrmGurnal).
class JournalWindow {
public:
    virtual ~JournalWindow() = default;
    virtual int journalKind() const = 0; // spr::Gurnal or spr::DopGurnal
    // Requery keeping the current row.
    virtual void refreshGurnal() = 0;
};

// ---------------------------------------------------------------------------
// Window registry. Each library registers the windows it builds, by kind,
// through its registerWindows() function, which the program calls at start.
// The main window's menu items and tool buttons of a kind are enabled as soon
// as their window is registered.

// Everything a form factory needs to open its window. The factory creates the
// window (a widget without parent; the dispatcher puts it into the MDI area),
// then runs the window's load routine as its kind requires: documents load
// `id`, kinds 4 and 11 then fill from the base document when `baseId` > 0,
// kind 12 sets its base caption "Заказ на производство" first, kind 26 takes
// `text` as its caption, kinds 22 to 25 and 27 keep `callerTag` to refresh
// the list that asked for them.
struct FormRequest {
    int kind = 0;
    int id = 0;
    QString text;
    int baseId = 0;
    int baseKind = 0;
    int callerTag = 0; // the Tag of the MDI child that was active when asked
    int tag = 0;       // the Tag the new window will carry
};
using FormFactory = std::function<QWidget*(const FormRequest&)>;

// What a list factory needs: the kind, the mode, the control the choice goes
// to and the Tag of the window that asks.
struct SprRequest {
    int kind = 0;
    int mode = 0;
    QWidget* control = nullptr;
    int ownerTag = 0;
    int tag = 0; // the Tag the new window will carry
};
using SprFactory = std::function<QWidget*(const SprRequest&)>;

// A modal window of the main menu, created for the call and freed after it.
using ModalFactory = std::function<void(QWidget* owner)>;
namespace modal {
inline const QString ParAlp = QStringLiteral("TfrmParAlp"); // "Параметры"
inline const QString ExpImp = QStringLiteral("TfrmExpImp"); // "Выгрузить/Загрузить .."
} // namespace modal

// The small modal list picker (TfrmSelSpr), which windows of this library
// cannot name: the library that builds it registers it. `baseKind` is what a
// kind's list depends on (the kind of the document a new one is based on,
// for the list of document kinds).
struct ListChoice {
    int id = 0;
    QString text;
};
using ListPicker = std::function<std::optional<ListChoice>(int kind, int baseKind, QWidget* parent)>;

// An empty factory takes the kind's window away again.
void registerFormKind(int kind, FormFactory factory);
void registerSprKind(int kind, SprFactory factory);
void registerModalWindow(const QString& name, ModalFactory factory);
void registerListPicker(ListPicker picker);
// The row chosen in the list picker of `kind`; nullopt when the user cancels
// or no picker is registered.
std::optional<ListChoice> pickFromList(int kind, int baseKind, QWidget* parent);

bool isFormKindRegistered(int kind);
bool isSprKindRegistered(int kind);
bool isModalWindowRegistered(const QString& name);

const FormFactory* formFactory(int kind);
const SprFactory* sprFactory(int kind);
const ModalFactory* modalFactory(const QString& name);

// What is registered, in order: the manual has a page for each.
QList<int> registeredFormKinds();
QList<int> registeredSprKinds();
QStringList registeredModalWindows();

// Forgets every registration (tests).
void clearWindowRegistry();

// Emits changed() whenever a registration is added or removed.
class WindowRegistryNotifier : public QObject {
    Q_OBJECT
signals:
    void changed();
};
WindowRegistryNotifier& windowRegistryNotifier();

// The shell's own windows (journals, event log, user settings, ...).
void registerWindows();

} // namespace lv::shell
