/*
 * Builds the header of a return window over a ReturnRecord and tells the common document window
 * what its line grid holds. The constructor lays out the base sale row, the price settings and the
 * payment box and wires their signals. The record is the shared state: showHeader() copies it into
 * the widgets, while readHeader() takes the typed sale date and the payment back from them.
 * Actions that change the record directly, such as the calendar or the base sale buttons,
 * therefore have to redraw the fields afterwards.
 */
#include "documents/UnitDocVozwrat.h"

#include "core/kinds/Kinds.h"
#include "core/util/Format.h"
#include "core/util/Messages.h"
#include "documents/DocParts.h"
#include "documents/LineGrids.h"
#include "documents/PaymentBox.h"
#include "documents/PriceSettings.h"
#include "documents/ReturnPrint.h"
#include "platform/FormParts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace lv::documents {

TfrmDocVozwrat::TfrmDocVozwrat(QWidget* parent) : TfrmDocWindow(std::make_unique<ReturnRecord>(), parent) {
    setObjectName(QStringLiteral("frmDocVozwrat"));
    QWidget* pan = headerGrid()->parentWidget();

    // The sale the goods come from, and its date.
    auto* base = new QHBoxLayout;
    // The base sale row sits one row above the price settings and the payment box, which share
    // headerRow().
    headerGrid()->addLayout(base, headerRow() - 1, 1);
    m_btnAddDocOsn = ui::toolButton(QStringLiteral("btnAddDocOsn"), QStringLiteral("Заполнить на основании реализации"),
                                    QStyle::SP_FileDialogContentsView, pan);
    m_btnDelDocOsn =
        ui::toolButton(QStringLiteral("btnDelDocOsn"), QStringLiteral("Удалить ссылку на документ основание"),
                       QStyle::SP_DialogDiscardButton, pan);
    m_infoDocOsn = new QLabel(pan);
    m_infoDocOsn->setObjectName(QStringLiteral("infoDocOsn"));
    m_infoDocOsn->setToolTip(QStringLiteral("Документ основание"));
    auto* vhLabel = new QLabel(QStringLiteral("Дата реализации:"), pan);
    m_leVhDate = new QLineEdit(pan);
    m_leVhDate->setObjectName(QStringLiteral("leVhDate"));
    m_leVhDate->setMaximumWidth(100);
    vhLabel->setBuddy(m_leVhDate);
    // A picked day goes straight into the record, and showBaseSale() then rewrites the date field
    // from it, so the field is not set here.
    m_btnVhDate =
        calendarButton(QStringLiteral("VhDateDoc"), QStringLiteral("Дата реализации"), pan, [this](const QDate& d) {
            // A day chosen by hand is no longer the base sale's.
            ret().setSaleDay(d);
            ret().forgetBaseSale();
            showBaseSale();
            updateCaption();
        });
    base->addWidget(m_btnAddDocOsn);
    base->addWidget(m_btnDelDocOsn);
    base->addWidget(m_infoDocOsn, 1);
    base->addWidget(vhLabel);
    base->addWidget(m_leVhDate);
    base->addWidget(m_btnVhDate);

    // Prices: the price type and the VAT.
    m_prices = new PriceSettings(
        record(), [this] { ret().ReCalcTablCena(); }, pan);
    headerGrid()->addWidget(m_prices, headerRow(), 0);

    // The money paid back.
    m_payment = new PaymentBox(record(), pan);
    headerGrid()->addWidget(m_payment, headerRow(), 1);

    acceptMadeProducts();
    addPrintForm(QStringLiteral("Возвратный чек"), [this] { N_PRN_F1Click(); });

    connect(m_btnAddDocOsn, &QToolButton::clicked, this, &TfrmDocVozwrat::btnAddDocOsnClick);
    connect(m_btnDelDocOsn, &QToolButton::clicked, this, &TfrmDocVozwrat::btnDelDocOsnClick);
    // The VAT columns, the lines and the totals follow the price settings.
    connect(m_prices, &PriceSettings::applied, this, [this] {
        // gridColumns() depends on the record's VAT mode, so a grid drawn before the change no
        // longer fits.
        refreshTab();
        updateCaption();
    });
    connect(m_leVhDate, &QLineEdit::editingFinished, this, &TfrmDocVozwrat::leVhDateExit);
    // The edit only marks the document changed here; the typed values are taken over by the box's
    // readRecord().
    connect(m_payment, &PaymentBox::edited, this, [this] {
        record().markChanged();
        updateCaption();
    });
    watch(m_leVhDate);
}

