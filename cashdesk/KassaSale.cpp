// The till window's sale: new, save, load, the cashier's list of sales.
#include "cashdesk/UnitKassa.h"

#include "cashdesk/KassaFiscal.h"
#include "cashdesk/fiscal/FiscalPrinting.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/documents/EditRules.h"
#include "core/kinds/Kinds.h"
#include "core/util/Format.h"
#include "core/util/Messages.h"
#include "core/util/Rounding.h"
#include "platform/DataGrid.h"
#include "platform/FormParts.h"
#include "platform/ModalRun.h"
#include "platform/SplitButton.h"
#include "shell/Dispatch.h"
#include "shell/FrmPeriod.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace lv::cashdesk {

namespace {

const QString kNoDefaults = QStringLiteral(
    "Не установлены параметры по-умолчанию для пользователя!\rВсе документы находятся в режиме просмотра!");
const QString kNoLines = QStringLiteral("Нет строк для сохраниния документа!");

} // namespace

// ---------------------------------------------------------------------------
// State

void TfrmKassa::SetDocSaved(bool saved) {
    m_saved = saved;
    // A sale counts as either saved or being edited, so marking it unsaved is also what starts
    // edit mode.
    SetEditMode(!saved);
}

// The flag and the caption change together because btnNewSaveClick chooses between saving and
// starting anew by m_editing alone.
void TfrmKassa::SetEditMode(bool editing) {
    m_editing = editing;
    m_btnNewSave->setText(editing ? QStringLiteral("Сохранить") : QStringLiteral("Новый"));
}

// Locking also ends edit mode, but unlocking does not start it: the caller does that through
// SetDocSaved.
void TfrmKassa::SetReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    for (QWidget* w : {static_cast<QWidget*>(m_btnKassa), m_panBTNTop, m_panSkidka, m_panProect})
        w->setEnabled(!readOnly);
    if (readOnly)
        SetEditMode(false);
}

void TfrmKassa::showReadOnlyNote() {
    m_strResultSearch->setText(receiptOwed()
                                   ? QStringLiteral("Кассовый чек не напечатан! «КАССА» (F9) - напечатать чек")
                                   : QStringLiteral("Только просмотр, редактирование запрещено!"));
}

// m_hasSale is tested first because the other conditions look into m_sale.
bool TfrmKassa::receiptOwed() const {
    return m_hasSale && !m_sale->isNew() && m_readOnly && fiscalPrinting().owedSales().contains(m_sale->id());
}

void TfrmKassa::owedChanged() {
    RefreshDocList();
    showOwedState();
}

void TfrmKassa::showOwedState() {
    if (!m_hasSale || !m_readOnly)
        return;
    // SetReadOnly has switched this button off; an owed receipt switches it back on, and it goes
    // off again once the receipt is no longer owed.
    m_btnKassa->setEnabled(receiptOwed());
    showReadOnlyNote();
}

void TfrmKassa::showHeader() {
    const TillSaleRecord& s = *m_sale;
    // Shown again after every line: an edit lays its text out again even
    // when it is the same, so only a changed one is set.
    const auto show = [](QLineEdit* e, const QString& text) {
        if (e->text() != text)
            e->setText(text);
    };
    show(m_leNomerDoc, s.isNew() ? QStringLiteral("0") : QString::number(s.number()));
    ui::setTag(m_proectDoc, s.refId(QStringLiteral("id_proect")));
    show(m_proectDoc, s.refName(QStringLiteral("id_proect")));
    show(m_leDK, s.cardNumber());
    // Shown again after every line: the memo lays its text out anew only
    // when the holder changed.
    if (m_memoNameDC->toPlainText() != s.cardHolder())
        m_memoNameDC->setPlainText(s.cardHolder());
}

// ---------------------------------------------------------------------------
// New sale and save

void TfrmKassa::btnNewSaveClick() {
    // A click or F5 during posting is dropped, so the sale is neither saved again nor replaced
    // meanwhile.
    if (m_posting)
        return;
    if (m_editing)
        SaveDoc();
    else
        NewDoc();
}

void TfrmKassa::NewDoc() {
    if (!m_sale)
        return;
    m_strSearch->clear();
    m_strResultSearch->clear();
    m_sale->close();
    m_sale->startNew();
    m_hasSale = true;
    showHeader();
    const TillSaleRecord& s = *m_sale;
    // All four defaults must be above 0. With id_proect at 0 and the rest filled in, defaults is
    // false, both button panels are disabled and the cashier is told why.
    const bool defaults = s.priceType() > 0 && s.refId(QStringLiteral("id_sklad")) > 0 &&
                          s.refId(QStringLiteral("id_kontra")) > 0 && s.refId(QStringLiteral("id_proect")) > 0;
    m_panBTNBot->setEnabled(defaults);
    m_panBTNTop->setEnabled(defaults);
    if (!defaults)
        ShowMessage(kNoDefaults);
    m_readOnly = false;
    // m_panBTNTop is left out because its state was just set from the defaults; calling
    // SetReadOnly(false) here would enable it regardless.
    for (QWidget* w : {static_cast<QWidget*>(m_btnKassa), m_panSkidka, m_panProect})
        w->setEnabled(true);
    openLines();
    SetDocSaved(false);
    RefreshSum();
    if (m_panBTNTop->isEnabled())
        m_strSearch->setFocus();
}

