// The journal of documents: what it lists and in which order, its period and
// kinds, the search, paging, and every command.
#include "shell/UnitGurnal.h"

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/app/StartValues.h"
#include "core/app/UserRights.h"
#include "core/db/Query.h"
#include "core/documents/CostOrder.h"
#include "core/documents/DeleteDocument.h"
#include "core/kinds/Kinds.h"
#include "core/params/ParApl.h"
#include "core/posting/PostDocument.h"
#include "core/services/Rights.h"
#include "core/util/IniFile.h"
#include "datakit/Builders.h"
#include "platform/CheckList.h"
#include "platform/PagedGrid.h"
#include "shell/FrmPeriod.h"
#include "shell/UnitListDoc.h"
#include "tests/fixtures/DialogHook.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/TestDb.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

#include <gtest/gtest.h>

namespace lv::test {
namespace {

using shell::TfrmGurnal;
namespace journal = shell::journal;

// A moment in March 2024, the month that the fixture sets as the journal's period; ten o'clock
// unless told otherwise.
QDateTime at(int d, int h = 10, int m = 0) {
    return QDateTime(QDate(2024, 3, d), QTime(h, m));
}

// One request to open a document, as the journal passed it on. An id of -1 asks for a new
// document, and the two base fields are zero when it is not entered on the basis of another.
struct Opened {
    int kind, id, baseId, baseKind;
    // Needed to compare whole vectors of requests in one EXPECT_EQ, which checks their number and
    // order too.
    bool operator==(const Opened&) const = default;
};

// Gives each test a database with two warehouses, two counterparties and one product, full rights
// and a period of March 2024. Tests change the globals before open() when they need another start.
class JournalTest : public ::testing::Test {
protected:
    // Declared first, because the builder and the constructor's body write to the database that
    // this folder provides.
    TestProgramFolder folder;
    Builder b;
    MessageHook hook;
    DialogHook dialogs;
    int sklad = 0, shop = 0, supplier = 0, buyer = 0, nails = 0;
    std::vector<Opened> opened;

    JournalTest() {
        sklad = b.warehouse(QStringLiteral("Склад"));
        shop = b.warehouse(QStringLiteral("Магазин"));
        supplier = b.counterparty(QStringLiteral("Поставщик Альфа"));
        buyer = b.counterparty(QStringLiteral("Покупатель Бета"));
        nails = b.goods(QStringLiteral("Гвозди"));
        const TRights all{true, true, true, true, true, true};
        // Rights are full by default, so a test that checks a refusal takes away one flag and
        // knows the refusal comes from it.
        gRightsPost = gRightsReal = gRightsVozwrat = gRightsSakaz = all;
        gDateFirst = at(1, 0);
        gDateEnd = at(31, 0);
        // 0x3FFF has its fourteen lowest bits set, one bit for each kind of document, so nothing
        // is filtered out by kind.
        gSelectGurnal = 0x3FFF;
        // Far before March 2024, so the ban date blocks nothing until a test moves it.
        gDateZapret = QDateTime(QDate(1980, 1, 1), QTime(0, 0));
        // Replaces the opening of document windows by a record in opened. It returns null, so the
        // journal must cope with getting no window back.
        shell::gOpenDoc = [this](int kind, int id, const QString&, int baseId, int baseKind) -> QWidget* {
            opened.push_back({kind, id, baseId, baseKind});
            return nullptr;
        };
    }

    // Removes what a test registered outside the journal's window, such as the list picker, before
    // the next test.
    ~JournalTest() override { shell::clearWindowRegistry(); }

