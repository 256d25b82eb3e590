// The till window's F9: posting, payment, the receipt; the goods receipt.
#include "cashdesk/UnitKassa.h"

#include "cashdesk/KassaFiscal.h"
#include "cashdesk/UnitPrintChek.h"
#include "cashdesk/fiscal/FiscalPrinting.h"
#include "core/app/AplConf.h"
#include "core/app/AplConfK.h"
#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/documents/EditRules.h"
#include "core/params/ParApl.h"
#include "core/services/Rights.h"
#include "core/util/Format.h"
#include "core/util/Messages.h"
#include "documents/SalePrint.h"
#include "platform/DataGrid.h"
#include "platform/ModalRun.h"
#include "platform/SplitButton.h"
#include "platform/report/ReportError.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace lv::cashdesk {

namespace {

// The connection to the database broke before the sale's commit: the server
// rolled the sale back whole, and the till still holds it to be stored again.
const QString kSaleNotStored = QStringLiteral("Связь с сервером базы данных прервалась при сохранении продажи: "
                                              "продажа не сохранена.\rСохраните ее снова (F9).");

// The connection to the database broke, or the database cannot be reached.
bool connectionLost(const db::DbError& e) {
    return e.kind() == db::DbError::Kind::Lost || e.kind() == db::DbError::Kind::Missing;
}

// A database failure as the cashier hears it: a lost connection in the
// till's own words, anything else as the database said it.
QString failureText(const db::DbError& e) {
    return connectionLost(e) ? QStringLiteral("связь с сервером базы данных прервалась.") : e.text();
}

} // namespace

void TfrmKassa::btnKassaClick() {
    // A second F9 while the first still posts does nothing.
    if (m_posting || m_timerPrintChek->isActive() || !m_hasSale)
        return;
    if (m_readOnly) {
        // A paid sale the connection kept from being shown again is shown now.
        if (m_unshownSale > 0 && m_sale->id() == m_unshownSale)
            showPaidSale(m_unshownSale);
        if (receiptOwed())
            printOwedReceipt();
        return;
    }
    // The last F9's commit whose answer the server lost is asked first: the
    // sale is either stored (and shown) or saved now, never twice.
    if (m_saleInDoubt) {
        try {
            db::current().settleDoubt();
        } catch (const db::DbError& e) {
            ShowMessage(e.text());
            return;
        }
        if (m_doubtOutcome) {
            applySaleDoubt();
            return;
        }
    }
    // The sale is saved together with its posting, at the payment moment.
    if (!readyToSave())
        return;
    if (m_tabDoc->isEmpty()) {
        ShowMessage(QStringLiteral("Cтроки документа не заполнены!\rПовторите попытку позже!"));
        return;
    }
    m_posting = true;
    m_btnKassa->setEnabled(false);
    m_panProv->setGeometry(m_tabDoc->mapTo(this, QPoint(0, 0)).x() + m_tabDoc->width() / 2 - 200,
                           m_tabDoc->mapTo(this, QPoint(0, 0)).y() + m_tabDoc->height() / 2 - 50, 400, 100);
    m_panProv->show();
    m_panProv->raise();
    m_timerProvDoc->start();
}

void TfrmKassa::TimerProvDocTimer() {
    m_timerProvDoc->stop();
    // One payment sees one set of parameters, from the save to the posted
    // sale shown again: none is asked of the database twice.
    const ParAplHeld held(m_sale->connection());
    // A sale is paid now: it is dated now (by the clock every till shares),
    // saved and posted under one write lock, so another till posting
    // meanwhile never puts a later sale before it.
    SaveOutcome saved;
    PostOutcome o;
    FiscalPrinting& fiscal = fiscalPrinting();
    // A sale posted here owes its receipt, even to a program killed before
    // it could say which sale it posted.
    if (gAutoKassa == 1)
        fiscal.postingStarts();
    const QDateTime started = db::clockNow(m_sale->connection());
    try {
        // A cashier can only sell: the till never asks about the order of
        // documents. Its sale goes ahead of any document dated later (those
        // are marked to be posted again), and leaves the earlier ones that
        // wait to be posted again to the back office.
        o = m_sale->saveAndPostNow(saved, OrderPolicy{OrderAnswer::Yes, OrderAnswer::No});
    } catch (const db::DbError& e) {
        if (e.kind() == db::DbError::Kind::InDoubt || connectionLost(e)) {
            m_panProv->hide();
            m_posting = false;
            m_btnKassa->setEnabled(true);
            if (e.kind() == db::DbError::Kind::InDoubt) {
                // Stored or not, the server will say: the sale waits for it,
                // and the fiscal layer keeps the posting begun.
                m_saleInDoubt = true;
                m_doubtSince = started;
                m_doubtSale = m_sale->id();
                ShowMessage(e.text());
                return;
            }
            // Lost whole with the connection: the window still holds the
            // sale, and the next F9 stores it once.
            if (gAutoKassa == 1)
                fiscal.salePosted({});
            ShowMessage(kSaleNotStored);
            return;
        }
        saved.status = SaveOutcome::Status::Failed;
        saved.message = e.text();
    }
    m_panProv->hide();
    m_posting = false;
    if (!saved.ok() || !o.ok) {
        if (gAutoKassa == 1)
            fiscal.salePosted({});
        afterSave(saved);
        m_btnKassa->setEnabled(!m_readOnly);
        if (!saved.ok())
            return;
        // The sale stays saved and unposted; the cashier sees why.
        ShowMessage(doctext::kNotPosted + o.message);
        return;
    }
    salePaid();
}