// Saving has three steps: readyToSave checks and tidies the sale, save() stores it, and afterSave
// brings the window in line with the outcome. False means the sale was not saved.
bool TfrmKassa::SaveDoc() {
    if (!readyToSave())
        return false;
    return afterSave(m_sale->save());
}

bool TfrmKassa::readyToSave() {
    if (!m_hasSale || m_readOnly)
        return false;
    const LineTotals t = m_sale->totals();
    // Only a new sale is refused for having no lines; one already stored may be saved empty.
    if (m_sale->isNew() && t.lines == 0) {
        ShowMessage(kNoLines);
        return false;
    }
    // A card that discounted nothing (goods that take no discount) leaves
    // no holder on the sale: the holder goes with the discount sum.
    if (roundTo(t.sumSkd, 2) == 0)
        m_sale->setValue(QStringLiteral("KA_DiskCard"), QString());
    return true;
}

bool TfrmKassa::afterSave(const SaveOutcome& o) {
    if (!o.ok()) {
        // An outcome without a message fails silently. The general "save failed" heading is put
        // only before a Failed status; other refusals show their own text alone.
        if (!o.message.isEmpty())
            ShowMessage(o.status == SaveOutcome::Status::Failed
                            ? doctext::kSaveFailed + QStringLiteral("\r") + o.message
                            : o.message);
        // Posted by another program meanwhile: shown as it stands now.
        if (m_sale->readOnlyReason() == ReadOnlyReason::Posted && !m_sale->isNew())
            LoadDoc(m_sale->id());
        return false;
    }
    // A new sale was shown with number 0, so the header is filled again from the stored sale.
    showHeader();
    openLines();
    SetDocSaved(true);
    RefreshDocList();
    m_fiscal->saved();
    return true;
}

// ---------------------------------------------------------------------------
// Loading

bool TfrmKassa::LoadDoc(int id, SaleReads* sent) {
    if (!m_sale)
        return false;
    m_sale->close();
    // A caller that has already sent the reads passes them in sent; with null, the sale is read
    // here from scratch.
    const bool found = m_sale->load(id, sent ? &sent->header : nullptr);
    m_hasSale = found;
    if (!found) {
        // Nothing of the previous sale stays on screen under another ID.
        m_leNomerDoc->clear();
        m_proectDoc->clear();
        m_leDK->clear();
        m_memoNameDC->clear();
        SetReadOnly(true);
        openLines(); // no sale: an empty grid
        m_stITOGO->clear();
        m_stSumSkidka->clear();
        SetDocSaved(true);
        return false;
    }
    showHeader();
    // NewDoc may have disabled this panel for missing defaults, which do not matter to a stored
    // sale.
    m_panBTNBot->setEnabled(true);
    SetReadOnly(m_sale->isReadOnly());
    if (!m_readOnly)
        m_panBTNTop->setEnabled(true);
    else if (receiptOwed())
        m_btnKassa->setEnabled(true); // it prints the receipt owed
    // The totals are read with the lines shown: one round trip to a server.
    db::Read ownTotals = m_sale->totalsRead();
    db::Read& totals = db::sentOr(sent ? &sent->totals : nullptr, ownTotals);
    // The totals go out before openLines asks for the lines, and RefreshSum collects them
    // afterwards. Collecting them first would add a wait.
    totals.send();
    openLines(false, sent ? &sent->lines : nullptr);
    RefreshSum(&totals);
    // Set last: a loaded sale starts as saved even when it may be edited, so the main button
    // offers a new sale.
    SetDocSaved(true);
    return true;
}

// ---------------------------------------------------------------------------
// The list of the cashier's sales

void TfrmKassa::setPeriod(const QDate& first, const QDate& last) {
    // The end bound is exclusive, as the queries compare dt_doc<:pDateEnd. For 1 to 3 May it is
    // the start of 4 May, so the whole last day is included.
    m_dateBeg = db::dayStart(first);
    m_dateEnd = db::periodEnd(last);
}