    // Builds the journal and loads it, but does not show it. Period and kinds are taken from the
    // globals at this moment, so set them first. The caller owns the window.
    std::unique_ptr<TfrmGurnal> open(int kind = spr::Gurnal) {
        auto w = std::make_unique<TfrmGurnal>(kind);
        w->OpenGurnal(kind);
        w->resize(900, 500);
        return w;
    }
    // Counts the rows fetched so far, which can be fewer than the journal holds when it is longer
    // than a page.
    static int rows(const TfrmGurnal& w) { return w.grid()->rows()->rowCount(); }
    // Reads the raw field of the query, while shown() below reads the text that the user sees in
    // the cell.
    static QVariant value(const TfrmGurnal& w, int row, const char* field) {
        return w.grid()->rows()->value(row, QString::fromLatin1(field));
    }
    // Finds the column by its heading, so a test does not depend on the order of columns. A
    // heading that is not there gives a text no cell contains, which keeps it apart from an empty
    // cell.
    static QString shown(const TfrmGurnal& w, int row, const char* caption) {
        const ui::PagedRowsModel* m = w.grid()->rows();
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == QString::fromUtf8(caption))
                return m->data(m->index(row, c)).toString();
        return QStringLiteral("<no column>");
    }
    // The kind is part of the key because each kind has its own table and numbers can repeat
    // between them. False means the document is not among the rows.
    static bool select(TfrmGurnal& w, int kind, int id) {
        const int r = w.grid()->rows()->findRow({QStringLiteral("kod"), QStringLiteral("ID")}, {kind, id});
        w.grid()->selectRowAt(r);
        return r >= 0;
    }
    // Sent straight to the grid, so the handler has finished when this returns and the window
    // needs no keyboard focus.
    static void key(TfrmGurnal& w, Qt::Key k) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QCoreApplication::sendEvent(w.grid(), &e);
    }
};

// Documents are created out of date order on purpose, so the list's order must come from the
// query.
TEST_F(JournalTest, ListsEveryChosenKindInDateOrderWithItsTextsAndStates) {
    const int receipt = b.receipt(at(5, 9), sklad, supplier, {{nails, 10, 5}}, {{"koment", QStringLiteral("первый")}});
    ASSERT_TRUE(PostDocument(kind::Prichod, receipt, true));
    const int sale = b.sale(at(6, 12), sklad, buyer, {{nails, 2, 9}});
    ASSERT_TRUE(PostDocument(kind::Raschod, sale, true));
    // Leaves the sale posted but marks it as no longer current, a state with an icon of its own.
    db::exec(QStringLiteral("UPDATE tDocRaschod SET fl_actual=0 WHERE ID=%1").arg(sale));
    const int transfer = b.transfer(at(5, 11), sklad, shop, {{nails, 1}});
    db::exec(QStringLiteral("UPDATE tDocPerem SET kontra_nul='-', summa_nul=0 WHERE ID=%1").arg(transfer));
    const int bank = b.bankLine(at(7), buyer, 18, 1);
    const int cash = b.cashOrder(at(7, 11), buyer, 18, 0);
    const int order = b.productionOrder(at(4), sklad, shop, {{"state", 1}, {"id_ka", buyer}, {"summadoc", 99.5}});
    // The order a product is being costed on is no document.
    const CostOrder costing = createCostOrder(nails, 0);
    // Dated inside the period, so if the costing order is missing from the list, its date is not
    // the reason.
    db::exec(QStringLiteral("UPDATE tPRMDocSakaz SET dt_doc=:d WHERE ID=%1").arg(costing.order), {{":d", at(4)}});
    const int disas = b.disassembly(at(3), {});
    // A document of a user who no longer exists stays in the journal.
    const int writeOff = b.writeOff(at(2), sklad, {{nails, 1}});
    // No user has the number 77. A query that insisted on a matching user would lose this row;
    // here just the user's cell is empty.
    db::exec(QStringLiteral("UPDATE tDocSpisan SET id_user=77 WHERE ID=%1").arg(writeOff));

    auto w = open();
    ASSERT_EQ(rows(*w), 8);
    // By date: 2, 3 and 4 March, then the receipt at 9:00 and the transfer at 11:00 on the 5th,
    // the sale on the 6th, and the bank line at 10:00 before the cash order at 11:00 on the 7th.
    const std::vector<std::pair<int, int>> expected = {
        {kind::Spisan, writeOff}, {kind::DisasPRM, disas}, {kind::ZakPro, order}, {kind::Prichod, receipt},
        {kind::Perem, transfer},  {kind::Raschod, sale},   {kind::VipBank, bank}, {kind::KasOrder, cash}};
    for (int r = 0; r < 8; ++r) {
        EXPECT_EQ(value(*w, r, "kod").toInt(), expected[r].first) << r;
        EXPECT_EQ(value(*w, r, "ID").toInt(), expected[r].second) << r;
    }
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Журнал документов [01.03.2024 - 31.03.2024]"));

    // The first row is the write-off whose user does not exist.
    EXPECT_EQ(shown(*w, 0, "Пользователь"), QString());
    EXPECT_EQ(shown(*w, 1, "Сумма"), QString()) << "a zero sum is an empty cell";
    EXPECT_EQ(shown(*w, 1, "Контрагент"), QString());
    EXPECT_EQ(shown(*w, 2, "Контрагент"), QStringLiteral("Покупатель Бета"));
    EXPECT_EQ(shown(*w, 2, "Сумма"), QStringLiteral("99,50"));
    EXPECT_EQ(shown(*w, 3, "Склад"), QStringLiteral("Склад"));
    EXPECT_EQ(shown(*w, 3, "Комментарий"), QStringLiteral("первый"));
    EXPECT_EQ(shown(*w, 3, "Дата"), QStringLiteral("05.03.2024"));
    EXPECT_EQ(shown(*w, 3, "Время"), QStringLiteral("09:00:00"));
    EXPECT_EQ(shown(*w, 3, "Пользователь"), QStringLiteral("Admin"));
    EXPECT_EQ(shown(*w, 4, "Склад"), QStringLiteral("Магазин")) << "a transfer shows where the goods went";
    EXPECT_EQ(shown(*w, 4, "Контрагент"), QStringLiteral("-"));
    // The last argument given to the builders decides the ending of the name: 1 made the bank line
    // an expense, 0 made the cash order an incoming one.
    EXPECT_TRUE(shown(*w, 6, "Наименование").endsWith(QStringLiteral(" (расход)")));
    EXPECT_EQ(shown(*w, 6, "Склад"), QStringLiteral("-"));
    EXPECT_TRUE(shown(*w, 7, "Наименование").endsWith(QStringLiteral(" приходный")));

    // Three states from two flags: the receipt is posted and current, the sale posted and not
    // current, the transfer not posted. The production order shows its own state instead.
    EXPECT_EQ(value(*w, 3, "icon").toInt(), journal::icon::PostedCurrent);
    EXPECT_EQ(value(*w, 5, "icon").toInt(), journal::icon::PostedNotCurrent);
    EXPECT_EQ(value(*w, 4, "icon").toInt(), journal::icon::NotPosted);
    EXPECT_EQ(value(*w, 2, "icon").toInt(), journal::icon::OrderState1);
    // The icon number alone would not prove that a picture is drawn, so the first column is asked
    // for one.
    EXPECT_FALSE(w->grid()->rows()->data(w->grid()->rows()->index(3, 0), Qt::DecorationRole).isNull());
}

