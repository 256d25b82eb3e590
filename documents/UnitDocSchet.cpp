#include "documents/UnitDocSchet.h"

#include "core/db/DbError.h"
#include "core/documents/BaseDocument.h"
#include "core/util/Messages.h"
#include "documents/FastSearch.h"
#include "documents/InvoicePrint.h"
#include "documents/UnitCenaDoc.h"
#include "platform/FormParts.h"
#include "platform/SelectionEdit.h"
#include "platform/report/ReportError.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace lv::documents {

namespace {
const QString kMoney = QStringLiteral("#,##0.00");
} // namespace

TfrmDocSchet::TfrmDocSchet(QWidget* parent) : TfrmDocWindow(std::make_unique<InvoiceRecord>(), parent) {
    setObjectName(QStringLiteral("frmDocSchet"));
    QWidget* pan = headerGrid()->parentWidget();
    refEdit(QStringLiteral("id_kontra"))->edit()->setToolTip(QStringLiteral("Покупатель"));

    // Prices: the invoice's price type and VAT.
    auto* prices = new QHBoxLayout;
    headerGrid()->addLayout(prices, headerRow(), 0);
    m_btnCenaDoc = ui::namedButton(QStringLiteral("btnCenaDoc"), QStringLiteral("Цены"), pan);
    m_btnCenaDoc->setToolTip(QStringLiteral("Тип цен и НДС документа"));
    m_btnCenaDoc->setAutoDefault(false);
    m_labTypeCen = new QLabel(pan);
    m_labTypeCen->setObjectName(QStringLiteral("labTypeCen"));
    m_labNDS = new QLabel(pan);
    m_labNDS->setObjectName(QStringLiteral("labNDS"));
    prices->addWidget(m_btnCenaDoc);
    prices->addWidget(m_labTypeCen, 1);
    prices->addWidget(m_labNDS);

    // The production order the invoice was filled from.
    m_infoDocOsn = new QLabel(pan);
    m_infoDocOsn->setObjectName(QStringLiteral("infoDocOsn"));
    m_infoDocOsn->setToolTip(QStringLiteral("Документ основание"));
    headerGrid()->addWidget(m_infoDocOsn, headerRow(), 1);

    // An invoice is written from the goods book and the made products, not
    // at the counter: no quick search and no scanner.
    for (QToolButton* b : {fastSearch()->codeButton(), fastSearch()->articleButton(), fastSearch()->barcodeButton()})
        b->hide();
    acceptMadeProducts();
    addPrintForm(QStringLiteral("Счет (Ф-1)"), [this] { N_Schet_F1Click(); });

    connect(m_btnCenaDoc, &QPushButton::clicked, this, &TfrmDocSchet::btnCenaDocClick);
}

// ---------------------------------------------------------------------------
// Header

void TfrmDocSchet::showHeader() {
    m_labTypeCen->setText(invoice().priceType() > 0 ? invoice().refName(QStringLiteral("id_typeCena")) : QString());
    SetVatMode();
    showBase();
}

void TfrmDocSchet::SetVatMode() {
    m_labNDS->setText(invoice().vatText());
    const bool vat = invoice().vatMode() == 1;
    const auto& columns = TabDoc()->rows()->columns();
    for (int i = 0; i < int(columns.size()); ++i) {
        const QString& f = columns[i].field;
        if (f == QLatin1String("ndsStavka") || f == QLatin1String("ndsSumma"))
            TabDoc()->setColumnHidden(i, !vat);
    }
}

void TfrmDocSchet::showBase() {
    m_infoDocOsn->setText(invoice().baseText());
    m_infoDocOsn->setVisible(!invoice().baseText().isEmpty());
}

void TfrmDocSchet::FillFromBaseDoc(int docKind, int id) {
    if (record().isReadOnly())
        return;
    bool filled = false;
    try {
        filled = invoice().FillFromBaseDoc(docKind, id);
    } catch (const db::DbError& e) {
        ShowMessage(e.text());
    }
    if (!filled)
        return;
    refreshTab();
    for (const char* column : {"id_kontra", "id_sklad", "id_proect"}) {
        const QString c = QString::fromLatin1(column);
        refEdit(c)->choose(invoice().refId(c), invoice().refName(c));
    }
    showBase();
    updateCaption();
}

