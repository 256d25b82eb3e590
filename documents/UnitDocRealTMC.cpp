/*
 * Builds the sale window on the common document window and adds prices, payment, a discount card,
 * a base document, extra parameters and the printed forms. User actions go to the SaleRecord, and
 * the window is then redrawn from it; where the record refuses or the database fails, the text is
 * shown and the redraw still follows. Read-only records are turned away at the start of the card,
 * base and parameter handlers. The kind of base document last chosen is loaded from the ini file
 * at construction and saved when the window closes.
 */
#include "documents/UnitDocRealTMC.h"

#include "core/app/AplConf.h"
#include "core/app/StartValues.h"
#include "core/db/DbError.h"
#include "core/kinds/Kinds.h"
#include "core/util/Format.h"
#include "core/util/IniFile.h"
#include "core/util/Messages.h"
#include "documents/DocParts.h"
#include "documents/FastSearch.h"
#include "documents/LineGrids.h"
#include "documents/PaymentBox.h"
#include "documents/PriceSettings.h"
#include "documents/UnitParamRealDOC.h"
#include "platform/FormParts.h"
#include "platform/ModalRun.h"
#include "platform/SelectionEdit.h"
#include "platform/SplitButton.h"
#include "platform/report/ReportError.h"
#include "refbooks/SprSelect.h"
#include "refbooks/UnitSelSpr.h"
#include "shell/Dispatch.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>