TEST_F(JournalTest, TheSumIsTheAmountPayableWithVatOnTop) {
    // The stored sum and tax, whether the tax is already inside the sum, and the text expected in
    // the cell.
    struct Case {
        int kind;
        double summa, nds;
        int vatInSum;
        const char* shown;
    };
    // With vatInSum 0 the tax is added: 1000 + 200 gives 1 200,00. With 1 it is already included,
    // so 1000 with a tax of 166.67 stays 1 000,00.
    const Case cases[] = {{kind::Raschod, 1000, 200, 0, "1 200,00"}, {kind::Raschod, 1000, 166.67, 1, "1 000,00"},
                          {kind::Prichod, 50, 0, 0, "50,00"},        {kind::Vozwrat, 100, 10, 0, "110,00"},
                          {kind::Schet, 300, 60, 0, "360,00"},       {kind::VzrPost, 10, 2, 0, "12,00"},
                          {kind::Reserv, 20, 4, 0, "24,00"}};
    int day = 1;
    // Each document gets a day of its own, so the rows come in the order of the cases and can be
    // compared by index.
    for (const Case& c : cases)
        b.document(c.kind, at(day++),
                   {{"summadoc", c.summa}, {"ndsSummaDoc", c.nds}, {"ndsInSumma", c.vatInSum}, {"id_kontra", buyer}});
    auto w = open();
    ASSERT_EQ(rows(*w), int(std::size(cases)));
    // Thousands are separated by a no-break space, which is turned into a plain one to match the
    // expected text.
    for (int r = 0; r < rows(*w); ++r)
        EXPECT_EQ(shown(*w, r, "Сумма").replace(QChar(0xA0), QLatin1Char(' ')), QString::fromUtf8(cases[r].shown)) << r;
}

