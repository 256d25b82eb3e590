// The exchange window: ticks that follow documents, the kind and period
// with what they remember, the export of what is ticked, and an import run
// on its worker thread that the window waits for before it closes.
#include "core/app/AplConf.h"
#include "core/kinds/Kinds.h"
#include "exchange/RegisterExchange.h"
#include "exchange/UnitExpImp.h"
#include "platform/DataGrid.h"
#include "shell/Dispatch.h"
#include "tests/exchange/ExchangeTestKit.h"
#include "tests/fixtures/DialogHook.h"
#include "tests/fixtures/MessageHook.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

using namespace lv;
using namespace lv::exchange;
using namespace lv::test;

namespace {

// Read once at program start, so documents, periods and expected captions share one date even if
// the run crosses midnight.
const QDate kToday = QDate::currentDate();

// The window works on the shared connection, so its documents are built there, in the test
// folder's database, and not in the fixture's source database.
class ExpImpWindow : public ExchangeTest {
protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        // The window takes its folder and period from these globals when it is constructed, so
        // they must be set before a test creates one. Both bounds are the start of today, which
        // still covers the documents made below at 9:00, 10:00 and 11:00.
        gExportDir = exportFolder();
        gBegPerRealExp = gEndPerRealExp = db::dayStart(kToday);
        Builder here;
        goods = here.goods(QStringLiteral("Гвозди"));
        t1 = here.transfer(QDateTime(kToday, QTime(9, 0)), homeSklad, homeSklad, {{goods, 1}});
        t2 = here.transfer(QDateTime(kToday, QTime(11, 0)), homeSklad, homeSklad, {{goods, 2}});
        here.sale(QDateTime(kToday, QTime(10, 0)), homeSklad, homeBuyer, {{goods, 1, 5}});
    }

    // Looks the row up by document ID, so no test depends on the order of the list.
    int rowOf(TfrmExpImp& w, int id) { return w.TabDoc->rows()->findRow(QStringLiteral("ID"), id); }

    // The kind doubles as the index in the combo box. Qt emits activated only for a user's choice,
    // not for setCurrentIndex, so it is emitted by hand to run the window's handler.
    void chooseKind(TfrmExpImp& w, int kind) {
        w.cbVidDocExport->setCurrentIndex(kind);
        emit w.cbVidDocExport->activated(kind);
    }

    // Delivers the end of the import and shows its result.
    void finishImport(TfrmExpImp& w) {
        // The end of the import reaches the window through the event loop, so waiting alone is not
        // enough: events are pumped until the timer is started, for at most 200 rounds of up to 20
        // ms, about 4 seconds. The timer's handler is then called directly instead of waiting for
        // its interval.
        w.waitForImport();
        for (int i = 0; i < 200 && !w.TimerLoadF->isActive(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(w.TimerLoadF->isActive());
        w.TimerLoadFTimer();
    }

    // As a member it is in place before SetUp and outlives any window declared in a test body.
    MessageHook hook;
    int goods = 0, t1 = 0, t2 = 0;
};

} // namespace

TEST_F(ExpImpWindow, TicksFollowDocumentsAndTheKindClearsThem) {
    TfrmExpImp w;
    w.show();
    EXPECT_EQ(w.objectName(), "frmExpImp");
    EXPECT_EQ(w.windowTitle(), "Выгрузка/Загрузка данных...");
    ASSERT_EQ(w.GetVidDoc(), ExportTransfers);
    ASSERT_EQ(w.TabDoc->rows()->rowCount(), 2);
    EXPECT_EQ(w.TabDoc->rows()->columns().front().caption, "::::");

    w.TabDocCellClick(rowOf(w, t2), 1); // not the tick column
    EXPECT_TRUE(w.ticked().isEmpty());
    w.TabDocCellClick(rowOf(w, t2), 0);
    EXPECT_TRUE(w.isTicked(t2));
    w.TabDocCellClick(rowOf(w, t1), 0);
    w.TabDocCellClick(rowOf(w, t1), 0); // twice: unticked again
    EXPECT_EQ(w.ticked(), QSet<int>{t2});
    // Space on the current row, as by the mouse.
    w.TabDoc->setCurrentIndex(w.TabDoc->model()->index(rowOf(w, t1), 2));
    // sendEvent delivers the key before it returns, so the ticks can be checked on the next line.
    // The current cell is in column 2: Space ticks the row from outside the tick column too.
    const auto space = [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(w.TabDoc, &press);
    };
    space();
    EXPECT_EQ(w.ticked(), (QSet<int>{t1, t2}));
    space();
    EXPECT_EQ(w.ticked(), QSet<int>{t2});

    // The period changes: the tick stays with its transfer.
    w.setPeriod(kToday.addDays(-1), kToday);
    // Ticks are kept by document ID, not by row, so they survive the list being filled again for a
    // wider period.
    EXPECT_TRUE(w.isTicked(t2));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Выгрузка/Загрузка [%1 - %2]")
                                   .arg(kToday.addDays(-1).toString("dd.MM.yyyy"), kToday.toString("dd.MM.yyyy")));

