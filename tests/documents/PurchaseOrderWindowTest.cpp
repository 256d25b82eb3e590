// The purchase order window, driven as a buyer of the shop would: opened
// from the menu, lines stored as they are added (the first one stores the
// order), the unit switch, "Подбор по условию", the order form, and the
// order reopened from the journal.
#include "core/app/AplConf.h"
#include "core/params/ParApl.h"
#include "documents/UnitDocSakPost.h"
#include "platform/PagedGrid.h"
#include "refbooks/SelectionBuilder.h"
#include "refbooks/UnitSpr.h"
#include "shell/UnitGurnal.h"
#include "tests/documents/DocWindowTestKit.h"
#include "tests/fixtures/ReportHook.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

namespace lv::test {
namespace {

using documents::TfrmDocSakPost;

// Drives the order window against the database that DocumentWindowTest prepares, giving its goods
// two units of measure and adding helpers that read stored lines, move the grid's cursor and put
// goods in stock. Many checks read tTabSakPost through lines() rather than the grid, because an
// order line is written as soon as it is added, changed or deleted. Messages and questions are
// collected in hook, and a test queues its answer before the click that raises the question.
class PurchaseOrderWindowTest : public DocumentWindowTest {
protected:
    // The base registers its own libraries first. The shell's windows come on top because these
    // tests reach an order through the menu and the journal, not just by opening its form
    // directly.
    void registerLibraries() override {
        DocumentWindowTest::registerLibraries();
        shell::registerWindows();
    }
    void SetUp() override {
        DocumentWindowTest::SetUp();
        piece = b.unit(QStringLiteral("шт"));
        box = b.unit(QStringLiteral("кор"));
        // Both unit columns get the same unit for the whole table, so goods start with nothing to
        // switch between.
        db::exec(QStringLiteral("UPDATE tTovar SET id_bas_ei=%1, id_osn_ei=%1").arg(piece));
        // Must follow the update above, which would overwrite it. From here goods[0] has "шт" in
        // id_bas_ei and "кор" in id_osn_ei, and is the one item whose unit can change.
        db::exec(QStringLiteral("UPDATE tTovar SET id_osn_ei=%1 WHERE ID=%2").arg(box).arg(goods[0]));
    }

    // The base class has to be named: this method hides its template of the same name, so an
    // unqualified call with a template argument would not compile.
    TfrmDocSakPost* fromMenu() { return DocumentWindowTest::fromMenu<TfrmDocSakPost>("N_SakPost"); }
    // Reads the order's lines from the database, one "name unit quantity" string per line, in the
    // order of their IDs. The unit is LEFT JOINed so that a line without one still appears, with
    // an empty unit, instead of dropping out of the comparison. Going through double removes
    // trailing zeros: a stored 12.500 reads as "12.5" and 1.000 as "1".
    static QStringList lines(int order) {
        db::Query q(QStringLiteral("SELECT tTovar.name, tOKEI.name, T1.kolvo FROM (tTabSakPost T1 INNER JOIN tTovar ON "
                                   "T1.id_tovar=tTovar.ID) LEFT JOIN tOKEI ON T1.id_okei=tOKEI.ID WHERE T1.id_doc=%1 "
                                   "ORDER BY T1.ID")
                        .arg(order));
        q.exec();
        QStringList out;
        while (q.next())
            out << QStringLiteral("%1 %2 %3")
                       .arg(q.value(0).toString(), q.value(1).toString(), QString::number(q.value(2).toDouble()));
        return out;
    }
    // Finds the column by its field name, so the tests do not depend on the column order. If no
    // column has that field, the current cell stays where it was.
    static void onField(TfrmDocSakPost* w, int row, const char* field) {
        const auto& cols = w->TabDoc()->rows()->columns();
        for (int c = 0; c < int(cols.size()); ++c)
            if (cols[c].field == QLatin1String(field))
                w->TabDoc()->setCurrentIndex(w->TabDoc()->rows()->index(row, c));
    }
    // Stock of goods from the supplier's batch in the warehouse, a week ago.
    void stock(int item, double kolvo, int from = 0) {
        const QDateTime at = QDateTime::currentDateTime().addDays(-7);
        // Zero for from means the fixture's own supplier. The supplier is tied to the stock
        // through the batch alone: the movement below carries only the batch number.
        const int part = b.batch(from ? from : supplier, at);
        // A negative kolvo takes goods out of stock. With a price of 1 the sum equals the
        // quantity.
        b.insert(QStringLiteral("tRegDvigTMC"), {{"dt_record", at},
                                                 {"num_part", part},
                                                 {"id_sklad", sklad},
                                                 {"id_tovar", item},
                                                 {"kod_vid_doc", 0},
                                                 {"id_doc", 0},
                                                 {"kolvo", kolvo},
                                                 {"cena", 1.0},
                                                 {"summa", kolvo}});
    }