TEST_F(JournalTest, TheNamesOfCounterpartiesAndWarehousesAreShownWhole) {
    const QString person = QStringLiteral("Индивидуальный предприниматель Сергеев");
    const QString store = QStringLiteral("Склад готовой продукции № 2");
    b.sale(at(5, 9), b.warehouse(store), b.counterparty(person), {});
    auto w = open();
    w->show();
    const ui::PagedRowsModel* m = w->grid()->rows();
    for (const auto& [caption, text] :
         {std::pair{QStringLiteral("Контрагент"), person}, std::pair{QStringLiteral("Склад"), store}}) {
        // Looks for the column by its caption; the ASSERT after the loop stops the test if the
        // caption is not there, before the width is asked for.
        int c = 0;
        while (c < m->columnCount() && m->headerData(c, Qt::Horizontal).toString() != caption)
            ++c;
        ASSERT_LT(c, m->columnCount());
        // Strictly wider than the text in the grid's own font, because a cell also needs room for
        // its margins.
        EXPECT_GT(w->grid()->columnWidth(c), w->grid()->fontMetrics().horizontalAdvance(text)) << caption.toStdString();
    }
}

// Checks both edges with neighbours a moment away: 23:59:59.999 of the day before is out, midnight
// is in, 23:59:59.500 is in, and the next midnight is out. A period ending at 23:59:59 would lose
// the third.
TEST_F(JournalTest, APeriodOfOneDayEndsWhereTheNextDayBegins) {
    b.sale(QDateTime(QDate(2024, 3, 9), QTime(23, 59, 59, 999)), sklad, buyer, {});
    const int inside = b.sale(at(10, 0), sklad, buyer, {});
    const int lastSecond = b.sale(QDateTime(QDate(2024, 3, 10), QTime(23, 59, 59, 500)), sklad, buyer, {});
    b.sale(at(11, 0), sklad, buyer, {}); // the next day's
    // Both bounds are three in the afternoon of the same day, so the time of day in the globals
    // must not count.
    gDateFirst = gDateEnd = at(10, 15);
    auto w = open();
    ASSERT_EQ(rows(*w), 2);
    EXPECT_EQ(value(*w, 0, "ID").toInt(), inside);
    EXPECT_EQ(value(*w, 1, "ID").toInt(), lastSecond);
}

// The mask has one bit for each kind. Zero would list nothing, so it is replaced by returns to
// suppliers, both on opening and after the dialog.
TEST_F(JournalTest, KindsDialogPacksTheTicksAndNoTickMeansReturnsToSuppliers) {
    b.receipt(at(5), sklad, supplier, {});
    b.sale(at(6), sklad, buyer, {});
    b.returnToSupplier(at(7), sklad, supplier, {});
    gSelectGurnal = 0;
    auto w = open();
    EXPECT_EQ(w->selection().mask, journal::kDefaultMask) << "a mask naming no kind lists returns to suppliers";
    ASSERT_EQ(rows(*w), 1);
    EXPECT_EQ(value(*w, 0, "kod").toInt(), kind::VzrPost);

    // Receipts and sales: bits 13 and 10.
    dialogs.answer([](QDialog& d) {
        // The cast to a reference throws if another dialog opens here, so the wrong window cannot
        // pass unnoticed.
        auto& dlg = dynamic_cast<shell::TfrmListDoc&>(d);
        // The dialog starts from the journal's present mask. An item's place in the list is its
        // kind less one.
        EXPECT_TRUE(dlg.list()->isChecked(kind::VzrPost - 1));
        // Clears the tick for returns to suppliers, which would otherwise be added to the two
        // kinds set next.
        dlg.btnUnSelectAllClick();
        dlg.list()->setChecked(kind::Prichod - 1, true);
        dlg.list()->setChecked(kind::Raschod - 1, true);
        dlg.btnSelectClick();
        return dlg.result();
    });
    w->btnSelectDocClick();
    // Bit 13 is 8192 and bit 10 is 1024, together 9216. The journal and the global must both hold
    // it, as the next journal opens from the global.
    EXPECT_EQ(w->selection().mask, 8192 + 1024);
    EXPECT_EQ(gSelectGurnal, 8192 + 1024);
    EXPECT_EQ(rows(*w), 2);

    // Nothing ticked: returns to suppliers alone.
    dialogs.answer([](QDialog& d) {
        auto& dlg = dynamic_cast<shell::TfrmListDoc&>(d);
        // Ticking everything and then inverting leaves nothing ticked, whatever was ticked before.
        dlg.btnSelectAllClick();
        dlg.btnInverseClick();
        dlg.btnSelectClick();
        return dlg.result();
    });
    w->btnSelectDocClick();
    // 64 is bit 6, the kind of returns to suppliers.
    EXPECT_EQ(w->selection().mask, 64);

    // Cancelled: the kinds stay.
    dialogs.answer([](QDialog& d) {
        // All kinds are ticked before the dialog is rejected, so the mask would change if the
        // ticks were read without looking at the result.
        dynamic_cast<shell::TfrmListDoc&>(d).btnSelectAllClick();
        return int(QDialog::Rejected);
    });
    w->btnSelectDocClick();
    EXPECT_EQ(w->selection().mask, 64);
}