    // Another kind: no tick of a transfer becomes a sale's.
    chooseKind(w, ExportSales);
    EXPECT_EQ(gModeExpFile, ExportSales);
    EXPECT_TRUE(w.ticked().isEmpty());
    ASSERT_EQ(w.TabDoc->rows()->rowCount(), 1);
    chooseKind(w, ExportSummarySale);
    // The summary's row is a goods item, as the name read below shows, so there is no document to
    // tick.
    w.TabDocCellClick(0, 0); // no ticks in a summary
    EXPECT_TRUE(w.ticked().isEmpty());
    EXPECT_EQ(w.TabDoc->rows()->value(0, "name").toString(), "Гвозди");

    chooseKind(w, ExportTransfers);
    // The earlier tick of t2 does not come back with its kind: a change of kind drops ticks for
    // good.
    EXPECT_TRUE(w.ticked().isEmpty());
    w.TabDocCellClick(rowOf(w, t1), 0);
    w.PathFileExp->setText(exportFolder());
    w.btnExportClick();
    EXPECT_EQ(hook.last(), "Данные успешно выгружены!");
    // A transfer is written to the file as a receipt under its own ID. Both transfers lie in the
    // period, but only t1 is ticked, so one row is expected.
    EXPECT_EQ(inFile("SELECT COUNT(*) FROM tDocPrichod").toInt(), 1);
    EXPECT_EQ(inFile("SELECT ID FROM tDocPrichod").toInt(), t1);
}

TEST_F(ExpImpWindow, RemembersKindTabFolderAndPeriodButNotThePriceType) {
    gModeExpFile = ExportSales;
    gExpInp = 1;
    gExportDir = QStringLiteral("/tmp/выгрузка/");
    {
        TfrmExpImp w;
        w.show();
        EXPECT_EQ(w.cbVidDocExport->currentIndex(), ExportSales);
        EXPECT_EQ(w.TypeDo->currentIndex(), 1);
        EXPECT_EQ(w.PathFileExp->text(), "/tmp/выгрузка/");
        EXPECT_EQ(w.edtTypeCenPerem->text(), "По ценам прихода");
        EXPECT_LT(w.priceType(), 1);
        // The tab is remembered at once, while the window is still open.
        w.TypeDo->setCurrentIndex(2);
        EXPECT_EQ(gExpInp, 2);
        w.setPeriod(QDate(2026, 2, 1), QDate(2026, 2, 28));
        // A folder typed by hand is used, not remembered.
        w.PathFileExp->setText(QStringLiteral("/tmp/другая/"));
    }
    // Checked after the window is destroyed, without a close() call. The end of the period is kept
    // as the start of its last day, not as its last moment.
    EXPECT_EQ(gBegPerRealExp, db::dayStart(QDate(2026, 2, 1)));
    EXPECT_EQ(gEndPerRealExp, db::dayStart(QDate(2026, 2, 28)));
    EXPECT_EQ(gExportDir, "/tmp/выгрузка/");
}

