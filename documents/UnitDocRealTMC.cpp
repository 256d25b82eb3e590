#include "documents/UnitDocRealTMC.h"

#include "core/app/AplConf.h"
#include "core/app/StartValues.h"
#include "core/db/DbError.h"
#include "core/kinds/Kinds.h"
#include "core/util/Format.h"
#include "core/util/IniFile.h"
#include "core/util/Messages.h"
#include "documents/DocPanels.h"
#include "documents/DocParts.h"
#include "documents/FastSearch.h"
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

const char* const kModeOsn = "ModeButOSN";

// Produced items stand out from goods: a red frame round every cell of
// their row, where the row is drawn plainly.
class ProducedItemFrame : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    int vtColumn = -1;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(p, option, index);
        if (vtColumn < 0 || option.state & (QStyle::State_Selected | QStyle::State_HasFocus))
            return;
        if (index.sibling(index.row(), vtColumn).data(Qt::EditRole).toInt() != 1)
            return;
        p->save();
        p->setPen(QPen(Qt::red, 1));
        p->drawRect(option.rect.adjusted(0, 0, -1, -1));
        p->restore();
    }
};

} // namespace

TfrmDocRealTMC::TfrmDocRealTMC(QWidget* parent) : TfrmDocWindow(std::make_unique<SaleRecord>(), parent) {
    setObjectName(QStringLiteral("frmDocRealTMC"));
    QWidget* pan = headerGrid()->parentWidget();
    refEdit(QStringLiteral("id_kontra"))->edit()->setToolTip(QStringLiteral("Покупатель"));
    refEdit(QStringLiteral("id_sklad"))->edit()->setToolTip(QStringLiteral("Склад отгрузки товаров"));
    refEdit(QStringLiteral("id_sklad_gp"))->edit()->setToolTip(QStringLiteral("Склад готовой продукции"));
    refEdit(QStringLiteral("id_proect"))->edit()->setToolTip(QStringLiteral("Проект документа"));

    // Prices and payment.
    const int row = headerRow();
    m_prices = new PricePanel(sale(), pan);
    m_prices->setRepricing([this] { sale().ReCalcSkidka(sale().discountPercent()); });
    headerGrid()->addWidget(m_prices, row, 0);
    m_payment = new PaymentPanel(sale(), pan);
    headerGrid()->addWidget(m_payment, row, 1);

    // The discount card and the base document.
    auto* card = new QHBoxLayout;
    m_leDK = new ui::SelectionEdit(QStringLiteral("Диск. карта:"), QString(), pan);
    m_leDK->setNames(QStringLiteral("leDK"), QStringLiteral("btnDK"), QStringLiteral("btnDelDK"));
    m_leDK->captionLabel()->setMinimumWidth(90);
    m_leDK->edit()->setToolTip(QStringLiteral("Дисконтная карта"));
    m_leDK->selectButton()->setToolTip(QStringLiteral("Добавить дисконтную карту"));
    m_leDK->clearButton()->setToolTip(QStringLiteral("Убрать дисконтную карту"));
    m_leDK->edit()->installEventFilter(this);
    m_stSumSkidka = new QLabel(pan);
    m_stSumSkidka->setObjectName(QStringLiteral("stSumSkidka"));
    m_stSumSkidka->hide();
    card->addWidget(m_leDK, 1);
    card->addWidget(m_stSumSkidka);
    headerGrid()->addLayout(card, row + 1, 0);

    auto* base = new QHBoxLayout;
    m_btnLoadDocOSN = new ui::SplitButton(QStringLiteral("Основание"), pan);
    m_btnLoadDocOSN->setObjectName(QStringLiteral("btnLoadDocOSN"));
    m_btnLoadDocOSN->setHintPrefix(QStringLiteral("Заполнить документ на основании: "));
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
    btnAddSTR()->addItem(QStringLiteral("Продукция"), [this] { N_AddProdClick(); });
    fastSearch()->setProducedItemsAccepted(true);

    m_btnDopParam = ui::namedButton(QStringLiteral("btnDopParam"), QStringLiteral("Параметры..."), this);
    m_btnDopParam->setToolTip(QStringLiteral("Дополнительные параметры"));
    m_btnDopParam->setAutoDefault(false);
    bottomTools()->addWidget(m_btnDopParam);

    for (int i = 0; i < kSaleFormCount; ++i)
        addPrintForm(saleFormCaption(SaleForm(i)), [this, i] { print(SaleForm(i)); });

    auto* frame = new ProducedItemFrame(TabDoc());
    TabDoc()->setItemDelegate(frame);

    follow(m_prices);
    follow(m_payment);
    connect(m_leDK, &ui::SelectionEdit::selectRequested, this, &TfrmDocRealTMC::btnDKClick);
    connect(m_leDK->clearButton(), &QToolButton::clicked, this, &TfrmDocRealTMC::dropCard);
    connect(m_btnDelDocOsn, &QToolButton::clicked, this, &TfrmDocRealTMC::btnDelDocOsnClick);
    connect(m_btnDopParam, &QPushButton::clicked, this, &TfrmDocRealTMC::btnDopParamClick);

    const IniFile ini(aplConfPath());
    m_btnLoadDocOSN->loadIndex(ini, spec().iniSection, QString::fromLatin1(kModeOsn));
}