// The general and the additional journal work from separate globals and separate keys in the
// settings file. One must not overwrite the other's period, kinds or size.
TEST_F(JournalTest, EachJournalKeepsItsOwnPeriodKindsAndPlace) {
    b.sale(at(6), sklad, buyer, {});
    b.sale(QDateTime(QDate(2024, 4, 2), QTime(10, 0)), sklad, buyer, {});
    gDateFirst_DG = at(1, 0);
    gDateEnd_DG = at(2, 0);
    gSelectGurnal_2 = 1024;
    {
        // The scope ends this journal before the next one opens, so what the later one knows has
        // come through the globals and the file.
        auto general = open();
        dialogs.answer([](QDialog& d) {
            auto& p = dynamic_cast<shell::TfrmPeriod&>(d);
            p.SetPeriod(QDateTime(QDate(2024, 4, 1), QTime(0, 0)), QDateTime(QDate(2024, 4, 30), QTime(0, 0)));
            p.btnOkClick();
            return p.result();
        });
        general->btnDiapazonClick();
        EXPECT_EQ(general->windowTitle(), QStringLiteral("Журнал документов [01.04.2024 - 30.04.2024]"));
        // There is one sale in March and one in April; after the change of period the April one is
        // left.
        EXPECT_EQ(rows(*general), 1);
        general->resize(640, 420);
        general->close();
    }
    // The period chosen in the dialog is carried to the globals, which the next general journal
    // reads when it opens.
    EXPECT_EQ(gDateFirst.date(), QDate(2024, 4, 1));
    EXPECT_EQ(gDateEnd.date(), QDate(2024, 4, 30));
    {
        const IniFile ini(aplConfPath());
        EXPECT_EQ(ini.readInteger("ParamApl", "WidthGUR", 0), 640);
        EXPECT_EQ(ini.readInteger("ParamApl", "HegthGUR", 0), 420);
        // The additional journal has not been closed yet, so there must be no size under its key.
        EXPECT_FALSE(ini.valueExists("ParamApl", "WidthGUR_DG"));
    }

    // The next general journal opens on that period; the additional one on its own.
    auto again = open();
    EXPECT_EQ(rows(*again), 1);
    // The stored size is offered as the size hint, although open() has given the window 900 by
    // 500.
    EXPECT_EQ(again->sizeHint(), QSize(640, 420));
    auto extra = open(spr::DopGurnal);
    EXPECT_EQ(extra->windowTitle(), QStringLiteral("Дополнительный журнал [01.03.2024 - 02.03.2024]"));
    // Its own period is 1 to 2 March, and the sales are on 6 March and 2 April.
    EXPECT_EQ(rows(*extra), 0);
    SetParApl(par::ExtraJournalTitle, QStringLiteral("Журнал магазина"));
    // The title is read from the parameter each time the journal is opened, so opening it again in
    // the same window is enough to show the new name.
    extra->OpenGurnal(spr::DopGurnal);
    EXPECT_TRUE(extra->windowTitle().startsWith(QStringLiteral("Журнал магазина [")));
    extra->close();
    EXPECT_EQ(gSelectGurnal_2, 1024);
    EXPECT_TRUE(IniFile(aplConfPath()).valueExists("ParamApl", "WidthGUR_DG"));
}

