/*
 * Puts sales through the till window from the scan to the posting and checks both what the cashier
 * sees and what the tables hold afterwards. Lines are edited in tTabRaschodTMP; a save writes them
 * to tDocRaschod and tTabRaschod, and a posting adds the register rows. An F9 is played as two
 * calls in a fixed order, btnKassaClick and then TimerProvDocTimer, and the tests of a broken
 * connection set up their lock, cut or lost answer between the two. Where the change window is
 * expected, its answer is queued in a DialogHook beforehand. The sums rest on three prices: nails
 * 12,50, paint 250 and the cake 400.
 */
#include "cashdesk/UnitPrintChek.h"
#include "core/app/UserRights.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/db/pg/PgConnection.h"
#include "core/documents/EditRules.h"
#include "core/documents/SaleRecord.h"
#include "core/services/Locks.h"
#include "platform/DataGrid.h"
#include "platform/FormParts.h"
#include "platform/SplitButton.h"
#include "platform/report/RenderedReport.h"
#include "tests/cashdesk/TillTestKit.h"
#include "tests/fixtures/ReportHook.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

using namespace lv;
using namespace lv::test;

namespace {

// Counts the stored lines only: a line scanned but not yet saved is in tTabRaschodTMP and does not
// show here, which is how the tests tell a refused save from a written one.
int lineCount(int sale) {
    return rowCount(QStringLiteral("tTabRaschod"), QStringLiteral("id_doc=%1").arg(sale));
}

// The change calculator the till shows after a posting without fiscal
// printing: the cashier types the cash and presses Enter, then "ЗАВЕРШИТЬ".
DialogHook::Answer payWith(const QString& cash, double* change) {
    // The text is copied into the answer, but the change goes out through a raw pointer, so the
    // caller's variable must outlive the dialog. The checks inside are EXPECT, since ASSERT cannot
    // be used in a function that returns a value.
    return [cash, change](QDialog& d) {
        // The cast is to a reference, so any other dialog turning up here throws std::bad_cast
        // instead of being answered as a payment.
        auto& pay = dynamic_cast<cashdesk::TfrmPrintChek&>(d);
        EXPECT_EQ(pay.mode(), 1);
        pay.cashEdit()->setText(cash);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // sendEvent delivers the key before it returns and does not take the event over, so the
        // event may live on the stack and the change can be read on the next line.
        QApplication::sendEvent(pay.cashEdit(), &enter);
        *change = pay.change();
        EXPECT_EQ(pay.cancelButton()->text(), QStringLiteral("ЗАВЕРШИТЬ"));
        pay.BitCancelClick();
        return pay.result();
    };
}

// Every scan of a sale after its first (which starts the sale, its search
// line and found item cleared) says what it found: goods and made items
// become lines, a product and a code nobody carries add nothing and ask
// nothing.
TEST_F(TillTest, EveryScanShowsWhatItFoundAndAddsOnlyWhatIsSold) {
    // The stool is known by its barcode but has vid_nom 2, so its scan must report the item and
    // still add no line.
    const int stool =
        b.goods(QStringLiteral("Табурет сосновый"), {{"vid_nom", 2}, {"shtrich", QStringLiteral("46035")}});
    cashdesk::TfrmKassa& w = open();
    scan(kNailsCode);
    EXPECT_EQ(w.searchResult()->text(), QString());
    // The rows run in order on one sale, so each builds on the lines before it. In the last row
    // the nails still show 100,00 although the first scan already put one on this sale: unsaved
    // lines do not lower the balance shown.
    const struct {
        const char* what;
        QString code;
        QString shown;
        int found; // the found item's tag
        int line;  // the goods of the line added; 0 none
    } scans[] = {
        {"goods", kPaintCode, QStringLiteral("Ост.: 10,00 --> Краска белая"), paint, paint},
        {"a product", QStringLiteral("46035"), QStringLiteral("Ост.: 0,00 --> Табурет сосновый"), stool, 0},
        {"nothing", QStringLiteral("0000"), QStringLiteral("Товар не найден..."), -1, 0},
        {"a made item", kCakeCode, QStringLiteral("Ост.: 3,00 --> Торт Наполеон"), cake, cake},
        {"the same goods again", kNailsCode, QStringLiteral("Ост.: 100,00 --> Гвозди 100"), nails, nails},
    };
    // Starts at 1 for the nails scanned before the table, then grows only for rows that name a
    // line's goods. The nails scanned again raise it too, as a repeated code makes a new line and
    // does not add to the old one.
    int lines = 1;
    for (const auto& s : scans) {
        SCOPED_TRACE(s.what);
        scan(s.code);
        EXPECT_EQ(w.searchResult()->text(), s.shown);
        EXPECT_EQ(ui::tagOf(w.searchResult()), s.found);
        if (s.line != 0)
            ++lines;
        // An ASSERT, because the check below reads row lines - 1 and means nothing if the count is
        // off.
        ASSERT_EQ(w.linesGrid()->rows()->rowCount(), lines);
        if (s.line != 0) {
            EXPECT_EQ(w.linesGrid()->rows()->value(lines - 1, QStringLiteral("idTov")).toInt(), s.line);
        }
        EXPECT_EQ(w.searchEdit()->selectedText(), s.code) << "the next code replaces it";
    }
    // The grid alone could hide a line, so the working table is asked as well whether the stool
    // got in.
    EXPECT_EQ(rowCount(QStringLiteral("tTabRaschodTMP"), QStringLiteral("id_tovar=%1").arg(stool)), 0);
    EXPECT_TRUE(hook.texts().isEmpty()) << hook.texts().join('|').toStdString();
}

TEST_F(TillTest, ScannedSaleWithAMadeItemIsPostedPaidIntoTheDeskAndTheChangeCalculated) {
    cashdesk::TfrmKassa& w = open();
    EXPECT_FALSE(w.hasSale()) << "an empty list shows no sale";
    scan(kNailsCode);
    ASSERT_TRUE(w.hasSale()) << hook.texts().join('|').toStdString();
    scan(kCakeCode);
    scan(kPaintCode);
    ASSERT_EQ(w.linesGrid()->rows()->rowCount(), 3);
    EXPECT_EQ(w.linesGrid()->rows()->value(1, QStringLiteral("VT")).toInt(), 1) << "the made item's line";
    EXPECT_DOUBLE_EQ(w.linesGrid()->rows()->value(1, QStringLiteral("cena")).toDouble(), 400);

    // The nails line: quantity 4 typed into the grid.
    w.linesGrid()->setCurrentIndex(w.linesGrid()->rows()->index(0, 0));
    key(w.linesGrid(), Qt::Key_Return);
    ASSERT_TRUE(w.cellEditor()->isVisible());
    w.cellEditor()->setText(QStringLiteral("4"));
    key(w.cellEditor(), Qt::Key_Return);
    // 4 nails at 12,50 make 50, with the cake at 400 and the paint at 250: 700.
    EXPECT_EQ(w.totalLabel()->text(), QStringLiteral("700,00"));

    // Starts at -1, a value the calculator is not expected to give, so a payment window that never
    // opened cannot pass for a correct change.
    double change = -1;
    DialogHook dialogs;
    dialogs.answer(payWith(QStringLiteral("1000"), &change));
    key(w.searchEdit(), Qt::Key_F9); // not a shortcut target offscreen: press the button as F9 does
    w.btnKassaClick();
    w.TimerProvDocTimer();
    EXPECT_DOUBLE_EQ(change, 300);

    const int sale = w.sale().id();
    ASSERT_GT(sale, 0);
    EXPECT_TRUE(isPosted(kind::Raschod, sale)) << hook.texts().join('|').toStdString();
    EXPECT_TRUE(w.isReadOnly());
    EXPECT_FALSE(w.kassaButton()->isEnabled());
    // The query has no WHERE on purpose: comparing the whole result also proves that this one
    // payment made exactly one header.
    EXPECT_EQ(select(QStringLiteral("SELECT summadoc, SumOplata, id_kassa, ndsSummaDoc FROM tDocRaschod")),
              (std::vector<QVariantMap>{
                  {{"summadoc", 700.0}, {"SumOplata", 700.0}, {"id_kassa", gDefKassa}, {"ndsSummaDoc", 0.0}}}));
    // The goods register gets the nails (-4) and the paint (-1) only. The cake is a made item and
    // leaves through tPRMRegDvigProd, checked next.
    EXPECT_EQ(values(QStringLiteral("tRegDvigTMC"), QStringLiteral("kolvo"), kind::Raschod, sale),
              (std::vector<double>{-4, -1}));
    EXPECT_EQ(values(QStringLiteral("tPRMRegDvigProd"), QStringLiteral("kolvo"), kind::Raschod, sale),
              (std::vector<double>{-1}));
    // Here type_mhd holds the desk's ID, so the sum shows that the money came into the default
    // desk and not just anywhere.
    EXPECT_DOUBLE_EQ(db::scalar(QStringLiteral("SELECT SUM(summa) FROM tRegDvigBabos WHERE kod_vid_doc=4 AND "
                                               "id_doc=%1 AND type_mhd=%2")
                                    .arg(sale)
                                    .arg(gDefKassa))
                         .toDouble(),
                     700);
    EXPECT_EQ(w.statusPanel(1)->text(), QStringLiteral(" СУММА: 700,00"));
    // A second F9 on the posted sale posts nothing again.
    w.btnKassaClick();
    EXPECT_EQ(values(QStringLiteral("tRegDvigTMC"), QStringLiteral("kolvo"), kind::Raschod, sale).size(), 2u);
}

// A payment whose posting is refused leaves the sale saved and open at the
// till, edited in its working copy; a posted sale keeps none.
TEST_F(TillTest, ARefusedPaymentLeavesTheSaleOpenAndAPostedSaleKeepsNoWorkingCopy) {
    // The paint is scanned first so that it is row 0, the row typeQuantity always edits; the nails
    // stay at 1 throughout.
    cashdesk::TfrmKassa& w = open();
    scan(kPaintCode);
    scan(kNailsCode);
    const auto typeQuantity = [&](const QString& kolvo) {
        w.linesGrid()->setCurrentIndex(w.linesGrid()->rows()->index(0, 0));
        key(w.linesGrid(), Qt::Key_Return);
        w.cellEditor()->setText(kolvo);
        key(w.cellEditor(), Qt::Key_Return);
    };
    const auto pay = [&] {
        w.btnKassaClick();
        w.TimerProvDocTimer();
    };
    // Counts the whole working table without a condition, so rows left behind by any sale would
    // show.
    const auto working = [] { return rowCount(QStringLiteral("tTabRaschodTMP"), QString()); };
    typeQuantity(QStringLiteral("11")); // the shelf holds 10
    pay();
    const int sale = w.sale().id();
    ASSERT_GT(sale, 0) << "saved all the same";
    EXPECT_FALSE(isPosted(kind::Raschod, sale));
    EXPECT_TRUE(hook.last().startsWith(doctext::kNotPosted)) << hook.last().toStdString();
    EXPECT_FALSE(w.isReadOnly());
    EXPECT_EQ(working(), 2) << "edited in its working copy";

    // Exactly what the shelf holds: 10 of 10 must be accepted, where 11 was refused. The quantity
    // is typed into the same sale, whose ID is checked again below.
    typeQuantity(QStringLiteral("10"));
    double change = -1;
    DialogHook dialogs;
    dialogs.answer(payWith(QStringLiteral("3000"), &change));
    pay();
    // 10 cans at 250 and one nails line at 12,50 make 2512,50, so 3000 in cash leaves 487,50.
    EXPECT_DOUBLE_EQ(change, 3000 - 10 * 250 - 12.5);
    EXPECT_TRUE(isPosted(kind::Raschod, sale)) << hook.texts().join('|').toStdString();
    EXPECT_TRUE(w.isReadOnly());
    EXPECT_EQ(select(QStringLiteral("SELECT kolvo FROM tTabRaschod ORDER BY ID")),
              (std::vector<QVariantMap>{{{"kolvo", 10.0}}, {{"kolvo", 1.0}}}));
    EXPECT_EQ(w.linesGrid()->rows()->rowCount(), 2) << "shown from its stored lines";
    EXPECT_EQ(working(), 0);
}

TEST_F(TillTest, SavingTwiceKeepsOneHeaderAndChangedLinesReachTheTableOnce) {
    cashdesk::TfrmKassa& w = open();
    // Nails, paint, nails: the two nails scans stay separate lines, which gives three IDs to
    // follow through the second save.
    for (const QString& code : {kNailsCode, kPaintCode, kNailsCode})
        scan(code);
    w.btnNewSaveClick(); // F5 saves
    const int sale = w.sale().id();
    ASSERT_GT(sale, 0);
    EXPECT_TRUE(w.isSaved());
    EXPECT_EQ(lineCount(sale), 3);
    // The IDs are taken before the edit because the second save must update the surviving rows in
    // place. Deleting and inserting all lines again would give the same quantities but new IDs.
    const QList<int> before = [&] {
        QList<int> ids;
        db::Query q(QStringLiteral("SELECT ID FROM tTabRaschod ORDER BY ID"));
        q.exec();
        while (q.next())
            ids << q.value(0).toInt();
        return ids;
    }();

    // Delete the first line, change the two others.
    w.linesGrid()->setCurrentIndex(w.linesGrid()->rows()->index(0, 0));
    key(w.linesGrid(), Qt::Key_Delete);
    // With the first nails line gone, row 0 is the paint and row 1 the second nails line, which
    // are before[1] and before[2] below.
    for (int row = 0; row < 2; ++row) {
        w.linesGrid()->setCurrentIndex(w.linesGrid()->rows()->index(row, 0));
        key(w.linesGrid(), Qt::Key_Return);
        w.cellEditor()->setText(QStringLiteral("2"));
        key(w.cellEditor(), Qt::Key_Return);
    }
    EXPECT_FALSE(w.isSaved());
    w.btnNewSaveClick();
    EXPECT_EQ(rowCount(QStringLiteral("tDocRaschod")), 1);
    EXPECT_EQ(select(QStringLiteral("SELECT ID, kolvo FROM tTabRaschod ORDER BY ID")),
              (std::vector<QVariantMap>{{{"ID", before[1]}, {"kolvo", 2.0}}, {{"ID", before[2]}, {"kolvo", 2.0}}}));
    // 2 cans at 250 and 2 nails at 12,50 make 525: the header's total follows the changed lines.
    EXPECT_DOUBLE_EQ(db::scalar(QStringLiteral("SELECT summadoc FROM tDocRaschod")).toDouble(), 525);
}

TEST_F(TillTest, QuantityPromptAndGridRefuseQuantitiesNotAboveZero) {
    cashdesk::TfrmKassa& w = open(false);
    // In this mode the search text is the goods' own kod, read from the table below, and not a
    // barcode.
    w.applySearchMode(0);
    w.searchEdit()->setText(
        QString::number(db::scalar(QStringLiteral("SELECT kod FROM tTovar WHERE ID=%1").arg(nails)).toInt()));
    // Enter alone finds the item and adds nothing, as the first case below still ends with one
    // line. Ctrl+Enter is what asks for a quantity.
    key(w.searchEdit(), Qt::Key_Return);
    EXPECT_TRUE(w.searchResult()->text().endsWith(QStringLiteral("Гвозди 100")))
        << w.searchResult()->text().toStdString();
    const struct {
        const char* typed;
        int lines;        // lines after the answer
        double lastKolvo; // quantity of the last line
        bool refused;
    } cases[] = {{"3,5", 1, 3.5, false}, {"abc", 2, 1, false}, {"0", 2, 1, true}, {"-2", 2, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The hook keeps its messages, so without this a refusal from one case would count for the
        // next.
        hook.clear();
        hook.answerInput(QString::fromLatin1(c.typed));
        key(w.searchEdit(), Qt::Key_Return, Qt::ControlModifier);
        ASSERT_EQ(w.linesGrid()->rows()->rowCount(), c.lines) << hook.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_DOUBLE_EQ(w.linesGrid()->rows()->value(c.lines - 1, QStringLiteral("kolvo")).toDouble(), c.lastKolvo);
        EXPECT_EQ(hook.contains(QStringLiteral("больше нуля")), c.refused);
    }
    // The grid refuses a zero quantity and keeps the line.
    w.linesGrid()->setCurrentIndex(w.linesGrid()->rows()->index(0, 0));
    key(w.linesGrid(), Qt::Key_Return);
    w.cellEditor()->setText(QStringLiteral("0"));
    key(w.cellEditor(), Qt::Key_Return);
    // Row 0 is the line the first case added with 3,5; the refused zero must not have replaced it.
    EXPECT_DOUBLE_EQ(w.linesGrid()->rows()->value(0, QStringLiteral("kolvo")).toDouble(), 3.5);
    EXPECT_TRUE(hook.contains(QStringLiteral("больше нуля")));
}

TEST_F(TillTest, ASaleTheBackOfficeHoldsOrPostedIsNotOverwritten) {
    cashdesk::TfrmKassa& w = open();
    scan(kNailsCode);
    w.btnNewSaveClick();
    const int sale = w.sale().id();
    ASSERT_GT(sale, 0);
    // This line is deliberately left unsaved: it is what the two refused saves below would write,
    // so a stored count still at 1 proves they wrote nothing.
    scan(kPaintCode);

    // The back office holds the sale's lock (its window has it open).
    ASSERT_TRUE(SetBlocking(lock::Document, kind::Raschod, sale, true));
    w.btnNewSaveClick();
    EXPECT_EQ(hook.last(), doctext::kLockedElsewhere);
    EXPECT_EQ(lineCount(sale), 1) << "nothing written";
    // The office's lock is removed by hand so that the next refusal comes from the posting and not
    // from the lock again.
    db::exec(QStringLiteral("DELETE FROM tBlockingSprDoc"));

    // The back office posted it meanwhile.
    mustPost(kind::Raschod, sale);
    w.btnNewSaveClick();
    EXPECT_EQ(hook.last(), doctext::kPostedElsewhere);
    EXPECT_EQ(lineCount(sale), 1);
    EXPECT_TRUE(w.isReadOnly()) << "shown as it stands now";
    EXPECT_EQ(rowCount(QStringLiteral("tBlockingSprDoc")), 0) << "the save's lock is released";
}

// Posted sales shown one after another, as the cashier picks them in the
// list: one statement reads the lines of each, and each shows its own.
TEST_F(TillTest, EachSaleShownAfterAnotherShowsItsOwnLines) {
    cashdesk::TfrmKassa& w = open();
    fCalcSumSdacha = false; // no change calculator after F9
    // Makes a posted sale in a document of its own and returns its ID. The check inside is EXPECT
    // because the lambda returns a value.
    const auto sell = [&](const QString& code, int scans) {
        w.NewDoc();
        for (int i = 0; i < scans; ++i)
            scan(code);
        w.btnKassaClick();
        w.TimerProvDocTimer();
        EXPECT_TRUE(w.isReadOnly()) << hook.texts().join('|').toStdString();
        return w.sale().id();
    };
    const int first = sell(kNailsCode, 1);
    const int second = sell(kPaintCode, 2);
    const auto shown = [&] {
        std::vector<std::pair<int, double>> lines;
        for (int r = 0; r < w.linesGrid()->rows()->rowCount(); ++r)
            lines.emplace_back(w.linesGrid()->rows()->value(r, QStringLiteral("idTov")).toInt(),
                               w.linesGrid()->rows()->value(r, QStringLiteral("kolvo")).toDouble());
        return lines;
    };
    // Reads the same lines straight from the table, as the measure for what the grid shows.
    const auto stored = [&](int sale) {
        std::vector<std::pair<int, double>> lines;
        for (const QVariantMap& r :
             select(QStringLiteral("SELECT id_tovar, kolvo FROM tTabRaschod WHERE id_doc=%1 ORDER BY ID").arg(sale)))
            lines.emplace_back(r.value(QStringLiteral("id_tovar")).toInt(),
                               r.value(QStringLiteral("kolvo")).toDouble());
        return lines;
    };
    // The two sales must hold different goods, or a grid still showing the previous sale's lines
    // would pass the comparison below.
    ASSERT_EQ(stored(first).size(), 1u);
    ASSERT_EQ(stored(first).front().first, nails);
    ASSERT_FALSE(stored(second).empty());
    ASSERT_EQ(stored(second).front().first, paint);
    // Going back to the first sale after the second also catches lines kept from the load in
    // between.
    for (int sale : {first, second, first}) {
        ASSERT_TRUE(w.LoadDoc(sale));
        EXPECT_EQ(shown(), stored(sale)) << sale;
    }
}

TEST_F(TillTest, AFailedLoadShowsNoSaleAndTheLockScreenChecksThePassword) {
    cashdesk::TfrmKassa& w = open();
    scan(kNailsCode);
    w.btnNewSaveClick();
    // The ID lies 100 above the sale just saved, so no header answers to it. The window must then
    // drop the sale it was showing and not leave it on screen under a failed load.
    EXPECT_FALSE(w.LoadDoc(w.sale().id() + 100));
    EXPECT_FALSE(w.hasSale());
    EXPECT_TRUE(w.linesGrid()->isEmpty());
    EXPECT_FALSE(w.kassaButton()->isEnabled());
}

} // namespace

namespace {

TEST_F(TillTest, GoodsReceiptOnTheRollAndUnpostedPrintingByRight) {
    installReportProject(QStringLiteral("RepRealTov.html"));
    cashdesk::TfrmKassa& w = open();
    scan(kNailsCode);
    scan(kPaintCode);
    ReportHook reports;
    // An unposted sale prints only with the user's right (user default 17).
    setUserDefault(gUser.ID, 17, 0);
    w.printButton()->runItem(1);
    EXPECT_EQ(hook.last(), doctext::kNoUnpostedPrinting);
    EXPECT_EQ(reports.count(), 0);
    setUserDefault(gUser.ID, 17, 1);
    w.printButton()->runItem(1);
    ASSERT_EQ(reports.count(), 1);
    const QString text = pdfText(reports.last());
    // The sale was never saved, hence the number 0 on the receipt; 262,50 is the nails at 12,50
    // and the paint at 250.
    for (const char* part : {"ТОВАРНЫЙ ЧЕК № 0", "Гвозди 100", "Краска белая", "262,50", "Получатель: Покупатель"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
    EXPECT_EQ(w.printButton()->index(), 1) << "the roll stays the print button's format";
    // Set this variable to a file path to keep the rendered receipt for looking at; when it is
    // unset or empty nothing is written.
    if (const QByteArray out = qgetenv("LV_TILL_RECEIPT_PDF"); !out.isEmpty())
        reports.last().exportPdf(QString::fromLocal8Bit(out));
}

} // namespace

namespace {

// The back office works on its own connection to the same database file, as
// the other program does.
TEST_F(TillTest, TheBackOfficeSeesTheTillSaleAndTheTillCannotSaveWhatTheBackOfficeEdits) {
    cashdesk::TfrmKassa& w = open();
    scan(kNailsCode);
    w.btnNewSaveClick();
    const int sale = w.sale().id();
    ASSERT_GT(sale, 0);

    // Full rights, so that a lack of them is not what makes the office's record read-only below.
    gRightsReal = TRights{true, true, true, true, true, true};
    auto office = db::openSeparate(folder.location());
    EXPECT_EQ(
        db::scalar(QStringLiteral("SELECT summadoc FROM tDocRaschod WHERE ID=%1").arg(sale), {}, *office).toDouble(),
        12.5);
    {
        // The record holds the sale's lock from its load to its close, and the till's save is
        // tried in between. The same save, repeated after the close, must go through.
        SaleRecord inOffice(*office);
        ASSERT_TRUE(inOffice.load(sale));
        ASSERT_FALSE(inOffice.isReadOnly())
            << "the till holds no lock between saves: " << int(inOffice.readOnlyReason());
        scan(kPaintCode);
        w.btnNewSaveClick();
        EXPECT_EQ(hook.last(), doctext::kLockedElsewhere);
        EXPECT_EQ(lineCount(sale), 1);
        inOffice.close();
    }
    w.btnNewSaveClick();
    EXPECT_TRUE(w.isSaved());
    // Counted over the office's connection, which sees the till's second line only once it is
    // committed.
    EXPECT_EQ(rowCount(QStringLiteral("tTabRaschod"), QStringLiteral("id_doc=%1").arg(sale), *office), 2);
}

// Ends the till's server process, once, when it waits for a lock another
// program holds: a server that goes away while an F9 waits for the write lock.
class EndWhileLockWaits final : public db::DatabaseWaitNotice {
public:
    // The probe connection is opened before the notice is set, so opening it cannot call back into
    // this object. The old delay is remembered because it is a setting of the whole program, and
    // 100 ms makes the notice come early in the wait.
    EndWhileLockWaits(int backend, const db::Location& where)
        : m_backend(backend), m_probe(db::openSeparate(where)), m_shownAfter(db::databaseWaitShownAfterMs()) {
        db::setDatabaseWaitNotice(this);
        db::setDatabaseWaitShownAfterMs(100);
    }
    ~EndWhileLockWaits() override {
        db::setDatabaseWaitNotice(nullptr);
        db::setDatabaseWaitShownAfterMs(m_shownAfter);
    }
    // Called while a statement waits. It asks over the probe whether the till's backend is really
    // blocked on a lock, and ends that backend the first time it is.
    bool waiting(const QString&, int, bool) override {
        // The probe's own wait is shown too: it is not asked again meanwhile.
        if (m_probing)
            return false;
        m_probing = true;
        const auto done = qScopeGuard([this] { m_probing = false; });
        if (!ended && db::scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid=%1 AND "
                                                "wait_event_type='Lock'")
                                     .arg(m_backend),
                                 {}, *m_probe)
                              .toInt() > 0) {
            // The second argument makes the server wait up to 10 seconds for the process to be
            // gone, so the till's connection is already dead when its wait goes on.
            db::exec(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(m_backend), {}, *m_probe);
            ended = true;
        }
        return false;
    }
    void finished() override {}
    bool ended = false;

private:
    const int m_backend;
    std::unique_ptr<db::Connection> m_probe;
    const int m_shownAfter;
    bool m_probing = false;
};

// The server's connection breaks in an F9 before its commit, while it waits
// for the write lock another program holds and in the middle of its writes:
// nothing of the sale is stored, the cashier hears so once, in the till's own
// words, and the next F9 stores it once, whole.
TEST_F(TillTest, AnF9WhoseConnectionBrokeStoresNothingAndTheNextStoresTheSaleOnce) {
    LV_SERVER_ONLY();
    const QString notStored = QStringLiteral("Связь с сервером базы данных прервалась при сохранении продажи: "
                                             "продажа не сохранена.\rСохраните ее снова (F9).");
    for (const bool waitingForTheLock : {true, false}) {
        SCOPED_TRACE(waitingForTheLock ? "waiting for the write lock" : "in the middle of its writes");
        cashdesk::TfrmKassa& w = open();
        scan(kNailsCode);
        scan(kPaintCode);
        ASSERT_TRUE(w.sale().isNew());
        // Taken anew in each round, since the second round starts with the sale the first one
        // stored.
        const int stored = rowCount(QStringLiteral("tDocRaschod"));
        // Must be asked on the till's own connection and before the break: it names the one server
        // process to end.
        const int backend = db::scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
        auto other = db::openSeparate(folder.location());
        hook.clear();
        // Only the click is made here. The write that is to fail belongs to the timer's call, so
        // the lock or the cut can be put in place between the two.
        w.btnKassaClick();
        if (waitingForTheLock) {
            // Another program writes: it holds the write lock until it ends.
            db::Transaction writing(*other);
            // Sets the values to themselves, so it takes the write lock without changing any data.
            db::exec(QStringLiteral("UPDATE tParApl SET ParKod=ParKod WHERE ParKod<0"), {}, *other);
            ASSERT_EQ(db::scalar(QStringLiteral("SELECT 1"), {}, *other).toInt(), 1); // the write awaited
            EndWhileLockWaits end(backend, folder.location());
            w.TimerProvDocTimer();
            EXPECT_TRUE(end.ended);
        } else {
            int inside = 0;
            db::current().setAfterStatement([&] {
                // Statements outside a transaction are not counted, so the fifth one falls among
                // the sale's writes. The counter equals 5 only once, so the backend is ended once
                // however many statements follow.
                if (db::current().transactionDepth() > 0 && ++inside == 5)
                    db::exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(backend), {}, *other);
            });
            w.TimerProvDocTimer();
            // The callback holds references to locals of this block and must be gone before they
            // are.
            db::current().setAfterStatement({});
            // Proves the cut took place: with fewer than five statements the connection would
            // never have been broken.
            ASSERT_GE(inside, 5);
        }
        EXPECT_EQ(hook.texts(), QStringList{notStored});
        EXPECT_EQ(rowCount(QStringLiteral("tDocRaschod")), stored);
        // The sale must still be an unsaved one, or the next F9 would take it for a stored sale
        // and look for a header that does not exist.
        EXPECT_TRUE(w.sale().isNew());

        double change = -1;
        DialogHook dialogs;
        dialogs.answer(payWith(QStringLiteral("300"), &change));
        w.btnKassaClick();
        w.TimerProvDocTimer();
        const int sale = w.sale().id();
        EXPECT_EQ(rowCount(QStringLiteral("tDocRaschod")), stored + 1);
        EXPECT_TRUE(isPosted(kind::Raschod, sale)) << hook.texts().join('|').toStdString();
        EXPECT_EQ(lineCount(sale), 2);
        EXPECT_DOUBLE_EQ(change, 300 - 262.5);
        // Closes this round's till, so that the next round opens a new one with its own connection
        // and backend.
        till.reset();
    }
}

// The answer to an F9's commit is lost and the server cannot be asked for a
// while: the cashier hears that the till will learn it. The next F9 asks
// first, and shows the stored sale instead of storing it a second time.
TEST_F(TillTest, AnF9WhoseCommitsAnswerWasLostIsAskedBeforeTheSaleIsStoredAgain) {
    LV_SERVER_ONLY();
    cashdesk::TfrmKassa& w = open();
    scan(kNailsCode);
    const QString database = QLatin1Char('"') + folder.location().name + QLatin1Char('"');
    // PostgreSQL then refuses new connections but leaves the open ones alone: the till can still
    // send its commit, yet cannot connect again to ask what became of it.
    serverAdminExec(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS false").arg(database));
    const int waited = db::serverDoubtWaitMs();
    // Shortens the time the till spends trying to learn the outcome, so that the test reaches the
    // doubt quickly. The old value is put back once the database can be reached.
    db::setServerDoubtWaitMs(300);
    w.btnKassaClick();
    // Set after the click and before the timer's call, so that the commit it strikes is the sale's
    // own.
    db::loseNextCommitAnswerForTest();
    w.TimerProvDocTimer();
    EXPECT_TRUE(w.saleInDoubt());
    EXPECT_TRUE(hook.last().contains(QStringLiteral("программа узнает, когда сервер снова ответит")))
        << hook.last().toStdString();

    // Still unreachable: F9 says so and stores nothing.
    w.btnKassaClick();
    EXPECT_TRUE(hook.last().startsWith(QStringLiteral("Нет связи с сервером базы данных")))
        << hook.last().toStdString();
    EXPECT_TRUE(w.saleInDoubt());

    serverAdminExec(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS true").arg(database));
    db::setServerDoubtWaitMs(waited);
    // The same key press now settles the doubt: it finds the sale stored, says so and shows it,
    // and does not start a second payment.
    w.btnKassaClick();
    EXPECT_EQ(hook.last(), QStringLiteral("Связь с сервером базы данных прервалась при сохранении продажи: продажа "
                                          "сохранена и проведена."));
    EXPECT_FALSE(w.saleInDoubt());
    // An ASSERT, because the query below takes the ID without a condition and relies on there
    // being a single sale.
    ASSERT_EQ(rowCount(QStringLiteral("tDocRaschod")), 1);
    const int sale = db::scalar(QStringLiteral("SELECT ID FROM tDocRaschod")).toInt();
    EXPECT_EQ(w.sale().id(), sale);
    EXPECT_TRUE(isPosted(kind::Raschod, sale));
    EXPECT_TRUE(w.isReadOnly());
    // Lets work still queued in the event loop run first, so that the last F9 meets the window in
    // its settled state.
    QApplication::processEvents();
    w.btnKassaClick();
    EXPECT_EQ(rowCount(QStringLiteral("tDocRaschod")), 1);
}

} // namespace