// ---------------------------------------------------------------------------
// Header

void TfrmDocVozwrat::showHeader() {
    m_prices->showRecord();
    showBaseSale();
    m_payment->showRecord();
}

// An empty title hides the label, and an invalid date leaves the field empty, which readHeader()
// in turn reads as no date.
void TfrmDocVozwrat::showBaseSale() {
    const QString title = ret().baseSaleTitle();
    m_infoDocOsn->setText(title);
    m_infoDocOsn->setVisible(!title.isEmpty());
    const QDateTime sold = ret().saleDate();
    m_leVhDate->setText(sold.isValid() ? formatDate(sold) : QString());
}

// Only tidies the typed text: the record gets the date later, in readHeader(). Setting the text
// from code does not emit editingFinished, so this slot does not call itself again.
void TfrmDocVozwrat::leVhDateExit() {
    const QString text = m_leVhDate->text().trimmed();
    if (text.isEmpty())
        return;
    // A text that is no date is dropped.
    const QDate d = parseDate(text);
    if (!d.isValid())
        m_leVhDate->clear();
    else
        m_leVhDate->setText(formatDate(d));
}

// Returns the message that stops the reading, or else whatever the payment box answers. The date
// goes first, so a wrong one leaves the payment unread.
QString TfrmDocVozwrat::readHeader() {
    ReturnRecord& r = ret();
    const QString text = m_leVhDate->text().trimmed();
    if (text.isEmpty()) {
        // An emptied field removes the date: the record gets an invalid QDateTime.
        r.setSaleDate({});
    } else {
        // For a sale made at 14:35, the same day in the field leaves 14:35 in the record; only
        // another day goes through setSaleDay().
        const QDate d = parseDate(text);
        if (!d.isValid()) {
            m_leVhDate->setFocus();
            return QStringLiteral("Неверная дата реализации!");
        }
        // The moment of the base sale stays while its day is kept.
        if (d != r.saleDate().date())
            r.setSaleDay(d);
    }
    return m_payment->readRecord();
}

// Switches the payment box only; the two base sale buttons ask the record themselves when clicked.
void TfrmDocVozwrat::setKindReadOnly(bool readOnly) {
    m_payment->setReadOnly(readOnly);
}

void TfrmDocVozwrat::btnAddDocOsnClick() {
    if (record().isReadOnly())
        return;
    // Leaving the list without a choice ends here, before the question about filling is asked.
    const auto sale = pickFromList(listkind::Sales, this, record().date());
    if (!sale || !AskYesNo(QStringLiteral("Заполнить документ?"), MsgType::Warning))
        return;
    // What was typed in the payment stays across the fill.
    m_payment->readRecord();
    ret().fillFromSale(sale->ID);
    // The fill changed the record behind the widgets, so they must be shown from it again.
    showState();
}

void TfrmDocVozwrat::btnDelDocOsnClick() {
    if (record().isReadOnly() || ret().baseSale() == 0)
        return;
    ret().forgetBaseSale();
    showBaseSale();
    updateCaption();
}

// ---------------------------------------------------------------------------
// Lines

QString TfrmDocVozwrat::gridSql() const {
    return linesGridSql(record(), kPricedLineFields);
}

std::vector<ui::QueryRowsModel::Column> TfrmDocVozwrat::gridColumns() const {
    // The figure passed on follows the VAT mode, so the columns have to be asked for again
    // whenever that mode changes.
    GridColumns c = linesGridKeys(record(), record().vatMode() == 1 ? 25 : 42);
    addPricedColumns(record(), c);
    addMadeProductColumn(c);
    return c;
}

// A made-product line keeps its product, so other goods cannot be put in it. The cast is repeated
// because ret() is not const.
bool TfrmDocVozwrat::lineTakesOtherGoods(int key) const {
    return !static_cast<const ReturnRecord&>(record()).isProductLine(key);
}

// Just the quantity and the price can be typed in the grid; every other column is refused.
bool TfrmDocVozwrat::editableField(const QString& field) const {
    return field == QLatin1String("kolvo") || field == QLatin1String("cena");
}

// ---------------------------------------------------------------------------
// Printing

void TfrmDocVozwrat::N_PRN_F1Click() {
    // The receipt is composed inside the callback, so nothing is built when printing is not
    // allowed.
    if (printAllowed())
        runReport([this] { return returnReceipt(ret()); });
}

} // namespace lv::documents
