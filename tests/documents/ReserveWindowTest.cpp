// The reserve window, driven as a sales clerk would: goods set aside for a
// buyer at sale prices, saved and posted; and a reserve that a sale
// realised, which stays the sale's whatever the windows do.
#include "core/posting/PostDocument.h"
#include "documents/UnitCenaDoc.h"
#include "documents/UnitDocReservTMC.h"
#include "platform/SplitButton.h"
#include "shell/HeardForm.h"
#include "tests/documents/DocWindowTestKit.h"
#include "tests/fixtures/DialogHook.h"

#include <QCheckBox>
#include <QLabel>

namespace lv::test {
namespace {

using documents::TfrmDocReservTMC;

// Each test here starts with a sale warehouse, a buyer and a project stored as the user's
// defaults, so a new reserve opens with them filled in. The helpers cover the two ways a test gets
// a reserve: typed into the window with newReserve() and addGoods(), or written straight to the
// database with reserveRealisedBy().
class ReserveWindowTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        // The base SetUp has to run first: the builder, the warehouse and the project used below
        // come from it. The buyer in turn must exist before its id can be stored as a default.
        DocumentWindowTest::SetUp();
        buyer = b.counterparty(QStringLiteral("ИП Покупатель"));
        for (const auto& [code, value] : std::initializer_list<std::pair<int, int>>{
                 {defopt::SkladRaschod, sklad}, {defopt::KontraRaschod, buyer}, {defopt::ProectRaschod, project}})
            setUserDefault(gUser.ID, code, value);
        gRightsReal = TRights{true, true, true, true, true, true};
    }
    TfrmDocReservTMC* newReserve() { return openDoc<TfrmDocReservTMC>(form::DocReservTMC, -1); }
    // Goods through the picker (Insert in the grid), then its quantity.
    void addGoods(TfrmDocReservTMC* w, int i, const QString& quantity) {
        // The order of keys matters: after the picker closes, the cursor is expected in the
        // quantity cell, and Return opens that cell for typing. If the cursor were elsewhere, the
        // quantity would go into another field, so the assertion stops the helper there. It ends
        // only the helper, and the calling test goes on.
        key(w->TabDoc(), Qt::Key_Insert);
        chooseInPicker(kNames[i]);
        ASSERT_EQ(currentField(w), QStringLiteral("kolvo"));
        key(w->TabDoc(), Qt::Key_Return);
        typeIntoCell(w, quantity);
    }
    // A stored, posted reserve of 2 nails, realised by a posted sale when
    // `baseKind` is given (0 as sales stored before they kept their base kind).
    int reserveRealisedBy(std::optional<int> baseKind, int* sale = nullptr) {
        // The reserve is dated three days ago and the sale one day later, so a caller that checks
        // the sale's date must expect two days ago. With std::nullopt no sale is made, and the
        // reserve stays posted and without an owner. EXPECT is used instead of ASSERT because
        // ASSERT cannot be used in a function that returns a value.
        const QDateTime day(QDate::currentDate().addDays(-3), QTime(10, 0));
        const int reserve =
            b.reserve(day, sklad, buyer, {{goods[0], 2, 15}}, {{"id_proect", project}, {"id_typeCena", retail}});
        EXPECT_TRUE(PostDocument(kind::Reserv, reserve, true));
        if (baseKind) {
            const int s = b.document(kind::Raschod, day.addDays(1),
                                     {{"id_kontra", buyer},
                                      {"id_sklad", sklad},
                                      {"id_proect", project},
                                      {"id_DocOsn", reserve},
                                      {"typeDocOsn", *baseKind},
                                      {"summadoc", 0.0},
                                      {"ndsInSumma", 0}});
            EXPECT_TRUE(PostDocument(kind::Raschod, s, true)) << lastError().toStdString();
            if (sale)
                *sale = s;
        }
        return reserve;
    }
    // Reads the id of the sale that realised the reserve from the database rather than from a
    // window, so the answer holds even when an open window has stale data. A NULL column comes
    // back as 0, meaning no owner.
    static int owner(int reserve) {
        return db::scalar(QStringLiteral("SELECT id_DocReal FROM tDocReserv WHERE ID=%1").arg(reserve)).toInt();
    }
    int buyer = 0;
};