TEST_F(ExpImpWindow, ImportRunsOnItsThreadAndTheWindowWaitsForIt) {
    ExportRequest r;
    r.begin = r.end = kToday;
    r.ticked = {t1, t2};
    r.folder = exportFolder();
    // Exported from the same database the file is then loaded into: the transfers come back as
    // receipts, in another table.
    ASSERT_TRUE(exportDocuments(r, db::current()).ok);
    TfrmExpImp w;
    w.show();
    w.TypeDo->setCurrentIndex(1);
    w.btnLoadClick();
    EXPECT_EQ(hook.last(), "Необходимо указать файл для загрузки!");

    w.FileImport->setText(exported());
    w.btnLoadClick();
    ASSERT_TRUE(w.isImporting());
    EXPECT_FALSE(w.btnLoad->isEnabled());
    // isVisibleTo asks whether the bar is shown within the window, whose import tab was selected
    // above.
    EXPECT_TRUE(w.pbProcess->isVisibleTo(&w));
    // Cleared so that the text looked for below can only come from the second click or the refused
    // attempts to close.
    hook.clear();
    w.btnLoadClick(); // not a second run
    w.close();
    EXPECT_TRUE(w.isVisible());
    // Escape in a dialog goes through reject() and not close(), so both ways out must be refused
    // while the import runs.
    w.reject();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(hook.contains("Идет загрузка данных!"));

    finishImport(w);
    // Counts document lines, not quantities: t1 and t2 have one line each, so 2, although their
    // quantities add up to 3.
    EXPECT_EQ(hook.last(), "Загрузка завершена!\rОшибок: 0\rВыгружено строк: 2");
    EXPECT_FALSE(w.pbProcess->isVisibleTo(&w));
    EXPECT_TRUE(w.btnLoad->isEnabled());
    EXPECT_EQ(rowCount("tDocPrichod"), 2);
    // The receipts belong to the importing user, and their counterparty is the default that
    // ExchangeTest::SetUp stored for receipts.
    EXPECT_EQ(rowCount("tDocPrichod", QString("id_user=1 AND fl_proved=0 AND id_kontra=%1").arg(homeKontra)), 2);
    w.reject();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(ExpImpWindow, AFileThatIsNoExchangeFileIsNotLoaded) {
    TfrmExpImp w;
    w.show();
    // A path with no file behind it gets the same answer as an empty field, before any import
    // starts.
    w.FileImport->setText(folder.dbPath() + QStringLiteral("-missing"));
    w.btnLoadClick();
    EXPECT_EQ(hook.last(), "Необходимо указать файл для загрузки!");
    const QString text = folder.path() + QStringLiteral("notes.db");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("просто текст");
    f.close();
    w.FileImport->setText(text);
    w.btnLoadClick();
    // This file exists, so the import does start; its content is rejected during the run, and the
    // message arrives with the result.
    finishImport(w);
    EXPECT_TRUE(hook.last().startsWith("Файл не загружен!\rФайл не является файлом обмена"))
        << hook.last().toStdString();
}

TEST_F(ExpImpWindow, TheMenuOpensItModally) {
    exchange::registerWindows();
    ASSERT_TRUE(shell::isModalWindowRegistered(shell::modal::ExpImp));
    DialogHook dialogs;
    // Answers the modal dialog from inside; without an answer the call that opens it would wait
    // for a user.
    dialogs.answer([](QDialog& d) {
        EXPECT_NE(d.findChild<QPushButton*>("btnExport"), nullptr);
        return int(QDialog::Rejected);
    });
    (*shell::modalFactory(shell::modal::ExpImp))(nullptr);
    EXPECT_EQ(dialogs.shown(), QStringList{"frmExpImp"});
}