namespace lv::documents {

namespace {

// The constructor loads the base button's index under this ini key and closeEvent() saves it
// there, so both must use the same one.
const char* const kModeOsn = "ModeButOSN";

} // namespace

// The base window is given a SaleRecord here; sale() is used throughout as a view of that same
// record.
TfrmDocRealTMC::TfrmDocRealTMC(QWidget* parent) : TfrmDocWindow(std::make_unique<SaleRecord>(), parent) {
    setObjectName(QStringLiteral("frmDocRealTMC"));
    QWidget* pan = headerGrid()->parentWidget();
    refEdit(QStringLiteral("id_kontra"))->edit()->setToolTip(QStringLiteral("Покупатель"));
    refEdit(QStringLiteral("id_sklad"))->edit()->setToolTip(QStringLiteral("Склад отгрузки товаров"));
    refEdit(QStringLiteral("id_sklad_gp"))->edit()->setToolTip(QStringLiteral("Склад готовой продукции"));
    refEdit(QStringLiteral("id_proect"))->edit()->setToolTip(QStringLiteral("Проект документа"));

    // Prices and payment.
    const int row = headerRow();
    // The callback reads the discount percent when it is called, not when the window is built, so
    // a card applied later is taken into account.
    m_prices = new PriceSettings(
        sale(), [this] { sale().ReCalcSkidka(sale().discountPercent()); }, pan);
    headerGrid()->addWidget(m_prices, row, 0);
    m_payment = new PaymentBox(sale(), pan);
    headerGrid()->addWidget(m_payment, row, 1);

    // The discount card and the base document.
    auto* card = new QHBoxLayout;
    m_leDK = new ui::SelectionEdit(QStringLiteral("Диск. карта:"), QString(), pan);
    m_leDK->setNames(QStringLiteral("leDK"), QStringLiteral("btnDK"), QStringLiteral("btnDelDK"));
    m_leDK->captionLabel()->setMinimumWidth(90);
    m_leDK->edit()->setToolTip(QStringLiteral("Дисконтная карта"));
    m_leDK->selectButton()->setToolTip(QStringLiteral("Добавить дисконтную карту"));
    m_leDK->clearButton()->setToolTip(QStringLiteral("Убрать дисконтную карту"));
    // Lets eventFilter() catch the Insert key in the card field.
    m_leDK->edit()->installEventFilter(this);
    m_stSumSkidka = new QLabel(pan);
    m_stSumSkidka->setObjectName(QStringLiteral("stSumSkidka"));
    // Stays hidden until showTotals() receives a positive discount.
    m_stSumSkidka->hide();
    card->addWidget(m_leDK, 1);
    card->addWidget(m_stSumSkidka);
    headerGrid()->addLayout(card, row + 1, 0);

    auto* base = new QHBoxLayout;
    m_btnLoadDocOSN = new ui::SplitButton(QStringLiteral("Основание"), pan);
    m_btnLoadDocOSN->setObjectName(QStringLiteral("btnLoadDocOSN"));
    m_btnLoadDocOSN->setHintPrefix(QStringLiteral("Заполнить документ на основании: "));
    // The order of these items is the mode number used by chooseBase() and the index kept in the
    // ini file: 0 reserve, 1 invoice, 2 production order. Moving an item means changing the modes
    // and the kinds table with it, and a saved index would then select another item.
    m_btnLoadDocOSN->addItem(QStringLiteral("Резерв ТМЦ"), [this] { btnSelReservClick(); });
    m_btnLoadDocOSN->addItem(QStringLiteral("Счет"), [this] { N_SchetClick(); });
    m_btnLoadDocOSN->addItem(QStringLiteral("Заказ на ПРОИЗВОДСТВО"), [this] { N_SakProClick(); });
    m_infoDocOsn = new QLabel(pan);
    m_infoDocOsn->setObjectName(QStringLiteral("infoDocOsn"));
    m_infoDocOsn->setToolTip(QStringLiteral("Документ основание"));
    m_btnDelDocOsn =
        ui::toolButton(QStringLiteral("btnDelDocOsn"), QStringLiteral("Удалить ссылку на документ основание"),
                       QStyle::SP_DialogCloseButton, pan);
    base->addWidget(m_btnLoadDocOSN);
    base->addWidget(m_infoDocOsn, 1);
    base->addWidget(m_btnDelDocOsn);
    headerGrid()->addLayout(base, row + 1, 1);

    // Produced items beside goods: from the made products, or by barcode.
    acceptMadeProducts();

    m_btnDopParam = ui::namedButton(QStringLiteral("btnDopParam"), QStringLiteral("Параметры..."), this);
    m_btnDopParam->setToolTip(QStringLiteral("Дополнительные параметры"));
    m_btnDopParam->setAutoDefault(false);
    bottomTools()->addWidget(m_btnDopParam);

    // i is captured by value, because the loop is long over when the user picks a print item; each
    // item keeps its own form number.
    for (int i = 0; i < kSaleFormCount; ++i)
        addPrintForm(saleFormCaption(SaleForm(i)), [this, i] { print(SaleForm(i)); });

    follow(m_prices);
    follow(m_payment);
    connect(m_leDK, &ui::SelectionEdit::selectRequested, this, &TfrmDocRealTMC::btnDKClick);
    connect(m_leDK->clearButton(), &QToolButton::clicked, this, &TfrmDocRealTMC::dropCard);
    connect(m_btnDelDocOsn, &QToolButton::clicked, this, &TfrmDocRealTMC::btnDelDocOsnClick);
    connect(m_btnDopParam, &QPushButton::clicked, this, &TfrmDocRealTMC::btnDopParamClick);

    const IniFile ini(aplConfPath());
    m_btnLoadDocOSN->loadIndex(ini, entry().iniSection, QString::fromLatin1(kModeOsn));
}

// ---------------------------------------------------------------------------
// Header

void TfrmDocRealTMC::showHeader() {
    SaleRecord& s = sale();
    // While this is set, dropCard() returns at once, so filling the card field from the record
    // cannot take the card off the sale.
    m_showingHeader = true;
    m_prices->showRecord();
    m_payment->showRecord();
    // The card is known by its number; its ID is not kept with the sale.
    m_leDK->choose(s.cardNumber().isEmpty() ? 0 : -1, s.cardNumber());
    showBase();
    m_showingHeader = false;
}

void TfrmDocRealTMC::showBase() {
    m_infoDocOsn->setText(sale().baseText());
    m_infoDocOsn->setVisible(!sale().baseText().isEmpty());
    // The text and the delete button are tested separately: the label needs a non-empty text, the
    // button needs a base ID above zero.
    m_btnDelDocOsn->setVisible(sale().baseId() > 0);
}

QString TfrmDocRealTMC::readHeader() {
    // Only the payment is read back here. An empty string means no problem; print() stops on any
    // other.
    return m_payment->readRecord();
}

void TfrmDocRealTMC::setKindReadOnly(bool readOnly) {
    m_payment->setReadOnly(readOnly);
    m_btnLoadDocOSN->setEnabled(!readOnly);
    m_btnDelDocOsn->setEnabled(!readOnly);
    m_btnDopParam->setEnabled(!readOnly);
}

// The base shows its own totals first. A zero discount hides the label, though its text is set all
// the same.
void TfrmDocRealTMC::showTotals(const LineTotals& t) {
    TfrmDocWindow::showTotals(t);
    m_stSumSkidka->setVisible(t.sumSkd > 0);
    m_stSumSkidka->setText(QStringLiteral("Скидка: ") + formatFloat(QStringLiteral("0.00"), t.sumSkd) +
                           QStringLiteral(" руб"));
}

// ---------------------------------------------------------------------------
// Discount card

void TfrmDocRealTMC::btnDKClick() {
    if (record().isReadOnly())
        return;
    QLineEdit* target = m_leDK->edit();
    // The handler is attached before the picker is asked for, so the answer finds it in place. If
    // the request fails it is detached again; otherwise leDKChange() detaches it when the choice
    // arrives.
    refbooks::onSelection(target, [this](int tag, const QString& text) { leDKChange(tag, text); });
    if (!refbooks::askForSelection(target, gShareDK ? spr::ShareDiskont : spr::Diskont, shell::mode::SelectOne))
        refbooks::detachSelection(target);
}

void TfrmDocRealTMC::leDKChange(int tag, const QString& text) {
    // Detached before the early return, so each path leaves the field without a handler and the
    // next choice starts with a fresh one.
    refbooks::detachSelection(m_leDK->edit());
    // The record is tested again because the choice arrives later than the click that asked for
    // it. A tag of zero or less means no card was chosen.
    if (tag <= 0 || record().isReadOnly())
        return;
    QString refusal;
    try {
        // A refusal by the record and a database error end up in the same string, so one message
        // serves both.
        refusal = sale().applyCard(tag, text);
    } catch (const db::DbError& e) {
        refusal = e.text();
    }
    if (!refusal.isEmpty())
        ShowMessage(refusal);
    showState();
}

void TfrmDocRealTMC::dropCard() {
    if (m_showingHeader || record().isReadOnly())
        return;
    try {
        sale().dropCard();
    } catch (const db::DbError& e) {
        ShowMessage(e.text());
    }
    showState();
}

// ---------------------------------------------------------------------------
// Base document

void TfrmDocRealTMC::FillFromDocOsn(int kind, int id) {
    // showState() runs after a failure as well, so the window shows whatever the record holds at
    // that point.
    try {
        sale().FillFromDocOsn(kind, id);
    } catch (const db::DbError& e) {
        ShowMessage(e.text());
    }
    showState();
}

// Shared by the three base commands. listKind selects the list to show, while mode is both the
// button's item index and the index into the kinds table, so it must be 0, 1 or 2.
void TfrmDocRealTMC::chooseBase(int listKind, int mode, const QString& question) {
    if (record().isReadOnly())
        return;
    refbooks::TfrmSelSpr dlg(this);
    dlg.setDate(record().date());
    // Reserves and invoices are offered with the sale's counterparty set in the dialog; production
    // orders are offered without it.
    if (listKind != listkind::ProdOrders)
        dlg.setKontra(record().refId(QStringLiteral("id_kontra")));
    dlg.SetKindSpr(listKind);
    if (ui::execDialog(dlg) != QDialog::Accepted || dlg.ChosenID() <= 0)
        return;
    // Set before the question, so the button remembers this kind of base even if the user then
    // declines to fill the document.
    m_btnLoadDocOSN->setIndex(mode);
    if (!AskYesNo(question, MsgType::Warning))
        return;
    // Listed in mode order: N_SchetClick() passes 1, which gives kind::Schet. A new base kind
    // needs an entry here at the index of its button item.
    static const int kinds[] = {kind::Reserv, kind::Schet, kind::ZakPro};
    FillFromDocOsn(kinds[mode], dlg.ChosenID());
}

void TfrmDocRealTMC::btnSelReservClick() {
    chooseBase(listkind::Reserves, 0, QStringLiteral("Заполнить документ на основании резерва?"));
}

void TfrmDocRealTMC::N_SchetClick() {
    chooseBase(listkind::Invoices, 1, QStringLiteral("Заполнить документ на основании счета?"));
}

void TfrmDocRealTMC::N_SakProClick() {
    chooseBase(listkind::ProdOrders, 2, QStringLiteral("Заполнить документ на основании заказа на ПРОИЗВОДСТВО?"));
}

void TfrmDocRealTMC::btnDelDocOsnClick() {
    if (record().isReadOnly())
        return;
    // The base's label and button and the caption are refreshed, not the whole state as after
    // filling from a base.
    sale().dropBase();
    showBase();
    updateCaption();
}

// ---------------------------------------------------------------------------
// Extra parameters

void TfrmDocRealTMC::btnDopParamClick() {
    if (record().isReadOnly())
        return;
    // The dialog works on copies of five record values. They are written back only after it is
    // accepted, so cancelling leaves the sale untouched.
    SaleRecord& s = sale();
    TfrmParamREAL dlg(this);
    dlg.SetOsnReal(s.value(QStringLiteral("OsnovREAL")).toString());
    dlg.NumSF()->setText(s.value(QStringLiteral("NumDocSF")).toString());
    dlg.setDateSF(s.value(QStringLiteral("DateDocSF")).toDateTime());
    dlg.setModeSF(s.value(QStringLiteral("ModeSF")).toInt());
    dlg.PRDocument()->setText(s.value(QStringLiteral("PrDOC")).toString());
    if (ui::execDialog(dlg) != QDialog::Accepted)
        return;
    s.setValue(QStringLiteral("OsnovREAL"), dlg.GetOsnReal());
    s.setValue(QStringLiteral("NumDocSF"), dlg.NumSF()->text());
    s.setValue(QStringLiteral("DateDocSF"), dlg.dateSF());
    s.setValue(QStringLiteral("ModeSF"), dlg.modeSF());
    s.setValue(QStringLiteral("PrDOC"), dlg.PRDocument()->text());
    // Accepting marks the sale changed without comparing values, so it counts as changed even if
    // nothing was edited.
    s.markChanged();
    updateCaption();
}

// ---------------------------------------------------------------------------
// Lines

QString TfrmDocRealTMC::gridSql() const {
    // The discount sum is fetched beside the priced fields; gridColumns() adds the matching
    // sum_skd entry, with an empty caption and zero width.
    return linesGridSql(record(), kPricedLineFields + QStringLiteral(", T1.sum_skd"));
}

std::vector<ui::QueryRowsModel::Column> TfrmDocRealTMC::gridColumns() const {
    GridColumns c = linesGridKeys(record(), record().vatMode() == 1 ? 25 : 42);
    addPricedColumns(record(), c);
    c.push_back({QStringLiteral("sum_skd"), {}, 0, {}, true});
    addMadeProductColumn(c);
    return c;
}

// False when the line is not found or its vid_tov is 1; any other vid_tov gives true.
bool TfrmDocRealTMC::lineTakesOtherGoods(int key) const {
    const auto l = record().line(key);
    return l && l->value(QStringLiteral("vid_tov")).toInt() != 1;
}

bool TfrmDocRealTMC::editableField(const QString& field) const {
    // The quantity is open to editing by name alone, the price only while the sale allows it.
    // Other fields, summa among them, are refused, whereas a receipt accepts summa.
    return field == QLatin1String("kolvo") || (field == QLatin1String("cena") && sale().mayChangePrice());
}

void TfrmDocRealTMC::selectionContext(refbooks::TSelContext& c) const {
    // The base goes first, so the sale's values are the ones that remain. The picker gets the
    // sale's current discount percent.
    TfrmDocWindow::selectionContext(c);
    c.VidTov = 0;
    c.ProcentSk = sale().discountPercent();
    c.ModeDop = refbooks::seldop::Sale;
}

// ---------------------------------------------------------------------------
// Printing

void TfrmDocRealTMC::print(SaleForm form) {
    // The record's refusal is tested before the header is read, so a refused print leaves the
    // payment in the record as it was.
    if (const QString refusal = record().printRefusal(); !refusal.isEmpty()) {
        ShowMessage(refusal);
        return;
    }
    // Brings the payment widgets into the record before the report is built from it.
    if (const QString problem = readHeader(); !problem.isEmpty()) {
        ShowMessage(problem);
        return;
    }
    try {
        ui::ReportProject report = saleReport(sale(), form);
        if (form == SaleForm::Torg12Landscape || form == SaleForm::Torg12Portrait) {
            // Runs after saleReport() has succeeded, so a form that cannot be built does not get
            // this far, and before the report is shown. The caption follows in case the record has
            // changed.
            sale().keepWaybillBasis();
            updateCaption();
        }
        report.execute(this);
    } catch (const ui::ReportError& e) {
        ShowMessage(e.text());
    } catch (const db::DbError& e) {
        ShowMessage(e.text());
    }
}

// ---------------------------------------------------------------------------
// Keys and closing

bool TfrmDocRealTMC::eventFilter(QObject* watched, QEvent* event) {
    // Insert opens the card picker and is consumed, so the line edit does not handle it as well.
    // Every other event goes on to the base filter.
    if (m_leDK && watched == m_leDK->edit() && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Insert) {
        btnDKClick();
        return true;
    }
    return TfrmDocWindow::eventFilter(watched, event);
}

void TfrmDocRealTMC::closeEvent(QCloseEvent* e) {
    // The base decides first whether the window may close. If it ignores the event, the window
    // stays open and nothing is saved.
    TfrmDocWindow::closeEvent(e);
    if (!e->isAccepted())
        return;
    // The ini file is opened afresh instead of being kept from the constructor, so save() starts
    // from its present contents.
    IniFile ini(aplConfPath());
    m_btnLoadDocOSN->saveIndex(ini, entry().iniSection, QString::fromLatin1(kModeOsn));
    ini.save();
}

} // namespace lv::documents