TEST_F(JournalTest, SearchFiltersByTheChosenField) {
    db::exec(QStringLiteral("UPDATE tUser SET name='Admin' WHERE ID=1"));
    // The two comments differ after the 5. If the typed % were passed on as a wildcard, "5%" would
    // find "Скидка 50" as well.
    const int r1 = b.receipt(at(5), sklad, supplier, {}, {{"koment", QStringLiteral("Скидка 5%")}});
    const int s1 = b.sale(at(6), sklad, buyer, {}, {{"koment", QStringLiteral("Скидка 50")}});
    const int s2 = b.sale(at(16), sklad, buyer, {});
    // 120 and 12 both begin with the text searched for, so a search for equal numbers would miss
    // one of them.
    db::exec(QStringLiteral("UPDATE tDocRaschod SET numdoc=120 WHERE ID=%1").arg(s2));
    db::exec(QStringLiteral("UPDATE tDocRaschod SET numdoc=12 WHERE ID=%1").arg(s1));
    auto w = open();
    auto* field = w->findChild<QComboBox*>(QStringLiteral("cbFieldsSearch"));
    auto* text = w->findChild<QLineEdit*>(QStringLiteral("FindStr"));
    ASSERT_TRUE(field && text);
    // Returns the found documents in the order of the rows, so the comparisons check the order as
    // well as the choice.
    const auto ids = [&] {
        std::vector<int> v;
        for (int r = 0; r < rows(*w); ++r)
            v.push_back(value(*w, r, "ID").toInt());
        return v;
    };
    text->setText(QStringLiteral("12"));
    EXPECT_EQ(ids(), (std::vector<int>{s1, s2})) << "numbers from their start";
    field->setCurrentIndex(int(journal::Search::Counterparty));
    EXPECT_TRUE(text->hasFocus() || !w->isVisible());
    // Typed with the case reversed and in Cyrillic. A comparison that ignores case for Latin
    // letters alone, as SQLite's LIKE does by default, would find nothing.
    text->setText(QStringLiteral("пОСТАВЩ"));
    EXPECT_EQ(ids(), (std::vector<int>{r1})) << "names anywhere in them, in any case";
    field->setCurrentIndex(int(journal::Search::Comment));
    text->setText(QStringLiteral("5%"));
    EXPECT_EQ(ids(), (std::vector<int>{r1})) << "a typed % is itself";
    field->setCurrentIndex(int(journal::Search::Date));
    // Day and month without the year are enough to find the sale of 16 March.
    text->setText(QStringLiteral("16.03"));
    EXPECT_EQ(ids(), (std::vector<int>{s2}));
    field->setCurrentIndex(int(journal::Search::User));
    // Part of the name "Admin" in small letters finds the three documents, since that user wrote
    // them all.
    text->setText(QStringLiteral("adm"));
    EXPECT_EQ(rows(*w), 3);
    text->clear();
    EXPECT_EQ(rows(*w), 3);
}

TEST_F(JournalTest, RowsArePagedInOrderAndARefreshKeepsTheCurrentDocument) {
    // Three kinds interleaved over the month, several at the same moment.
    for (int d = 1; d <= 25; ++d) {
        // A receipt and a sale share each moment, so the date alone does not fix their order; kind
        // and ID must settle it, or rows could repeat or vanish between pages.
        b.receipt(at(d, 9), sklad, supplier, {});
        b.sale(at(d, 9), sklad, buyer, {});
        if (d % 2)
            b.bankLine(at(d, 8), buyer, 5);
    }
    auto w = open();
    ui::PagedRowsModel* m = w->grid()->rows();
    // Far smaller than the list of 63 documents: 25 receipts, 25 sales and 13 bank lines on the
    // odd days.
    m->setPageSize(10);
    w->RefreshWork();
    EXPECT_EQ(m->rowCount(), 10);
    EXPECT_TRUE(m->canFetchMore({}));
    // More than there are documents, so fetching ends because the rows run out.
    m->fetchUntil(1000);
    EXPECT_FALSE(m->canFetchMore({}));

    // The order of one query over everything.
    db::Query q(
        QStringLiteral("SELECT kod, ID FROM (SELECT dt_doc, kod_vid_doc AS kod, ID FROM tDocPrichod UNION ALL "
                       "SELECT dt_doc, kod_vid_doc, ID FROM tDocRaschod UNION ALL SELECT dt_doc, kod_vid_doc, ID "
                       "FROM tDocVipBank) D ORDER BY dt_doc, kod, ID"));
    // This query reads the same documents in one piece, so the pages joined together must equal it
    // row by row.
    q.exec();
    int r = 0;
    while (q.next()) {
        ASSERT_LT(r, m->rowCount());
        EXPECT_EQ(value(*w, r, "kod").toInt(), q.value(0).toInt()) << r;
        EXPECT_EQ(value(*w, r, "ID").toInt(), q.value(1).toInt()) << r;
        ++r;
    }
    // Catches rows left over at the end of the grid, which the loop above would not see.
    EXPECT_EQ(r, m->rowCount());

    // Deep in the list: a document added before it does not move the cursor
    // off the same document.
    w->RefreshWork();
    m->fetchUntil(35);
    // Beyond the first three pages of ten, so the refresh must fetch more than one page to find
    // the document again.
    w->grid()->selectRowAt(33);
    const QVariant kind = w->grid()->currentValue("kod"), id = w->grid()->currentValue("ID");
    // At seven o'clock on the first day it comes before the bank line at eight, so it becomes row
    // 0 and moves the rest down by one.
    b.sale(at(1, 7), sklad, buyer, {});
    w->RefreshGurnal();
    EXPECT_EQ(w->grid()->currentValue("kod"), kind);
    EXPECT_EQ(w->grid()->currentValue("ID"), id);
    // Row 33 has become row 34, while kind and ID are unchanged: the cursor follows the document
    // and not the row number.
    EXPECT_EQ(w->grid()->currentRowIndex(), 34);
}