TEST_F(ReserveWindowTest, GoodsAreReservedForABuyerAtSalePrices) {
    // The window is opened through the menu action here, not through openDoc(), so the test covers
    // that route as well and has to fetch the window with active().
    main->action("N_Reserv")->trigger();
    auto* w = dynamic_cast<TfrmDocReservTMC*>(active());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Резерв ТМЦ (новый)"));
    EXPECT_EQ(w->refEdit("id_kontra")->text(), QStringLiteral("ИП Покупатель"));
    EXPECT_EQ(w->refEdit("id_sklad")->tag(), sklad);
    EXPECT_EQ(w->labTypeCen()->text(), QStringLiteral("Розничная"));
    EXPECT_EQ(w->infoDocOsn()->text(), QString());

    addGoods(w, 0, QStringLiteral("3"));
    addGoods(w, 2, QStringLiteral("1.5")); // a point on a comma workstation
    EXPECT_EQ(w->TabDoc()->rows()->rowCount(), 2);
    // 3 at the retail price of 15 gives 45, and 1.5 at 45 gives 67.5; together they make the
    // 112,50 shown as the total.
    EXPECT_DOUBLE_EQ(w->TabDoc()->rows()->value(0, "summa").toDouble(), 45);
    EXPECT_DOUBLE_EQ(w->TabDoc()->rows()->value(1, "summa").toDouble(), 67.5);
    EXPECT_EQ(w->stWsego()->text(), QStringLiteral("112,50"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Резерв ТМЦ *"));

    // The price column edits too; the sum follows.
    w->TabDoc()->setCurrentIndex(w->TabDoc()->rows()->index(0, 0));
    // The price column is looked up by its field name, so the test does not depend on the order of
    // the columns. The row stays 0, the line with quantity 3, and the new price of 16 turns its
    // sum into 48.
    const auto& cols = w->TabDoc()->rows()->columns();
    for (int c = 0; c < int(cols.size()); ++c)
        if (cols[c].field == QLatin1String("cena"))
            w->TabDoc()->setCurrentIndex(w->TabDoc()->rows()->index(0, c));
    key(w->TabDoc(), Qt::Key_Return);
    typeIntoCell(w, QStringLiteral("16"));
    EXPECT_DOUBLE_EQ(w->TabDoc()->rows()->value(0, "summa").toDouble(), 48);

    // The reserve has never been saved, so this one click must both store it and post it. An empty
    // list of shown messages proves that it did so without asking or complaining.
    w->btnProvesty()->click();
    EXPECT_TRUE(hook.shown().empty()) << hook.texts().join('|').toStdString();
    const int id = w->record().id();
    ASSERT_GT(id, 0);
    EXPECT_TRUE(w->record().isPosted());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Резерв ТМЦ"));
    EXPECT_EQ(rowCount("tTabReserv", QStringLiteral("id_doc=%1").arg(id)), 2);
    EXPECT_EQ(rowCount("tRegReservTov", QStringLiteral("id_doc=%1").arg(id)), 2);
    // The stored total has to include the price edited by hand: 48 + 67.5 = 115.5, not the 112.5
    // of the first prices.
    EXPECT_DOUBLE_EQ(db::scalar(QStringLiteral("SELECT summadoc FROM tDocReserv WHERE ID=%1").arg(id)).toDouble(),
                     115.5);
    // The first window is closed before the reserve is opened again, so the lines and the total
    // checked below are the stored ones.
    w->btnCancelClick();
    settle();

    // Reopened from the journal, editable, with its stored lines.
    auto* again = openDoc<TfrmDocReservTMC>(form::DocReservTMC, id);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->record().isReadOnly());
    EXPECT_EQ(again->TabDoc()->rows()->rowCount(), 2);
    EXPECT_EQ(again->stWsego()->text(), QStringLiteral("115,50"));
}

TEST_F(ReserveWindowTest, AServiceIsNeverReserved) {
    b.service(QStringLiteral("Доставка"));
    TfrmDocReservTMC* w = newReserve();
    key(w->TabDoc(), Qt::Key_Insert);
    chooseInPicker(QStringLiteral("Доставка"));
    // A refused service must leave no trace: no empty line in the grid, and a title that still
    // says new instead of showing the star of a changed document.
    EXPECT_EQ(hook.last(), ReserveRecord::kServiceRefused);
    EXPECT_EQ(w->TabDoc()->rows()->rowCount(), 0);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Резерв ТМЦ (новый)"));

    // Chosen with goods in one go, the service stays out and the goods come in.
    w->btnAddSTR()->runItem(1);
    auto* book = dynamic_cast<refbooks::TfrmDblSpr*>(active());
    ASSERT_TRUE(book);
    refbooks::DblSprPane* p = book->pane();
    p->grid()->selectAll();
    p->btnAddSelClick();
    p->btnSelectClick();
    settle();
    // The list holds both refusals so far, one from the single choice above and one from this
    // selection, so a mixed selection gives one message and not one for each row.
    EXPECT_EQ(hook.texts(), QStringList(2, ReserveRecord::kServiceRefused));
    EXPECT_EQ(w->TabDoc()->rows()->rowCount(), 3);
    EXPECT_EQ(w->TabDoc()->rows()->findRow(QStringLiteral("TovarName"), QStringLiteral("Доставка")), -1);
}

TEST_F(ReserveWindowTest, ThePriceTypeAndVatRepriceTheLinesOnlyWhenAsked) {
    TfrmDocReservTMC* w = newReserve();
    addGoods(w, 1, QStringLiteral("2")); // 2 × 30
    DialogHook dialogs;
    // Queues the answer for the next price dialog; nothing runs until that dialog opens. The inner
    // lambda copies its values because the parameters of choose() are gone by then. The cast to a
    // reference throws if another kind of dialog appears.
    const auto choose = [&](int type, const QString& name, bool vat) {
        dialogs.answer([=](QDialog& d) {
            auto& dlg = dynamic_cast<documents::TfrmParCenaDoc&>(d);
            dlg.SetTypeCena({type, name});
            dlg.SetNDSinDOC(vat ? 1 : 0);
            dlg.btnSaveClick();
            return dlg.result();
        });
    };
    // Answered No, the lines stay but the reserve keeps the new settings.
    choose(purchase, QStringLiteral("Закупочная"), false);
    // Both answers have to be queued before the click, which opens the price dialog and then asks
    // whether to recalculate.
    hook.answer(MsgResult::No);
    w->btnCenaDoc()->click();
    EXPECT_EQ(hook.last(), doctext::kAskRecalc);
    EXPECT_EQ(w->labTypeCen()->text(), QStringLiteral("Закупочная"));
    EXPECT_DOUBLE_EQ(w->TabDoc()->rows()->value(0, "cena").toDouble(), 30);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Резерв ТМЦ *"));
    // After No the reserve and its lines differ on purpose: the purchase price type is stored
    // while the line keeps its retail price of 30.
    ASSERT_TRUE(w->btnSaveClick());
    EXPECT_EQ(
        db::scalar(QStringLiteral("SELECT id_typeCena FROM tDocReserv WHERE ID=%1").arg(w->record().id())).toInt(),
        purchase);

    // Answered Yes, the lines take the purchase prices.
    choose(purchase, QStringLiteral("Закупочная"), true);
    hook.answer(MsgResult::Yes);
    w->btnCenaDoc()->click();
    // With Yes the price goes from 30 to the purchase price of 20, and the sum follows: 2 × 20 =
    // 40.
    EXPECT_DOUBLE_EQ(w->TabDoc()->rows()->value(0, "cena").toDouble(), 20);
    EXPECT_DOUBLE_EQ(w->TabDoc()->rows()->value(0, "summa").toDouble(), 40);
    EXPECT_EQ(w->labNDS()->text(), QStringLiteral("НДС - сверху"));
}

// The parameter is the base kind written into the sale, so the same expectations run once for each
// stored form.
class OwnedReserveWindowTest : public ReserveWindowTest, public ::testing::WithParamInterface<int> {};

// Whichever base kind the sale stored, the reserve it realised opens
// read-only with its owner shown, takes no lock and is never posted again.
TEST_P(OwnedReserveWindowTest, AReserveRealisedByASaleIsTheSales) {
    int sale = 0;
    const int reserve = reserveRealisedBy(GetParam(), &sale);
    ASSERT_EQ(owner(reserve), sale);
    const int number = db::scalar(QStringLiteral("SELECT numdoc FROM tDocRaschod WHERE ID=%1").arg(sale)).toInt();
    auto* w = openDoc<TfrmDocReservTMC>(form::DocReservTMC, reserve);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->record().isReadOnly());
    // The number is read back from the stored sale, and the date is two days ago because the
    // helper dates the sale one day after a reserve of three days ago.
    EXPECT_EQ(w->infoDocOsn()->text(), QStringLiteral("ВЛАДЕЛЕЦ:  РЕАЛИЗАЦИЯ № %1 от %2 г.")
                                           .arg(number)
                                           .arg(formatDate(QDate::currentDate().addDays(-2))));
    EXPECT_FALSE(w->btnSave()->isEnabled());
    EXPECT_FALSE(w->btnProvesty()->isEnabled());
    EXPECT_FALSE(w->btnCenaDoc()->isEnabled());
    EXPECT_EQ(rowCount("tBlockingSprDoc"), 0);
    key(w->TabDoc(), Qt::Key_Delete);
    EXPECT_EQ(w->TabDoc()->rows()->rowCount(), 1);
    // The slot is called directly because click() does nothing on a disabled button. This shows
    // that the posting code itself refuses, whatever the state of the button. The register stays
    // empty for this reserve, since posting the sale has taken its rows away.
    w->btnProvestyClick();
    EXPECT_EQ(rowCount("tRegReservTov", QStringLiteral("id_doc=%1").arg(reserve)), 0);
    EXPECT_EQ(owner(reserve), sale);
}

