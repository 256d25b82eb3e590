// A file imported again stores only the documents it did not store before:
// after an import that was killed half-way (a second program, kill -9), after
// a complete one, and again a document deleted since. The window asks first
// when the file was loaded before. A database of this structure made by an
// earlier build gets the table that remembers it at its exclusive start, and
// loads no file until then.
#include "core/app/UserRights.h"
#include "core/db/Transaction.h"
#include "core/documents/DeleteDocument.h"
#include "core/kinds/Kinds.h"
#include "core/upgrade/Upgrade.h"
#include "exchange/UnitExpImp.h"
#include "tests/exchange/ExchangeTestKit.h"
#include "tests/fixtures/DbHolder.h"
#include "tests/fixtures/MessageHook.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>

#include <set>

using namespace lv;
using namespace lv::exchange;
using namespace lv::test;

namespace {

const QDate kDay(2026, 3, 10);

class ImportOrigin : public ExchangeTest {
protected:
    // `count` transfers of `lines` lines each, exported as receipts.
    void exportTransfers(int count, int lines) {
        const int unit = src->unit(QStringLiteral("шт"), 796);
        const int from = src->warehouse(QStringLiteral("Центральный"));
        const int to = src->warehouse(QStringLiteral("Магазин"));
        std::vector<int> goods;
        for (int i = 0; i < lines; ++i)
            goods.push_back(src->goods(QStringLiteral("Товар %1").arg(i + 1), {{"id_bas_ei", unit}}));
        QSet<int> ticked;
        db::Transaction tr(*source);
        for (int d = 0; d < count; ++d) {
            std::vector<std::pair<int, double>> l;
            for (int g : goods)
                l.emplace_back(g, d + 1);
            const int id = src->transfer(QDateTime(kDay, QTime(9, 0)).addSecs(d), from, to, l);
            db::exec(QStringLiteral("UPDATE tDocPerem SET koment=:k WHERE ID=%1").arg(id),
                     {{":k", QStringLiteral("Перемещение %1").arg(d + 1)}}, *source);
            ticked.insert(id);
        }
        tr.commit();
        exportKind(ExportTransfers, kDay, kDay, ticked);
    }

    // Every document of the file is here once: by its comment, and by the
    // record of where it came from.
    void expectEachOnce(int count) {
        EXPECT_EQ(rowCount("tDocPrichod"), count);
        EXPECT_EQ(db::scalar("SELECT COUNT(DISTINCT koment) FROM tDocPrichod").toInt(), count);
        EXPECT_EQ(rowCount("tImportDoc"), count);
        EXPECT_EQ(db::scalar("SELECT COUNT(*) FROM tImportDoc O JOIN tDocPrichod D ON D.ID=O.id_doc").toInt(), count);
        EXPECT_EQ(rowCount("tPart"), count);
    }
};

} // namespace

TEST_F(ImportOrigin, AFileImportedAgainStoresOnlyWhatItDidNotStoreBefore) {
    exportTransfers(3, 2);
    const QString checksum = fileChecksum(exported());
    ASSERT_EQ(checksum.size(), 64);
    EXPECT_FALSE(loadedBefore(checksum));

    // An import that ends after its second document, as a program killed
    // there does: each document is its own unit, with its origin (here each
    // its own transaction).
    struct Stop {};
    {
        auto file = openForImport(exported());
        ImportProgress p;
        p.groupDocuments = 1;
        p.position = [](int done) {
            if (done == 2)
                throw Stop{};
        };
        EXPECT_THROW(importDocuments(*file, checksum, db::current(), p), Stop);
    }
    EXPECT_EQ(rowCount("tDocPrichod"), 2);
    EXPECT_EQ(rowCount("tImportDoc"), 2);
    const std::optional<QDateTime> when = loadedBefore(checksum);
    ASSERT_TRUE(when);
    EXPECT_EQ(when->date(), QDate::currentDate());
    EXPECT_EQ(loadedBeforeQuestion(*when), QStringLiteral("Этот файл уже загружен %1. Загрузить еще раз?")
                                               .arg(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))));

    ImportResult r = importFile(exported());
    EXPECT_EQ(r.errors, 0);
    EXPECT_EQ(r.receipts, 1);
    EXPECT_EQ(r.already, 2);
    EXPECT_EQ(r.lines, 2); // only the lines of what was read
    expectEachOnce(3);

    r = importFile(exported());
    EXPECT_EQ(r.receipts, 0);
    EXPECT_EQ(r.already, 3);
    expectEachOnce(3);

    // A document deleted since is loaded again; its record follows it.
    gEnDelGurnal = true;
    gRightsPost.fill(true);
    MessageHook hook;
    hook.setDefaultAnswer(MsgResult::Yes); // "Хотите действительно удалить элемент?"
    const int gone = db::scalar("SELECT ID FROM tDocPrichod WHERE koment='Перемещение 2'").toInt();
    ASSERT_TRUE(DeleteDocument(kind::Prichod, gone).done);
    r = importFile(exported());
    EXPECT_EQ(r.receipts, 1);
    EXPECT_EQ(r.already, 2);
    expectEachOnce(3);
    EXPECT_EQ(rowCount("tDocPrichod", "koment='Перемещение 2'"), 1);
}