// ---------------------------------------------------------------------------
// Header

void TfrmDocRealTMC::showHeader() {
    SaleRecord& s = sale();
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
    m_btnDelDocOsn->setVisible(sale().baseId() > 0);
}

QString TfrmDocRealTMC::readHeader() {
    return m_payment->readRecord();
}

void TfrmDocRealTMC::setKindReadOnly(bool readOnly) {
    m_payment->setReadOnly(readOnly);
    m_btnLoadDocOSN->setEnabled(!readOnly);
    m_btnDelDocOsn->setEnabled(!readOnly);
    m_btnDopParam->setEnabled(!readOnly);
}

void TfrmDocRealTMC::showTotals(const LineTotals& t) {
    TfrmDocWindow::showTotals(t);
    m_stSumSkidka->setVisible(t.sumSkd > 0);
    m_stSumSkidka->setText(QStringLiteral("Скидка: ") + twoPlaces(t.sumSkd) + QStringLiteral(" руб"));
}

// ---------------------------------------------------------------------------
// Discount card

void TfrmDocRealTMC::btnDKClick() {
    if (record().isReadOnly())
        return;
    QLineEdit* target = m_leDK->edit();
    refbooks::onSelection(target, [this](int tag, const QString& text) { leDKChange(tag, text); });
    if (!refbooks::askForSelection(target, gShareDK ? spr::ShareDiskont : spr::Diskont, shell::mode::SelectOne))
        refbooks::detachSelection(target);
}