INSTANTIATE_TEST_SUITE_P(BaseKinds, OwnedReserveWindowTest, ::testing::Values(0, int(kind::Reserv)));

TEST_F(ReserveWindowTest, ASaleThatPostsWhileTheReserveIsOpenKeepsIt) {
    // No sale exists yet, so the reserve opens editable. The line added next stays unsaved: the
    // window has two lines while the table has one.
    const int reserve = reserveRealisedBy(std::nullopt);
    auto* w = openDoc<TfrmDocReservTMC>(form::DocReservTMC, reserve);
    ASSERT_FALSE(w->record().isReadOnly());
    addGoods(w, 1, QStringLiteral("1"));

    // Meanwhile a sale made from the reserve posts.
    const QDateTime day(QDate::currentDate().addDays(-1), QTime(10, 0));
    const int sale = b.document(kind::Raschod, day,
                                {{"id_kontra", buyer},
                                 {"id_sklad", sklad},
                                 {"id_proect", project},
                                 {"id_DocOsn", reserve},
                                 {"typeDocOsn", int(kind::Reserv)},
                                 {"summadoc", 0.0},
                                 {"ndsInSumma", 0}});
    // The posting has to come after the window was opened. The window loaded the reserve without
    // an owner, so it can learn of the sale only by looking at the database again when it saves.
    ASSERT_TRUE(PostDocument(kind::Raschod, sale, true));

    // The window's save and its posting are refused; the owner stays.
    EXPECT_FALSE(w->btnSaveClick());
    EXPECT_EQ(hook.last(), ReserveRecord::kOwned);
    w->btnProvestyClick();
    EXPECT_EQ(owner(reserve), sale);
    // The one row is the line stored at the start; the refused save has written nothing of the
    // line added in the window.
    EXPECT_EQ(rowCount("tTabReserv", QStringLiteral("id_doc=%1").arg(reserve)), 1);
    EXPECT_EQ(rowCount("tRegReservTov", QStringLiteral("id_doc=%1").arg(reserve)), 0);
}