    int piece = 0, box = 0;
};

TEST_F(PurchaseOrderWindowTest, TheFirstLineStoresTheOrderOnceAndLinesAreStoredAsTheyChange) {
    TfrmDocSakPost* w = fromMenu();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Заказ на поставку (новый)"));
    EXPECT_EQ(w->refEdit("id_kontra")->text(), QStringLiteral("ООО Поставщик"));
    EXPECT_EQ(w->refEdit("id_proect")->tag(), project);
    EXPECT_FALSE(w->btnProvesty()->isVisible()); // never posted
    EXPECT_EQ(rowCount("tDocSakPost"), 0);

    // The first goods stores the order, then its line, in its base unit.
    key(w->TabDoc(), Qt::Key_Insert);
    // The choice in the picker triggers two writes: the order itself, which gives the record its
    // ID, and then the line that refers to that ID through id_doc.
    chooseInPicker(kNames[0]);
    ASSERT_EQ(active(), w);
    const int id = w->record().id();
    ASSERT_GT(id, 0);
    EXPECT_EQ(rowCount("tDocSakPost"), 1);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Заказ на поставку"));
    // The number is 1 because tDocSakPost was empty when the window opened, as checked above.
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT ActionStr FROM tListActionUsers WHERE kod_action=313")).toString(),
              QStringLiteral("Документ Заказ на поставку №1 от %1 СОЗДАН").arg(formatDate(QDate::currentDate())));
    // goods[0] also has "кор" in id_osn_ei, so "шт" here shows that a new line takes the unit from
    // id_bas_ei.
    EXPECT_EQ(lines(id), QStringList{QStringLiteral("Гвозди шт 1")});
    EXPECT_EQ(currentField(w), QStringLiteral("kolvo"));

    // More lines go under the same order.
    addByCode(w, 2);
    // Still one order: the second line found the record already stored and did not store it again.
    EXPECT_EQ(rowCount("tDocSakPost"), 1);
    EXPECT_EQ(w->TabDoc()->rows()->rowCount(), 2);

    // Enter edits the quantity, stored at once; a negative one is refused.
    onField(w, 0, "kolvo");
    key(w->TabDoc(), Qt::Key_Return);
    // Typed with a decimal comma, read back below as 12.5.
    typeIntoCell(w, QStringLiteral("12,5"));
    onField(w, 1, "kolvo");
    key(w->TabDoc(), Qt::Key_Return);
    // The refused value must leave no trace: the second line still has its initial quantity of 1
    // in the check below.
    typeIntoCell(w, QStringLiteral("-3"));
    EXPECT_EQ(hook.last(), doctext::kNegativeQuantity);
    EXPECT_EQ(lines(id), (QStringList{QStringLiteral("Гвозди шт 12.5"), QStringLiteral("Шурупы шт 1")}));

    // A product is never ordered.
    const int product = b.goods(QStringLiteral("Табурет"), {{"vid_nom", 2}});
    key(w->TabDoc(), Qt::Key_Insert);
    chooseInPicker(QStringLiteral("Табурет"));
    EXPECT_EQ(hook.last(), doctext::kProductRefused);
    // Looks in the table and not just at the message, since an accepted line would already have
    // been stored.
    EXPECT_EQ(rowCount("tTabSakPost", QStringLiteral("id_tovar=%1").arg(product)), 0);