void TfrmDocSchet::btnCenaDocClick() {
    if (record().isReadOnly())
        return;
    InvoiceRecord& r = invoice();
    const bool recalc = editDocPrices(r, this);
    m_labTypeCen->setText(r.priceType() > 0 ? r.refName(QStringLiteral("id_typeCena")) : QString());
    SetVatMode();
    if (recalc) {
        r.ReCalcTablCena();
        refreshTab();
    }
    updateTotals();
    updateCaption();
}

// ---------------------------------------------------------------------------
// Lines

QString TfrmDocSchet::gridSql() const {
    const bool working = record().linesTable() == spec().workTable;
    return QStringLiteral("SELECT %1, T1.id_tovar AS idTov, G.kod, %2 AS TovarName, T1.kolvo, E.Name AS NameEI, "
                          "T1.cena, T1.summa, T1.ndsStavka, T1.ndsSumma, COALESCE(T1.vid_tov,0) AS VT %3 "
                          "WHERE T1.id_doc=%4 ORDER BY T1.ID")
        .arg(working ? QStringLiteral("T1.ID AS idStrTMP, T1.ID_Str_tab") : QStringLiteral("T1.ID AS idStr"),
             lineNameSql(), linesWithProductsFrom(record().linesTable()))
        .arg(record().id());
}

std::vector<ui::QueryRowsModel::Column> TfrmDocSchet::gridColumns() const {
    const bool working = record().linesTable() == spec().workTable;
    const bool vat = record().vatMode() == 1;
    std::vector<ui::QueryRowsModel::Column> c;
    c.push_back({working ? QStringLiteral("idStrTMP") : QStringLiteral("idStr"), {}, 0, {}, true});
    if (working)
        c.push_back({QStringLiteral("ID_Str_tab"), {}, 0, {}, true});
    c.push_back({QStringLiteral("idTov"), {}, 0, {}, true});
    c.push_back({QStringLiteral("kod"), QStringLiteral("Код"), 8});
    c.push_back({QStringLiteral("TovarName"), QStringLiteral("Наименование товара"), vat ? 25 : 42});
    c.push_back({QStringLiteral("kolvo"), QStringLiteral("Кол-во"), 9, QStringLiteral("#0.000")});
    c.push_back({QStringLiteral("NameEI"), QStringLiteral("Ед.изм"), 7, {}, false, false, Qt::AlignCenter});
    c.push_back({QStringLiteral("cena"), QStringLiteral("Цена"), 10, kMoney});
    c.push_back({QStringLiteral("summa"), QStringLiteral("Сумма"), 10, kMoney});
    c.push_back({QStringLiteral("ndsStavka"), QStringLiteral("НДС,%"), 6, QStringLiteral("#0.##"), !vat});
    c.push_back({QStringLiteral("ndsSumma"), QStringLiteral("СуммаНДС"), 9, kMoney, !vat});
    c.push_back({QStringLiteral("VT"), {}, 0, {}, true});
    return c;
}

QString TfrmDocSchet::addGoods(int goods) {
    return invoice().addGoods(goods);
}

QString TfrmDocSchet::replaceGoods(int key, int goods) {
    return invoice().replaceGoods(key, goods);
}

QString TfrmDocSchet::addProduct(int orderLine) {
    return invoice().addProduct(orderLine);
}

bool TfrmDocSchet::lineTakesOtherGoods(int key) const {
    return !invoice().isProductLine(key);
}

bool TfrmDocSchet::editableField(const QString& field) const {
    return field == QLatin1String("kolvo") || field == QLatin1String("cena");
}

QString TfrmDocSchet::commitCell(int key, const QString& field, double value) {
    return invoice().editLine(key, field, value);
}

// ---------------------------------------------------------------------------
// Printing

void TfrmDocSchet::N_Schet_F1Click() {
    try {
        invoiceReport(invoice()).execute(this);
    } catch (const ui::ReportError& e) {
        ShowMessage(e.text());
    } catch (const db::DbError& e) {
        ShowMessage(e.text());
    }
}

} // namespace lv::documents