TEST_F(ReserveWindowTest, AReserveWhoseSaleWasDeletedSaysSoAndIsNeverPostedAgain) {
    int sale = 0;
    const int reserve = reserveRealisedBy(int(kind::Reserv), &sale);
    // Deleting the row by SQL skips the unposting of the sale, so the reserve keeps the id of a
    // sale that no longer exists. That leftover id is what the window reports and what still
    // blocks posting.
    db::exec(QStringLiteral("DELETE FROM tDocRaschod WHERE ID=%1").arg(sale));
    auto* w = openDoc<TfrmDocReservTMC>(form::DocReservTMC, reserve);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->infoDocOsn()->text(), QStringLiteral("ВЛАДЕЛЕЦ:  Документ владелец не обнаружен!"));
    EXPECT_FALSE(w->record().isReadOnly());
    // setText() does not emit textEdited, so the signal is sent by hand to make the window take
    // the text as typed by the user.
    w->leKoment()->setText(QStringLiteral("после удаления продажи"));
    emit w->leKoment()->textEdited(w->leKoment()->text());
    w->btnProvesty()->click();
    // The reserve is editable, so the refusal comes from the posting step and carries the
    // kNotPosted prefix; a refused save shows kOwned alone.
    EXPECT_EQ(hook.last(), doctext::kNotPosted + ReserveRecord::kOwned);
    EXPECT_EQ(owner(reserve), sale);
    EXPECT_EQ(rowCount("tRegReservTov", QStringLiteral("id_doc=%1").arg(reserve)), 0);
}

} // namespace
} // namespace lv::test