void TfrmKassa::salePaid() {
    // Committed: the sale is stored and posted whatever the connection does
    // from here on. Its receipt is owed from what the till knows of it, and
    // the window holds it as a paid sale (F9 prints its receipt, a scan
    // starts the next sale) before anything is asked of the database again.
    const PostedSale sale{m_sale->id(), m_sale->number(), m_sale->date(),
                          m_sale->value(QStringLiteral("summadoc")).toDouble()};
    FiscalPrinting& fiscal = fiscalPrinting();
    if (gAutoKassa == 1)
        fiscal.salePosted(sale);
    SetReadOnly(true);
    m_leNomerDoc->setText(QString::number(sale.number));
    m_listFollows = true;
    m_unshownSale = sale.id;

    // The card's reminder reads the database: a connection lost there costs
    // the reminder, not the payment.
    try {
        m_fiscal->saved();
    } catch (const db::DbError&) {
    }
    bool print = false;
    if (gAutoKassa == 1) {
        // Owed from now until the register closes its receipt, whatever
        // happens on the way (a cancelled payment, a register that does not
        // answer, the program killed).
        if (!fiscal.enabled()) {
            if (const QString why = fiscal.disabledReason(); !why.isEmpty())
                m_statPanels[2]->setText(why);
        } else if (fiscal.connect()) {
            setWindowOpacity(130 / 255.0);
            TfrmPrintChek pay(this);
            pay.SetMode(0);
            pay.SetSumDoc(sale.total);
            pay.SetSumNal(sale.total);
            pay.setOpenDrawer(m_openDrawer);
            ui::execDialog(pay);
            m_printRequested = pay.printRequested();
            m_cash = pay.sumNal();
            m_openDrawer = pay.openDrawer();
            setWindowOpacity(1.0);
            print = m_printRequested;
        }
    } else if (fCalcSumSdacha) {
        setWindowOpacity(130 / 255.0);
        TfrmPrintChek calc(this);
        calc.SetMode(1);
        calc.SetSumDoc(sale.total);
        calc.SetSumNal(sale.total);
        ui::execDialog(calc);
        setWindowOpacity(1.0);
    }
    if (const std::optional<db::DbError> failed = showPaidSale(sale.id)) {
        // Shown as the till knows it: its number, and its lines and total as
        // they were paid.
        m_btnKassa->setEnabled(receiptOwed());
        showReadOnlyNote();
        m_strSearch->clear();
        ShowMessage(QStringLiteral("Продажа № %1 на сумму %2 сохранена и проведена, но показать ее заново не удалось: ")
                        .arg(sale.number)
                        .arg(formatFloat(QStringLiteral("#,##0.00"), sale.total)) +
                    failureText(*failed) +
                    (!print && receiptOwed() ? QStringLiteral("\rЧек по ней не напечатан: напечатайте его кнопкой "
                                                              "«КАССА» (F9), когда связь восстановится.")
                                             : QString()));
    }
    m_btnNewSave->setFocus();
    if (print)
        m_timerPrintChek->start();
}

std::optional<db::DbError> TfrmKassa::showPaidSale(int id) {
    // The posted sale as it stands now, read-only: its header, its lines and
    // their totals read with the list of sales.
    try {
        SaleReads reads{m_sale->loadRead(id), m_sale->totalsRead(), linesRead()};
        reads.header.send();
        reads.totals.send();
        reads.lines.send();
        RefreshDocList();
        LoadDoc(id, &reads);
    } catch (const db::DbError& e) {
        // The window stays on the paid sale, read-only, whatever the load
        // had reached.
        SetReadOnly(true);
        return e;
    }
    m_unshownSale = 0;
    if (m_readOnly) {
        showReadOnlyNote();
        m_strSearch->clear();
    } else {
        m_strResultSearch->clear();
    }
    return std::nullopt;
}