    // Delete removes the line at once; closing asks nothing and keeps it all.
    onField(w, 1, "TovarName");
    // Delete works on the current row, hence the move to row 1 first.
    key(w->TabDoc(), Qt::Key_Delete);
    EXPECT_EQ(lines(id), QStringList{QStringLiteral("Гвозди шт 12.5")});
    // The two refusals above are still recorded, and would make the check for no questions on
    // closing fail.
    hook.clear();
    w->btnCancelClick();
    settle();
    EXPECT_TRUE(hook.shown().empty()) << hook.texts().join('|').toStdString();
    EXPECT_EQ(windows(), 0);
    EXPECT_EQ(lines(id), QStringList{QStringLiteral("Гвозди шт 12.5")});
}

TEST_F(PurchaseOrderWindowTest, SeveralGoodsChosenTogetherStoreANewOrderFirst) {
    TfrmDocSakPost* w = fromMenu();
    // Running the item fills gSelContext, which the builder below takes its settings from, so it
    // has to come before the builder is made.
    w->btnAddSTR()->runItem(1);
    EXPECT_EQ(refbooks::gSelContext.ModeDop, refbooks::seldop::PurchaseOrder);
    EXPECT_EQ(refbooks::gSelContext.IdTypeCena, 0); // an order takes no prices
    // Stands in for the picker window: the selection is built in code and handed over with the
    // kMultySelect text, which marks it as a code for several goods and not the ID of one.
    refbooks::SelectionBuilder picker(refbooks::gSelContext, 0);
    // Added in the reverse of their order in goods, so that the check below can tell the order of
    // choice from the order of IDs: "Краска" must come first.
    picker.add(goods[2], false);
    picker.add(goods[0], false);
    refbooks::deliverSelection(w->StrNomEdit(), picker.code(), refbooks::kMultySelect);
    const int id = w->record().id();
    ASSERT_GT(id, 0);
    EXPECT_EQ(lines(id), (QStringList{QStringLiteral("Краска шт 1"), QStringLiteral("Гвозди шт 1")}));
    // The rows that held the selection are removed once the window has taken them.
    EXPECT_EQ(rowCount("tTmpSELECT"), 0);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Заказ на поставку"));
}

TEST_F(PurchaseOrderWindowTest, ALineSwitchesBetweenTheTwoUnitsOfItsGoods) {
    TfrmDocSakPost* w = fromMenu();
    addByCode(w, 1);
    addByCode(w, 2);
    const int id = w->record().id();
    onField(w, 0, "kolvo");
    key(w->TabDoc(), Qt::Key_Return);
    // A quantity other than the initial 1 makes it visible that switching units neither converts
    // nor resets it: 4 "шт" becomes 4 "кор".
    typeIntoCell(w, QStringLiteral("4"));

    // Enter (or a double-click) on the unit switches it; the quantity stays.
    onField(w, 0, "NameEI");
    key(w->TabDoc(), Qt::Key_Return);
    // On the unit cell Enter switches at once, without opening the cell editor as it does on the
    // quantity.
    EXPECT_FALSE(w->EditTXT()->isVisible());
    EXPECT_EQ(lines(id), (QStringList{QStringLiteral("Гвозди кор 4"), QStringLiteral("Шурупы шт 1")}));
    EXPECT_EQ(w->TabDoc()->rows()->value(0, "NameEI").toString(), QStringLiteral("кор"));
    onField(w, 0, "NameEI");
    // The signal is emitted by hand with the current cell as its index, so onField() must have put
    // the cursor on the unit first. The second switch returns to "шт", so it goes round between
    // the two units.
    emit w->TabDoc()->doubleClicked(w->TabDoc()->currentIndex());
    EXPECT_EQ(lines(id).first(), QStringLiteral("Гвозди шт 4"));
    // Goods with one unit keep it.
    onField(w, 1, "NameEI");
    key(w->TabDoc(), Qt::Key_Return);
    EXPECT_EQ(lines(id).last(), QStringLiteral("Шурупы шт 1"));
    EXPECT_TRUE(hook.shown().empty()) << hook.texts().join('|').toStdString();
}

TEST_F(PurchaseOrderWindowTest, FilledByTheSuppliersGoodsFallenToTheirMinimum) {
    const int group = b.goodsGroup(QStringLiteral("Крепеж"));
    const int other = b.counterparty(QStringLiteral("ООО Другой"));
    // The quantity to order is the minimum less the stock. goods[0] has 10 - 4 = 6; goods[1] has 5
    // - 5 = 0 and is still listed, since reaching the minimum is enough; goods[2] has 3 against a
    // minimum of 1 and is left out.
    db::exec(QStringLiteral("UPDATE tTovar SET min_ost=10 WHERE ID=%1").arg(goods[0]));
    db::exec(QStringLiteral("UPDATE tTovar SET min_ost=5, ParentID=%1 WHERE ID=%2").arg(group).arg(goods[1]));
    db::exec(QStringLiteral("UPDATE tTovar SET min_ost=1 WHERE ID=%1").arg(goods[2]));
    stock(goods[0], 4);
    stock(goods[1], 5);
    stock(goods[2], 3);
    // Counted in, this would bring goods[2] down to 3 - 3 = 0, below its minimum of 1, and add a
    // third line to the fill.
    stock(goods[2], -3, other); // another supplier's batch does not count

    TfrmDocSakPost* w = fromMenu();
    EXPECT_FALSE(w->cpParam()->isVisible());
    w->btnAddSTR()->runItem(2);
    ASSERT_TRUE(w->cpParam()->isVisible());
    EXPECT_EQ(w->stSkladGP()->text(), QStringLiteral("По всем"));
    // A new order is stored by the fill; an empty one is not asked about.
    w->btnWORK()->click();
    const int id = w->record().id();
    ASSERT_GT(id, 0);
    EXPECT_TRUE(hook.shown().empty()) << hook.texts().join('|').toStdString();
    EXPECT_EQ(lines(id), (QStringList{QStringLiteral("Гвозди шт 6"), QStringLiteral("Шурупы шт 0")}));
    EXPECT_FALSE(w->cpParam()->isVisible());

    // A goods group is chosen in the goods book for the filter, and the
    // fill is appended after the lines there are.
    w->btnAddSTR()->runCurrent();
    ASSERT_TRUE(w->cpParam()->isVisible());
    w->stTovar()->selectButton()->click();
    chooseInPicker(QStringLiteral("Крепеж"));
    EXPECT_EQ(w->stTovar()->groupId(), group);
    // No keeps the existing lines and appends. The group holds just goods[1], so "Шурупы" appears
    // a second time: the fill does not merge with lines already there.
    hook.answer(MsgResult::No);
    w->btnWORK()->click();
    EXPECT_EQ(hook.last(), TfrmDocSakPost::kAskClear);
    EXPECT_EQ(lines(id), (QStringList{QStringLiteral("Гвозди шт 6"), QStringLiteral("Шурупы шт 0"),
                                      QStringLiteral("Шурупы шт 0")}));

    // In their place, and the warehouse chosen from its book.
    w->btnAddSTR()->runCurrent();
    // Without clearing it the group filter would stay in force and the fill would find "Шурупы"
    // alone.
    w->stTovar()->clearButton()->click();
    w->stSkladGP()->selectButton()->click();
    auto* book = dynamic_cast<refbooks::TfrmSpr*>(active());
    ASSERT_TRUE(book);
    book->grid()->selectRow(book->grid()->rows()->findRow(QStringLiteral("ID"), sklad));
    book->btnSelectClick();
    settle();
    EXPECT_EQ(w->stSkladGP()->elementId(), sklad);
    // Yes replaces the three lines. All the stock lies in this one warehouse, so choosing it gives
    // the same two lines as the first fill.
    hook.answer(MsgResult::Yes);
    w->btnWORK()->click();
    EXPECT_EQ(lines(id), (QStringList{QStringLiteral("Гвозди шт 6"), QStringLiteral("Шурупы шт 0")}));

    // Nothing to order is said; the lines go only when the user says so.
    w->btnAddSTR()->runCurrent();
    // None of the goods was marked for this filter, so it leaves nothing to order.
    w->cbSezon()->setChecked(true);
    hook.answer(MsgResult::No);
    w->btnWORK()->click();
    EXPECT_EQ(hook.last(), TfrmDocSakPost::kNothingFound);
    EXPECT_EQ(lines(id).size(), 2);

    // Insert repeats the item chosen last; lines added by the goods picker
    // after a group filter are goods again.
    key(w->TabDoc(), Qt::Key_Insert);
    EXPECT_TRUE(w->cpParam()->isVisible());
    w->btnAddSTR()->runItem(0);
    chooseInPicker(kNames[2]);
    EXPECT_EQ(lines(id).size(), 3);
}

TEST_F(PurchaseOrderWindowTest, TheOrderFormForTheSupplier) {
    installReportProject(QStringLiteral("SakazPOST.html"));
    ReportHook reports;
    SetParApl(par::OrgName, QStringLiteral("ООО Ромашка"));
    SetParApl(par::OrgAddress, QStringLiteral("г. Тверь, ул. Лесная, 1"));
    SetParApl(par::Director, QStringLiteral("Петров П.П."));
    db::exec(QStringLiteral("UPDATE tKontra SET adres=:a WHERE ID=%1").arg(supplier),
             {{":a", QStringLiteral("г. Москва, ул. Садовая, 5")}});

    TfrmDocSakPost* w = fromMenu();
    // Nothing is stored yet, so the window refuses and no report reaches the hook.
    w->printButton()->runItem(0);
    EXPECT_EQ(hook.last(), doctext::kSaveBeforePrinting);
    EXPECT_EQ(reports.count(), 0);

    // Entered as "Краска", then "Гвозди", the reverse of the alphabetical order expected on the
    // form.
    addByCode(w, 3);
    addByCode(w, 1);
    // Row 1 is goods[0], the item with a second unit; after the switch it must print as "кор".
    onField(w, 1, "NameEI");
    key(w->TabDoc(), Qt::Key_Return);
    onField(w, 1, "kolvo");
    key(w->TabDoc(), Qt::Key_Return);
    typeIntoCell(w, QStringLiteral("2"));
    w->printButton()->runItem(0);
    ASSERT_EQ(reports.count(), 1);
    EXPECT_EQ(reports.last().reportName(), QStringLiteral("RepSakazF1"));
    const QString text = pdfText(reports.last());
    for (const QString& part :
         {QStringLiteral("ООО Ромашка"), QStringLiteral("г. Тверь, ул. Лесная, 1"), QStringLiteral("ООО Поставщик"),
          QStringLiteral("г. Москва, ул. Садовая, 5"),
          QStringLiteral("ЗАКАЗ ПОСТАВЩИКУ № 1 от %1").arg(formatDate(QDate::currentDate())),
          QStringLiteral("Всего наименований: 2"), QStringLiteral("Руководитель ____________ / Петров П.П. /")})
        EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
    // By goods name, in the line's unit; no accountant, no line for one.
    EXPECT_LT(text.indexOf(kNames[0]), text.indexOf(kNames[2])) << text.toStdString();
    // The gaps between cells in the extracted text can be any whitespace, hence the pattern.
    // Quantities print with three decimals and a comma.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Гвозди\\s+кор\\s+2,000")))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Бухгалтер")));

    SetParApl(par::ChiefAccountant, QStringLiteral("Сидорова С.С."));
    // A plain click repeats the form printed last. The accountant's name, set after the window was
    // opened, is picked up at printing.
    w->printButton()->click();
    ASSERT_EQ(reports.count(), 2);
    EXPECT_TRUE(pdfText(reports.last()).contains(QStringLiteral("Бухгалтер ____________ / Сидорова С.С. /")));
}

TEST_F(PurchaseOrderWindowTest, ReopenedFromTheJournalAndReadOnlyInASecondWindow) {
    TfrmDocSakPost* w = fromMenu();
    addByCode(w, 1);
    w->leKoment()->setText(QStringLiteral("к понедельнику"));
    // Qt does not emit textEdited when the text is set from code, so the window would not notice
    // the change without this.
    emit w->leKoment()->textEdited(w->leKoment()->text());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Заказ на поставку *"));
    // A header change is asked about on closing.
    hook.answer(MsgResult::Yes);
    w->btnCancelClick();
    settle();
    EXPECT_EQ(hook.last(), doctext::kAskSave);
    const int id = db::scalar(QStringLiteral("SELECT ID FROM tDocSakPost")).toInt();
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT koment FROM tDocSakPost")).toString(),
              QStringLiteral("к понедельнику"));