void TfrmKassa::LoadDocList() {
    // Reopening the list and selecting a row must not be announced as the cashier's move, which
    // would load another sale.
    const QSignalBlocker block(m_listDoc->selectionModel());
    // A posted sale whose receipt is owed is marked apart.
    QStringList owed;
    for (int id : fiscalPrinting().owedSales())
        owed << QString::number(id);
    // With sales 12 and 15 owed this gives "WHEN ID IN (12,15) THEN 3 ". It stands first in the
    // CASE, so it outranks the other states; with none owed the branch is left out rather than
    // written with an empty list.
    const QString owedState =
        owed.isEmpty() ? QString() : QStringLiteral("WHEN ID IN (%1) THEN 3 ").arg(owed.join(QLatin1Char(',')));
    m_listDoc->open(QStringLiteral("SELECT CASE %2WHEN fl_proved=0 THEN 2 WHEN fl_actual=0 THEN 1 ELSE 0 END AS state, "
                                   "'Реал. № ' || numdoc AS docum, summadoc, ID, fl_proved, fl_actual, dt_doc "
                                   "FROM tDocRaschod WHERE dt_doc>=:pDateBeg AND dt_doc<:pDateEnd AND id_user=%1 "
                                   "ORDER BY dt_doc, ID")
                        .arg(gUser.ID)
                        .arg(owedState),
                    {{":pDateBeg", m_dateBeg}, {":pDateEnd", m_dateEnd}});
    const int rows = m_listDoc->rows()->rowCount();
    // Rows are ordered by date, so the last one is the latest sale.
    if (rows > 0)
        m_listDoc->selectRow(rows - 1);
    m_statPanels[1]->setText(QStringLiteral(" СУММА: ") + formatPlainMoney(listedSalesSum()));
}

double TfrmKassa::listedSalesSum() const {
    // The list holds every sale of the period the sum is of: added up from
    // it, not asked of the database again.
    const ui::QueryRowsModel* rows = m_listDoc->rows();
    // A paged or filtered grid may hold only some of the sales, and adding those up would give too
    // little.
    if (rows->isPaged() || rows->isFiltered())
        return GetUserSalesSum();
    double sum = 0;
    for (int r = 0; r < rows->rowCount(); ++r)
        sum += rows->value(r, QStringLiteral("summadoc")).toDouble();
    return roundTo(sum, 2);
}

// Selects the open sale by ID, or failing that the old row position. If row 5 was selected and
// only 4 rows remain, the last row chosen by LoadDocList stays.
void TfrmKassa::RefreshDocList() {
    const int row = m_listDoc->currentRowIndex();
    LoadDocList();
    // The blocker inside LoadDocList ended with that call, so the selection below needs its own.
    const QSignalBlocker block(m_listDoc->selectionModel());
    if (m_hasSale && !m_sale->isNew() && m_listDoc->locateId(m_sale->id()))
        return;
    const int rows = m_listDoc->rows()->rowCount();
    if (row >= 0 && row < rows)
        m_listDoc->selectRow(row);
}

// The period and user conditions must match those in LoadDocList, or the sum would not belong to
// the list. With no sales SUM gives NULL, which becomes 0.
double TfrmKassa::GetUserSalesSum() const {
    return roundTo(db::scalar(QStringLiteral("SELECT SUM(summadoc) FROM tDocRaschod WHERE ((dt_doc>=:pDateBeg) AND "
                                             "(dt_doc<:pDateEnd) AND (id_user=%1))")
                                  .arg(gUser.ID),
                              {{":pDateBeg", m_dateBeg}, {":pDateEnd", m_dateEnd}})
                       .toDouble(),
                   2);
}

void TfrmKassa::docListRowChanged() {
    // Moving through the list never abandons a sale being edited or posted. Otherwise the row is
    // followed when m_listFollows is set or the cashier is in the list itself.
    if (m_editing || m_posting || !(m_listFollows || m_listDoc->hasFocus()))
        return;
    const int id = m_listDoc->currentId();
    if (id <= 0 || (m_hasSale && m_sale->id() == id))
        return;
    LoadDoc(id);
    if (m_readOnly)
        showReadOnlyNote();
    else
        m_strResultSearch->clear();
}

void TfrmKassa::btnPeriodClick() {
    shell::TfrmPeriod dlg(this);
    dlg.move(mapToGlobal(QPoint(100, m_listDoc->y() + 23)));
    // m_dateEnd is the day after the last one shown, so a day is taken off for the dialog;
    // setPeriod puts it back.
    dlg.SetPeriod(m_dateBeg, m_dateEnd.addDays(-1));
    if (ui::execDialog(dlg) != QDialog::Accepted)
        return;
    setPeriod(dlg.DateBegin().date(), dlg.DateEnd().date());
    RefreshDocList();
}

void TfrmKassa::btnSelProectClick() {
    if (!m_hasSale || m_readOnly)
        return;
    const auto choice = shell::pickFromList(listkind::Proect, 0, this);
    if (!choice)
        return;
    m_sale->setRef(QStringLiteral("id_proect"), choice->id, choice->text);
    showHeader();
    // A new project makes even a loaded sale unsaved, which turns the main button into Save.
    SetDocSaved(false);
}

} // namespace lv::cashdesk