// A second program imports the file and is killed at some moment after its
// fourth document (its documents in groups of three, or fewer where a group
// has been open half a second): whatever it left, importing the file again
// completes it, each document once.
TEST_F(ImportOrigin, AKilledImportImportedAgainCompletesTheFile) {
    constexpr int kDocs = 40;
    exportTransfers(kDocs, 30);
    DbHolder other(QStringLiteral("import"), folder.location().toText());
    ASSERT_TRUE(other.ready()) << other.firstLine().toStdString();
    other.send(exported().toUtf8());
    QString line;
    do
        line = other.nextLine();
    while (!line.isEmpty() && line != QLatin1String("stored 4"));
    ASSERT_EQ(line, "stored 4");
    other.kill();

    // A group ends after three documents or half a second, whichever comes
    // first (a loaded machine may end one after a single document): by the
    // fourth, the first group at least is in.
    const int left = rowCount("tDocPrichod");
    EXPECT_GE(left, 1);
    EXPECT_EQ(rowCount("tImportDoc"), left); // a document and its origin, or neither
    const ImportResult r = importFile(exported());
    EXPECT_EQ(r.errors, 0) << r.firstError.toStdString();
    EXPECT_EQ(r.already, left);
    EXPECT_EQ(r.receipts, kDocs - left);
    expectEachOnce(kDocs);
}

TEST_F(ImportOrigin, TheWindowAsksBeforeLoadingAFileAgain) {
    exportTransfers(2, 1);
    MessageHook hook;
    TfrmExpImp w;
    w.show();
    w.FileImport->setText(exported());
    const auto load = [&] {
        hook.clear();
        w.btnLoadClick();
        if (!w.isImporting())
            return;
        w.waitForImport();
        for (int i = 0; i < 200 && !w.TimerLoadF->isActive(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        w.TimerLoadFTimer();
    };
    load();
    EXPECT_TRUE(hook.texts().last().startsWith("Загрузка завершена!\rОшибок: 0"));
    EXPECT_EQ(rowCount("tDocPrichod"), 2);

    const QString asked = loadedBeforeQuestion(*loadedBefore(fileChecksum(exported())));
    hook.setDefaultAnswer(MsgResult::No);
    load();
    EXPECT_EQ(hook.texts(), QStringList{asked});
    EXPECT_FALSE(w.isImporting());

    hook.setDefaultAnswer(MsgResult::Yes);
    load();
    ASSERT_EQ(hook.texts().size(), 2);
    EXPECT_EQ(hook.texts().front(), asked);
    EXPECT_EQ(hook.texts().last(), "Загрузка завершена!\rОшибок: 0\rВыгружено строк: 0\rДокументов, загруженных из "
                                   "этого файла ранее (не загружены повторно): 2");
    EXPECT_EQ(rowCount("tDocPrichod"), 2);
    w.reject();
}

// A database of this structure that an earlier build made has no record of
// origins: no file is loaded into it (nothing could tell a second load from
// the first) until its next exclusive start makes the table.
TEST_F(ImportOrigin, ADatabaseWithoutTheTableGetsItAtItsExclusiveStart) {
    exportTransfers(1, 1);
    db::exec(QStringLiteral("DROP TABLE tImportDoc"));
    const ImportResult refused = importFile(exported());
    EXPECT_TRUE(refused.refused);
    EXPECT_EQ(importSummary(refused), QStringLiteral("Файл не загружен!\r") + upgrade::needExclusiveText());
    EXPECT_EQ(rowCount("tDocPrichod") + rowCount("tTovar"), 0);
    EXPECT_FALSE(loadedBefore(fileChecksum(exported())));

    MessageHook hook;
    {
        db::closeShared();
        auto exclusive = db::openSeparate(folder.location(), db::OpenMode::Exclusive);
        UpgradeDatabase(*exclusive);
    }
    EXPECT_TRUE(hook.texts().isEmpty());
    db::openShared(folder.location());
    EXPECT_TRUE(db::tableNames().contains(QStringLiteral("tImportDoc")));
    const ImportResult r = importFile(exported());
    EXPECT_EQ(r.receipts, 1);
    EXPECT_EQ(rowCount("tImportDoc"), 1);
}