    // From yesterday's midnight to tomorrow's, so an order made at any time today is inside the
    // journal's period.
    gDateFirst = QDateTime(QDate::currentDate().addDays(-1), QTime(0, 0));
    gDateEnd = QDateTime(QDate::currentDate().addDays(1), QTime(0, 0));
    gSelectGurnal = 0x3FFF;
    auto* journal = dynamic_cast<shell::TfrmGurnal*>(shell::gOpenSpr(spr::Gurnal, shell::mode::Browse, nullptr, 0));
    ASSERT_TRUE(journal);
    // Searched by kind and ID together: each kind of document has its own table, so an ID alone
    // may belong to several journal rows.
    const int r = journal->grid()->rows()->findRow({QStringLiteral("kod"), QStringLiteral("ID")}, {kind::SakPost, id});
    ASSERT_GE(r, 0);
    journal->grid()->selectRowAt(r);
    key(journal->grid(), Qt::Key_Return);
    auto* again = dynamic_cast<TfrmDocSakPost*>(active());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->record().id(), id);
    EXPECT_EQ(again->windowTitle(), QStringLiteral("Заказ на поставку"));
    EXPECT_EQ(again->TabDoc()->rows()->rowCount(), 1);
    EXPECT_TRUE(again->btnSave()->isEnabled());

    // The window opened from the journal is still open and holds the order for editing, which is
    // why this one comes up read-only.
    auto* second = openDoc<TfrmDocSakPost>(form::DocSakPost, id);
    ASSERT_NE(second, again);
    EXPECT_TRUE(second->record().isReadOnly());
    key(second->TabDoc(), Qt::Key_Delete);
    key(second->TabDoc(), Qt::Key_Insert);
    // Had Insert opened a picker, that window would be the active one now.
    EXPECT_EQ(active(), second);
    EXPECT_EQ(rowCount("tTabSakPost"), 1);
    second->btnAddSTR()->runItem(2);
    EXPECT_FALSE(second->cpParam()->isVisible());
}

} // namespace
} // namespace lv::test
