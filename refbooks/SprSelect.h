#pragma once

#include "core/db/Query.h"
#include "core/kinds/Kinds.h"
#include "core/services/Selection.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QWidget;

namespace lv::refbooks {

// ---------------------------------------------------------------------------
// How a window gets a reference element from a picker.
//
// The asking window hands the picker one of its own controls, the target
// control: a line edit (QLineEdit) or a static text (QLabel). The picker
// writes the choice into the control's Tag and text:
//   Tag > 0, text = display text   one element of that ID was chosen
//   Tag < 0, text = group name     a group was chosen (minus its ID)
//   Tag 0                          nothing chosen: "all"
//   Tag > 0, text "MultySelect"    several goods, rows of tTmpSELECT under
//                                  the selection code in Tag
// The window learns of a choice through the handler it attached to the
// control, which runs once per choice, after Tag and text are in place.

inline const QString kMultySelect = QStringLiteral("MultySelect");

// What a multiple choice of goods puts into each buffered row, filled by the
// asking window just before it asks. A picker copies it when it starts a
// selection, so a later change reaches only pickers opened afterwards.
struct TSelContext {
    int VidTov = 0;       // 0 goods and services (products refused), 1 products only
    int IdTypeCena = 0;   // price type of the asking document; 0 or less: no price
    double ProcentSk = 0; // discount percent; 0: none
    int UseNds = 0;       // 1: compute VAT
    int NdsInSumma = 0;   // non-zero: VAT inside the sum, 0: on top
    QDateTime DateCena;   // date of the asking document, for the price lookup
    int ModeDop = 0;      // asking window's kind: 1 receipt ... 26 product composition, -1 price tags
};
extern TSelContext gSelContext;

// ModeDop values that change what a picker writes: the asking window's form
// kind, or the price-tag wizard.
namespace seldop {
enum : int {
    Receipt = form::DocPostTMC,
    Transfer = form::DocPeremTMC,
    WriteOff = form::DocSpisTMC,
    Sale = form::DocRealTMC,
    ReturnToSupplier = form::DocVzrPost,
    ReturnFromBuyer = form::DocVozwrat,
    Invoice = form::DocSchet,
    PurchaseOrder = form::DocSakPost,
    ProductComposition = form::EditProd,
    PriceTags = -1
};
}

// ---- the target control ---------------------------------------------------

using SelectionHandler = std::function<void(int tag, const QString& text)>;

// A control a picker may write into: a line edit or a static text.
bool isTargetControl(const QWidget* control);

// Points the control's change handler at `handler` (replacing the one set
// before; an empty handler detaches it).
void onSelection(QWidget* control, SelectionHandler handler);
void detachSelection(QWidget* control);
bool hasSelectionHandler(const QWidget* control);

// What a picker does with a choice: Tag := tag, text := text, then the
// handler runs once (also when the text did not change). False, and nothing
// written, for a control of another class or none.
bool deliverSelection(QWidget* control, int tag, const QString& text);

// The text of a target control.
QString targetText(const QWidget* control);
void setTargetText(QWidget* control, const QString& text);

// ---- asking for a choice ------------------------------------------------------

// The Tag of the window `w` belongs to: the nearest widget from `w` upwards
// that carries one (the MDI child the dispatcher numbered).
int ownerTagOf(const QWidget* w);

// Asks for a choice through the main window's dispatcher: when a picker of
// the kind opened for this window is open it is brought forward (and now
// writes into `control`); otherwise one is opened. `mode` 1 one element, 2
// several goods (fill gSelContext and attach the handler first). Returns
// false when no picker could be shown.
bool askForSelection(QWidget* control, int kind, int mode);

// Whether the window asking through `control` accepts a group as the choice
// (the property "AllowGroups" of the window that owns the control).
bool ownerAllowsGroups(const QWidget* control, int ownerTag);
void setAllowGroups(QWidget* window, bool allow);

// ---- taking over a multiple choice ----------------------------------------

// The buffered rows themselves are read and written by core/services/Selection.
using lv::deleteSelection;
using lv::readSelection;
using lv::SelectedRow;

// Moves the rows of the selection in `control`'s Tag into the window's own
// table, in one transaction: "INSERT INTO <table> (<columns>) SELECT
// <expressions> FROM tTmpSELECT T1 WHERE T1.kod=<code> ORDER BY T1.ID", then
// deletes them from tTmpSELECT. The expressions are the program's own (T1.
// columns, numbers, :parameters given in `params`). Afterwards the handler
// is detached and the text cleared, so that the next hand-over is noticed.
// Returns the number of rows taken.
int takeOverSelection(QWidget* control, const QString& table, const QStringList& columns,
                      const QStringList& expressions, const db::ParamList& params = {},
                      db::Connection& c = db::current());

// Ends a take-over the window did row by row (readSelection): deletes the
// rows of the code, detaches the handler and clears the text.
void finishSelection(QWidget* control, int code, db::Connection& c = db::current());

} // namespace lv::refbooks
