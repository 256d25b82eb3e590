// The write-off window, driven as a storekeeper would: opened from the menu
// and the journal, goods by picker, the fill from a transfer, saving,
// posting, who may edit it, and the act printed from what left stock.
#include "core/app/UserRights.h"
#include "core/kinds/Kinds.h"
#include "core/params/ParApl.h"
#include "core/posting/PostDocument.h"
#include "documents/UnitDocSpisTMC.h"
#include "tests/documents/DocWindowTestKit.h"
#include "tests/fixtures/ReportHook.h"

#include <QAction>

namespace lv::test {
namespace {

using documents::TfrmDocSpisTMC;
using documents::TfrmDocWindow;

class SpisWindowTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        setUserDefault(gUser.ID, defopt::SkladRaschod, sklad);
        setUserDefault(gUser.ID, defopt::ProectRaschod, project);
        shop = b.warehouse(QStringLiteral("Магазин"));
    }
    TfrmDocSpisTMC* newWriteOff() { return openDoc<TfrmDocSpisTMC>(form::DocSpisTMC, -1); }
    // A posted receipt of `kolvo` of goods at a price, a batch of its own.
    void receive(int g, double kolvo, double cena, int daysBack) {
        const int r = b.receipt(QDateTime::currentDateTime().addDays(-daysBack), sklad, supplier, {{g, kolvo, cena}});
        ASSERT_TRUE(PostDocument(kind::Prichod, r, true));
    }
    static std::vector<std::pair<QString, double>> shownLines(TfrmDocWindow* w) {
        std::vector<std::pair<QString, double>> out;
        for (int r = 0; r < w->TabDoc()->rows()->rowCount(); ++r)
            out.emplace_back(w->TabDoc()->rows()->value(r, "TovarName").toString(),
                             w->TabDoc()->rows()->value(r, "kolvo").toDouble());
        return out;
    }
    int shop = 0;
};

TEST_F(SpisWindowTest, EnteredFromTheMenuPostedAndReopenedFromTheJournal) {
    receive(goods[0], 10, 10, 5);
    main->findChild<QAction*>(QStringLiteral("N_SpisDoc"))->trigger();
    auto* w = dynamic_cast<TfrmDocSpisTMC*>(active());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Списание ТМЦ (новый)"));
    EXPECT_EQ(w->refEdit("id_sklad")->text(), QStringLiteral("Основной склад"));
    EXPECT_FALSE(w->stWsego()->isVisibleTo(w)); // no money on a write-off

    // A service is refused; goods come with a quantity of 1.
    const int repair = b.service(QStringLiteral("Ремонт"));
    Q_UNUSED(repair);
    key(w->TabDoc(), Qt::Key_Insert);
    chooseInPicker(QStringLiteral("Ремонт"));
    EXPECT_EQ(hook.last(), WriteOffRecord::kServiceRefused);
    key(w->TabDoc(), Qt::Key_Insert);
    chooseInPicker(kNames[0]);
    ASSERT_EQ(shownLines(w), (std::vector<std::pair<QString, double>>{{kNames[0], 1}}));
    key(w->TabDoc(), Qt::Key_Return);
    typeIntoCell(w, QStringLiteral("4"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Списание ТМЦ *"));

    hook.clear();
    w->btnProvesty()->click();
    EXPECT_TRUE(hook.shown().empty()) << hook.texts().join('|').toStdString();
    const int id = w->record().id();
    ASSERT_GT(id, 0);
    EXPECT_TRUE(w->record().isPosted());
    EXPECT_DOUBLE_EQ(
        db::scalar(QStringLiteral("SELECT SUM(kolvo) FROM tRegDvigTMC WHERE kod_vid_doc=3 AND id_doc=%1").arg(id))
            .toDouble(),
        -4);
    w->btnCancelClick();
    settle();

    auto* again = openDoc<TfrmDocSpisTMC>(form::DocSpisTMC, id);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->windowTitle(), QStringLiteral("Списание ТМЦ"));
    EXPECT_EQ(shownLines(again), (std::vector<std::pair<QString, double>>{{kNames[0], 4}}));
    EXPECT_TRUE(again->btnLoadTablDoc()->isEnabled());
}

TEST_F(SpisWindowTest, FilledFromATransferTwiceWithAndWithoutClearing) {
    const int transfer =
        b.transfer(QDateTime::currentDateTime().addDays(-3), sklad, shop, {{goods[1], 2}, {goods[2], 5}});
    TfrmDocSpisTMC* w = newWriteOff();
    DialogHook dialogs;
    // An empty write-off asks nothing.
    dialogs.answer(chooseRow(transfer));
    w->btnLoadTablDoc()->runCurrent();
    EXPECT_TRUE(hook.shown().empty());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Списание ТМЦ *"));
    using Shown = std::vector<std::pair<QString, double>>;
    EXPECT_EQ(shownLines(w), (Shown{{kNames[1], 2}, {kNames[2], 5}}));

    // Not cleared: the lines come again after the others.
    dialogs.answer(chooseRow(transfer));
    hook.answer(MsgResult::No);
    w->btnLoadTablDoc()->runCurrent();
    EXPECT_EQ(hook.last(), QStringLiteral("Очистить таблицу документа?"));
    EXPECT_EQ(shownLines(w), (Shown{{kNames[1], 2}, {kNames[2], 5}, {kNames[1], 2}, {kNames[2], 5}}));
    ASSERT_TRUE(w->btnSaveClick());
    EXPECT_EQ(rowCount("tTabSpisanie", QStringLiteral("id_doc=%1").arg(w->record().id())), 4);

    // Cleared: in place of the stored lines, which go at the save.
    dialogs.answer(chooseRow(transfer));
    hook.answer(MsgResult::Yes);
    w->btnLoadTablDoc()->runCurrent();
    EXPECT_EQ(shownLines(w), (Shown{{kNames[1], 2}, {kNames[2], 5}}));
    ASSERT_TRUE(w->btnSaveClick());
    EXPECT_EQ(rowCount("tTabSpisanie", QStringLiteral("id_doc=%1").arg(w->record().id())), 2);
    EXPECT_EQ(dialogs.shown().size(), 3);
}

TEST_F(SpisWindowTest, AUserAboveLevelOneOnlyLooksAtIt) {
    const int stored = b.writeOff(QDateTime::currentDateTime().addDays(-1), sklad, {{goods[0], 3}});
    db::exec(QStringLiteral("UPDATE tDocSpisan SET id_proect=%1 WHERE ID=%2").arg(project).arg(stored));
    gEnSpisan = false;
    auto* w = openDoc<TfrmDocSpisTMC>(form::DocSpisTMC, stored);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->record().isReadOnly());
    for (QWidget* b :
         std::initializer_list<QWidget*>{w->btnSave(), w->btnProvesty(), w->btnAddSTR(), w->btnLoadTablDoc()})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_EQ(shownLines(w), (std::vector<std::pair<QString, double>>{{kNames[0], 3}}));
    // Nothing asks on closing, nothing was written.
    w->btnCancelClick();
    settle();
    EXPECT_TRUE(hook.shown().empty());
    EXPECT_EQ(rowCount("tTabSpisanieTMP"), 0);
}