void TfrmDocRealTMC::leDKChange(int tag, const QString& text) {
    refbooks::detachSelection(m_leDK->edit());
    if (tag <= 0 || record().isReadOnly())
        return;
    QString refusal;
    try {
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
    try {
        sale().FillFromDocOsn(kind, id);
    } catch (const db::DbError& e) {
        ShowMessage(e.text());
    }
    showState();
}

void TfrmDocRealTMC::chooseBase(int listKind, int mode, const QString& question) {
    if (record().isReadOnly())
        return;
    refbooks::TfrmSelSpr dlg(this);
    dlg.setDate(record().date());
    if (listKind != listkind::ProdOrders)
        dlg.setKontra(record().refId(QStringLiteral("id_kontra")));
    dlg.SetKindSpr(listKind);
    if (ui::execDialog(dlg) != QDialog::Accepted || dlg.ChosenID() <= 0)
        return;
    m_btnLoadDocOSN->setIndex(mode);
    if (!AskYesNo(question, MsgType::Warning))
        return;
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
    sale().dropBase();
    showBase();
    updateCaption();
}

// ---------------------------------------------------------------------------
// Extra parameters

void TfrmDocRealTMC::btnDopParamClick() {
    if (record().isReadOnly())
        return;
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
    s.markChanged();
    updateCaption();
}

// ---------------------------------------------------------------------------
// Lines

QString TfrmDocRealTMC::gridSql() const {
    const bool working = record().linesTable() == spec().workTable;
    return QStringLiteral("SELECT T1.ID as %1, %2T1.id_tovar as idTov, G.kod, %3 as TovarName, T1.kolvo, E.name as "
                          "NameEI, T1.cena, T1.summa, T1.ndsStavka, T1.ndsSumma, COALESCE(T1.vid_tov,0) as VT, "
                          "T1.sum_skd %4 WHERE T1.id_doc=%5 ORDER BY T1.ID")
        .arg(working ? QStringLiteral("idStrTMP") : QStringLiteral("idStr"),
             working ? QStringLiteral("T1.ID_Str_tab, ") : QString(), SaleRecord::lineNameSql(),
             SaleRecord::linesFromSql(record().linesTable()))
        .arg(record().id());
}

std::vector<ui::QueryRowsModel::Column> TfrmDocRealTMC::gridColumns() const {
    const bool vat = record().vatMode() == 1;
    auto c = pricedLineColumns(record().linesTable() == spec().workTable, vat, vat ? 25 : 42, VatCaptions::Short);
    c.push_back({QStringLiteral("VT"), {}, 0, {}, true});
    c.push_back({QStringLiteral("sum_skd"), {}, 0, {}, true});
    if (auto* frame = dynamic_cast<ProducedItemFrame*>(TabDoc()->itemDelegate()))
        frame->vtColumn = int(c.size()) - 2;
    return c;
}

bool TfrmDocRealTMC::goodsReplaceable(int key) const {
    const auto l = record().line(key);
    return l && l->value(QStringLiteral("vid_tov")).toInt() != 1;
}

QString TfrmDocRealTMC::addGoods(int goods) {
    return sale().addGoods(goods);
}

QString TfrmDocRealTMC::replaceGoods(int key, int goods) {
    return sale().replaceGoods(key, goods);
}

QString TfrmDocRealTMC::addProducedItem(int orderLine) {
    return sale().addProduct(orderLine, 1);
}

bool TfrmDocRealTMC::editableField(const QString& field) const {
    return field == QLatin1String("kolvo") || (field == QLatin1String("cena") && sale().mayChangePrice());
}

QString TfrmDocRealTMC::commitCell(int key, const QString& field, double value) {
    return sale().editLine(key, field, value);
}

void TfrmDocRealTMC::selectionContext(refbooks::TSelContext& c) const {
    TfrmDocWindow::selectionContext(c);
    c.VidTov = 0;
    c.ProcentSk = sale().discountPercent();
    c.ModeDop = refbooks::seldop::Sale;
}

void TfrmDocRealTMC::selectionTaken() {
    sale().selectionTaken();
}

void TfrmDocRealTMC::N_AddProdClick() {
    if (record().isReadOnly())
        return;
    QLineEdit* target = StrNomEdit();
    // The made products are listed around the sale's date.
    target->setToolTip(formatDateTime(record().date()));
    refbooks::onSelection(target, [this](int tag, const QString&) { ProdChange(tag); });
    if (!refbooks::askForSelection(target, spr::Product, shell::mode::SelectOne))
        refbooks::detachSelection(target);
}

void TfrmDocRealTMC::ProdChange(int tag) {
    refbooks::detachSelection(StrNomEdit());
    StrNomEdit()->clear();
    if (tag <= 0 || record().isReadOnly())
        return;
    changeLines([this, tag] { return sale().addProduct(tag, 1); }, true);
}

// ---------------------------------------------------------------------------
// Printing

void TfrmDocRealTMC::print(SaleForm form) {
    if (const QString refusal = record().printRefusal(); !refusal.isEmpty()) {
        ShowMessage(refusal);
        return;
    }
    if (const QString problem = readHeader(); !problem.isEmpty()) {
        ShowMessage(problem);
        return;
    }
    try {
        saleReport(sale(), form).execute(this);
    } catch (const ui::ReportError& e) {
        ShowMessage(e.text());
    } catch (const db::DbError& e) {
        ShowMessage(e.text());
    }
}

// ---------------------------------------------------------------------------
// Keys and closing

bool TfrmDocRealTMC::eventFilter(QObject* watched, QEvent* event) {
    if (m_leDK && watched == m_leDK->edit() && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Insert) {
        btnDKClick();
        return true;
    }
    return TfrmDocWindow::eventFilter(watched, event);
}

void TfrmDocRealTMC::closeEvent(QCloseEvent* e) {
    TfrmDocWindow::closeEvent(e);
    if (!e->isAccepted())
        return;
    IniFile ini(aplConfPath());
    m_btnLoadDocOSN->saveIndex(ini, spec().iniSection, QString::fromLatin1(kModeOsn));
    ini.save();
}

} // namespace lv::documents