TEST_F(JournalTest, OpensCreatesAndEntersOnBasisThroughTheDispatcher) {
    const int receipt = b.receipt(at(5), sklad, supplier, {});
    const int reserve = b.reserve(at(6), sklad, buyer, {});
    auto w = open();
    w->show();

    ASSERT_TRUE(select(*w, kind::Prichod, receipt));
    key(*w, Qt::Key_Return);
    key(*w, Qt::Key_Insert);
    // Return opens the current document by its ID. Insert asks for a new one of the same kind,
    // with -1 as its ID. Neither has a base.
    EXPECT_EQ(opened, (std::vector<Opened>{{kind::Prichod, receipt, 0, 0}, {kind::Prichod, -1, 0, 0}}));

    opened.clear();
    // Taking away the reading right must stop the journal before it passes the request on, so
    // nothing is recorded.
    gRightsPost[right::Read] = false;
    w->btnEditRecClick();
    EXPECT_EQ(hook.last(), QStringLiteral("Установлен запрет на чтение документа!"));
    EXPECT_TRUE(opened.empty());

    // A sale on the basis of the reserve, through the list of kinds.
    int askedFor = 0;
    // Answers in place of the list the user would choose from. It also notes the base kind it was
    // given, which decides what may be entered on that basis.
    shell::registerListPicker([&](int kind, int baseKind, QWidget*) -> std::optional<shell::ListChoice> {
        EXPECT_EQ(kind, listkind::DocKinds);
        askedFor = baseKind;
        return shell::ListChoice{kind::Raschod, QStringLiteral("Реализация ТМЦ")};
    });
    ASSERT_TRUE(select(*w, kind::Reserv, reserve));
    w->N_NaOsnClick();
    EXPECT_EQ(askedFor, kind::Reserv);
    // The new document is a sale with no ID yet, and it carries both the number and the kind of
    // the reserve it is based on.
    EXPECT_EQ(opened, (std::vector<Opened>{{kind::Raschod, -1, reserve, kind::Reserv}}));
}

TEST_F(JournalTest, PopupOffersOnlyWhatTheCurrentDocumentAllows) {
    const int posted = b.sale(at(6), sklad, buyer, {});
    // The flags are set directly, as the sale has no lines and only its state matters to the menu.
    db::exec(QStringLiteral("UPDATE tDocRaschod SET fl_proved=1, fl_actual=1 WHERE ID=%1").arg(posted));
    const int draft = b.sale(at(7), sklad, buyer, {});
    const int reserve = b.reserve(at(8), sklad, buyer, {});
    auto w = open();
    // An item that is not in the menu is reported by name; returning false alone would satisfy the
    // EXPECT_FALSE checks.
    const auto enabled = [&](const char* name) {
        for (QAction* a : w->popupMenu()->actions())
            if (a->objectName() == QLatin1String(name))
                return a->isEnabled();
        ADD_FAILURE() << name;
        return false;
    };
    select(*w, kind::Raschod, posted);
    // The items are worked out for the row that is current at this call, so it is repeated after
    // each change of row or ban date.
    w->updatePopup();
    EXPECT_TRUE(enabled("N_NoProvDocPP"));
    EXPECT_TRUE(enabled("N_Del"));
    // A sale offers no entry on its basis, while the reserve further down does.
    EXPECT_FALSE(enabled("N_NaOsn"));
    select(*w, kind::Raschod, draft);
    w->updatePopup();
    EXPECT_FALSE(enabled("N_NoProvDocPP"));
    select(*w, kind::Reserv, reserve);
    w->updatePopup();
    EXPECT_TRUE(enabled("N_NaOsn"));
    // On or before the ban day nothing changes a document.
    gDateZapret = at(6, 0);
    select(*w, kind::Raschod, posted);
    // The ban is set to midnight of 6 March and the sale is from ten o'clock that day. It is
    // blocked all the same, so days are compared and not moments.
    w->updatePopup();
    EXPECT_FALSE(enabled("N_NoProvDocPP"));
    EXPECT_FALSE(enabled("N_Del"));
    // From the keyboard: Shift+F10 opens it at the current row.
    w->show();
    QKeyEvent menuKey(QEvent::KeyPress, Qt::Key_F10, Qt::ShiftModifier);
    QCoreApplication::sendEvent(w->grid(), &menuKey);
    EXPECT_TRUE(w->popupMenu()->isVisible());
    w->popupMenu()->hide();
}