TEST_F(SpisWindowTest, TheActPrintsABatchARowAtItsPriceOrAtAChosenType) {
    installReportProject(QStringLiteral("SpisTov.html"));
    SetParApl(par::OrgName, QStringLiteral("ООО Ромашка"));
    setUserDefault(gUser.ID, defopt::PrintUnposted, 0);
    // 7 of the first goods from two batches (5 at 10, 2 at 12); the third
    // has no retail price until after the write-off.
    receive(goods[0], 5, 10, 9);
    receive(goods[0], 10, 12, 8);
    receive(goods[2], 3, 30, 7);
    db::exec(QStringLiteral("DELETE FROM tCena WHERE Id_Tovar=%1 AND Id_TypeCen=%2").arg(goods[2]).arg(retail));
    b.price(goods[2], retail, QDateTime::currentDateTime().addDays(2), 99.0);
    ReportHook reports;
    DialogHook dialogs;
    TfrmDocSpisTMC* w = newWriteOff();
    key(w->TabDoc(), Qt::Key_Insert);
    chooseInPicker(kNames[0]);
    key(w->TabDoc(), Qt::Key_Return);
    typeIntoCell(w, QStringLiteral("7"));
    key(w->TabDoc(), Qt::Key_Insert);
    chooseInPicker(kNames[2]);
    ASSERT_TRUE(w->btnSaveClick());

    // Unposted, and the user may not print unposted documents.
    w->printButton()->runCurrent();
    EXPECT_EQ(hook.last(), doctext::kNoUnpostedPrinting);
    EXPECT_EQ(reports.count(), 0);

    w->btnProvesty()->click();
    ASSERT_TRUE(w->record().isPosted()) << hook.texts().join('|').toStdString();
    // No price type chosen: the batches' own prices.
    dialogs.answer([](QDialog&) { return int(QDialog::Rejected); });
    w->printButton()->runCurrent();
    ASSERT_EQ(reports.count(), 1);
    EXPECT_EQ(reports.last().reportName(), QStringLiteral("SpisTovarF1"));
    const QString text = pdfText(reports.last());
    for (const QString& part : {QStringLiteral("АКТ СПИСАНИЯ ТМЦ № 1"), QStringLiteral("ООО Ромашка"),
                                QStringLiteral("Склад: Основной склад"), QStringLiteral("Цены: Поступление"),
                                QStringLiteral("5,000"), QStringLiteral("2,000"), QStringLiteral("50,00"),
                                QStringLiteral("24,00"), QStringLiteral("30,00"), QStringLiteral("104,00")})
        EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
    EXPECT_EQ(text.count(kNames[0]), 2) << text.toStdString();

    // At the retail prices: both batches at 15; the goods without a retail
    // price on the date still prints, with no price.
    dialogs.answer(chooseRow(retail));
    w->printButton()->runCurrent();
    ASSERT_EQ(reports.count(), 2);
    const QString atRetail = pdfText(reports.last());
    for (const QString& part : {QStringLiteral("Цены: Розничная"), QStringLiteral("75,00"), QStringLiteral("30,00"),
                                QStringLiteral("105,00"), kNames[2]})
        EXPECT_TRUE(atRetail.contains(part)) << part.toStdString() << "\n" << atRetail.toStdString();
    EXPECT_EQ(atRetail.count(kNames[0]), 2);
    EXPECT_FALSE(atRetail.contains(QStringLiteral("99,00")));
}

} // namespace
} // namespace lv::test