void TfrmKassa::applySaleDoubt() {
    if (!m_doubtOutcome)
        return;
    const bool committed = *m_doubtOutcome;
    m_doubtOutcome.reset();
    if (!m_saleInDoubt)
        return;
    m_saleInDoubt = false;
    FiscalPrinting& fiscal = fiscalPrinting();
    if (!committed) {
        if (gAutoKassa == 1)
            fiscal.salePosted({});
        ShowMessage(kSaleNotStored);
        return;
    }
    // The till posts one sale at a time, dated when it is paid: the sale this
    // user stored at this till since that F9 began is the one.
    PostedSale sale;
    if (const auto row = db::firstRow(QStringLiteral("SELECT ID, numdoc, dt_doc, summadoc FROM tDocRaschod WHERE "
                                                     "id_user=%1 AND id_kassa=%2 AND dt_doc>=:pSince ORDER BY dt_doc "
                                                     "DESC, ID DESC")
                                          .arg(gUser.ID)
                                          .arg(gDefKassa),
                                      {{":pSince", m_doubtSince}}))
        sale = {row->value(0).toInt(), row->value(1).toInt(), db::fromDbDateTime(row->value(2)),
                row->value(3).toDouble()};
    const int id = sale.id;
    if (gAutoKassa == 1)
        fiscal.salePosted(sale);
    ShowMessage(QStringLiteral("Связь с сервером базы данных прервалась при сохранении продажи: продажа сохранена "
                               "и проведена.") +
                (gAutoKassa == 1 && fiscal.owedSales().contains(id)
                     ? QStringLiteral("\rЧек по ней не напечатан: напечатайте его (F9).")
                     : QString()));
    // Shown in place of the copy the window still holds; a sale begun since
    // stays on screen, and the stored one is in the list.
    if (id > 0 && m_sale->id() == m_doubtSale)
        LoadDoc(id);
    RefreshDocList();
    owedChanged();
}

void TfrmKassa::TimerPrintChekTimer() {
    m_timerPrintChek->stop();
    if (!m_hasSale)
        return;
    // A failed receipt is reported by the fiscal layer; the sale stays posted
    // and its receipt owed. A printed one shows the register ready again:
    // the receipts still owed are offered.
    const int id = m_sale->id();
    runPrinting([this, id] { return fiscalPrinting().printReceipt(id, m_cash, m_openDrawer); });
}

void TfrmKassa::printOwedReceipt() {
    const int id = m_sale->id();
    runPrinting([id] { return fiscalPrinting().printOwed(id); });
}

void TfrmKassa::runPrinting(const std::function<bool()>& print) {
    bool printed = false;
    try {
        printed = print();
    } catch (const db::DbError& e) {
        // The sale's lines could not be read: the register heard nothing.
        ShowMessage(QStringLiteral("Чек не напечатан: ") + failureText(e) +
                    QStringLiteral("\rПродажа сохранена и проведена, чек по ней остается ненапечатанным: напечатайте "
                                   "его кнопкой «КАССА» (F9)."));
    }
    try {
        if (printed)
            fiscalPrinting().settleOwed(false);
        owedChanged();
    } catch (const db::DbError&) {
        // The list is read again at the next action; the shown sale's state
        // needs no database.
        showOwedState();
    }
    refreshFiscalState();
}

void TfrmKassa::btnTovChekClick() {
    if (!m_hasSale)
        return;
    const bool posted =
        !m_sale->isNew() &&
        db::scalar(QStringLiteral("SELECT fl_proved FROM tDocRaschod WHERE ID=%1").arg(m_sale->id())).toInt() != 0;
    if (!posted && GetDefOption(gUser.ID, 17).ID != 1) {
        ShowMessage(doctext::kNoUnpostedPrinting);
        return;
    }
    try {
        ui::ReportProject rep = documents::tillReceiptReport(*m_sale, m_btnLoadPRN->index() == 1);
        // The number the cashier sees: "0" until the sale is saved.
        rep.setParam(QStringLiteral("NomerDoc"), m_leNomerDoc->text());
        rep.execute(this);
    } catch (const ui::ReportError& e) {
        ShowMessage(e.text());
    } catch (const db::DbError& e) {
        ShowMessage(e.text());
    }
}

} // namespace lv::cashdesk