TEST_F(JournalTest, DeleteUnpostAndCopyWorkOnTheCurrentRow) {
    const int first = b.receipt(at(5), sklad, supplier, {{nails, 4, 10}});
    const int second = b.receipt(at(6), sklad, supplier, {{nails, 1, 10}});
    const int third = b.receipt(at(7), sklad, supplier, {{nails, 1, 10}});
    // Posted before the journal opens, so that this receipt can be unposted later in the test.
    ASSERT_TRUE(PostDocument(kind::Prichod, third, true));
    const int order = b.document(kind::PP, at(8), {{"id_kontra", buyer}, {"summadoc", 10.0}});
    auto w = open();
    w->show();

    // Delete: the row goes, the next document takes its place.
    ASSERT_TRUE(select(*w, kind::Prichod, second));
    hook.answer(MsgResult::Yes);
    key(*w, Qt::Key_Delete);
    // Read from the table, since a row missing from the grid would not prove that the document was
    // deleted.
    EXPECT_EQ(rowCount("tDocPrichod", QStringLiteral("ID=%1").arg(second)), 0);
    EXPECT_EQ(rows(*w), 3);
    // The cursor passes to the next document by itself, and the unposting below relies on that: it
    // selects nothing first.
    EXPECT_EQ(w->currentId(), third);

    // Unpost: the state follows.
    w->N_NoProvDocPPClick();
    // After the deletion the rows are the first receipt, the third and the payment order, so the
    // third is at index 1.
    EXPECT_EQ(value(*w, 1, "icon").toInt(), journal::icon::NotPosted);
    EXPECT_EQ(rowCount("tDocPrichod", QStringLiteral("ID=%1 AND fl_proved=0").arg(third)), 1);

    // A refusal is told.
    gEnDelGurnal = false;
    hook.answer(MsgResult::Yes);
    // The question is answered with "Да", so what stops the deletion is the missing right alone.
    w->btnDelRecClick();
    EXPECT_EQ(hook.last(), deltext::kNoJournalRight);

    // Copy: a payment order is copied after the question; reading rights guard the others.
    ASSERT_TRUE(select(*w, kind::PP, order));
    hook.answer(MsgResult::Yes);
    w->btnCopyDOCClick();
    // There are two payment orders in the table now, though the grid still shows three rows in
    // all.
    EXPECT_EQ(rowCount("tDocPP"), 2);
    EXPECT_EQ(rows(*w), 3) << "the copy is dated today, outside the period";
    ASSERT_TRUE(select(*w, kind::Prichod, first));
    gRightsPost[right::Read] = false;
    w->btnCopyDOCClick();
    EXPECT_EQ(hook.last(), QStringLiteral("Доступ к документу запрещен!"));
    hook.answer(MsgResult::No);
    gRightsPost[right::Read] = true;
    w->btnCopyDOCClick();
    // The first and the third receipt are left. Neither the refused copy nor the one answered with
    // "Нет" has added another.
    EXPECT_EQ(rowCount("tDocPrichod"), 2);
}

TEST_F(JournalTest, AnEmptyJournalDoesNothingButCreateItsFirstKind) {
    // 1024 + 64 makes 1088, two kinds of which no document exists.
    gSelectGurnal = 1024 + 64; // sales, returns to suppliers
    auto w = open();
    EXPECT_EQ(rows(*w), 0);
    // These five commands need a current document. With no row they must do nothing, without a
    // message and without opening anything.
    w->btnEditRecClick();
    w->btnDelRecClick();
    w->btnCopyDOCClick();
    w->N_NoProvDocPPClick();
    w->N_NaOsnClick();
    EXPECT_TRUE(hook.shown().empty());
    EXPECT_TRUE(opened.empty());
    w->btnNewRecClick();
    // With no current row to take the kind from, a new document gets the first kind in the mask:
    // sales on bit 10 come before returns to suppliers on bit 6.
    EXPECT_EQ(opened, (std::vector<Opened>{{kind::Raschod, -1, 0, 0}}));
}

} // namespace
} // namespace lv::test
