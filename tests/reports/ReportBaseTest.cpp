// The report-window base: the group subtree filter, the selection edits with
// their picker hooks, the shared report period and the shared parameters.
#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/params/ParApl.h"
#include "core/services/Currency.h"
#include "core/util/IniFile.h"
#include "datakit/Builders.h"
#include "platform/SelectionEdit.h"
#include "refbooks/UnitSelSpr.h"
#include "reports/GroupSubtree.h"
#include "reports/RegisterReports.h"
#include "reports/RepOst.h"
#include "reports/ReportParams.h"
#include "reports/ReportWindow.h"
#include "shell/Dispatch.h"
#include "tests/fixtures/DialogHook.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/TestDb.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace lv;
using namespace lv::reports;

namespace {

// p1 to p4 are the ancestors from the top down, 0 for an unused slot. The chained arg calls fill
// %1 to %5 in turn, while the name is bound as :n.
int addGroup(const QString& table, int p1, int p2, int p3, int p4) {
    return int(db::insertReturningId(
        QStringLiteral("INSERT INTO %1 (typefields, Parent1, Parent2, Parent3, Parent4, kod, name) "
                       "VALUES (0, %2, %3, %4, %5, 1, :n)")
            .arg(table)
            .arg(p1)
            .arg(p2)
            .arg(p3)
            .arg(p4),
        {{":n", QStringLiteral("группа")}}));
}

int addGoods(int group) {
    return int(db::insertReturningId(
        QStringLiteral("INSERT INTO tTovar (typefields, ParentID, name) VALUES (1, %1, :n)").arg(group),
        {{":n", QStringLiteral("товар")}}));
}

// Puts the condition into a real query, so its SQL is executed and not only compared as text.
// Sorting by ID makes the result comparable with lists written in order of insertion.
QList<int> goodsIn(const GroupSubtree& g) {
    db::Query q(QStringLiteral("SELECT ID FROM tTovar WHERE ") + g.condition(QStringLiteral("tTovar.ParentID")) +
                QStringLiteral(" ORDER BY ID"));
    q.exec();
    QList<int> out;
    while (q.next())
        out << q.value(0).toInt();
    return out;
}

// A five-level chain of goods groups with goods at each level, a sibling
// branch, and the same shape among counterparty groups.
TEST(GroupSubtree, SelectsTheGroupAndItsSubgroups) {
    test::TestProgramFolder folder;
    const QString t = QStringLiteral("tGroupTovar");
    // Each group stores its whole path, not just its direct parent: l4 holds l1, l2, l3 and an
    // empty fourth slot. That is why one column is enough to find all descendants of a group.
    const int l1 = addGroup(t, 0, 0, 0, 0);
    const int l2 = addGroup(t, l1, 0, 0, 0);
    const int l3 = addGroup(t, l1, l2, 0, 0);
    const int l4 = addGroup(t, l1, l2, l3, 0);
    const int l5 = addGroup(t, l1, l2, l3, l4);
    const int other = addGroup(t, 0, 0, 0, 0);
    const int otherChild = addGroup(t, other, 0, 0, 0);
    const int g1 = addGoods(l1), g2 = addGoods(l2), g3 = addGoods(l3), g4 = addGoods(l4), g5 = addGoods(l5);
    // Goods in the other branch and at the root must not turn up in any of the lists below.
    addGoods(other);
    addGoods(otherChild);
    addGoods(0);
    // A group written with NULL slots (by another program) counts them as empty.
    const int nullSlots = int(db::insertReturningId(
        QStringLiteral("INSERT INTO tGroupTovar (typefields, Parent1, kod, name) VALUES (0, %1, 9, :n)").arg(l2),
        {{":n", QStringLiteral("без слотов")}}));
    // The slots are set to NULL explicitly, so that a column default cannot fill them in after the
    // insert above.
    db::exec(
        QStringLiteral("UPDATE tGroupTovar SET Parent2=NULL, Parent3=NULL, Parent4=NULL WHERE ID=%1").arg(nullSlots));
    const int gn = addGoods(nullSlots);

    // slot is the number of the Parent column in which descendants hold this group, one more than
    // the slots it fills itself. For l3, with two filled, it is 3. l5 has all four filled, so
    // nothing can lie below it and slot is 0, as it is for a missing group.
    struct Case {
        const char* what;
        int group;
        bool exists;
        int slot;
        QList<int> goods;
    } cases[] = {
        {"top", l1, true, 1, {g1, g2, g3, g4, g5}},
        {"second", l2, true, 2, {g2, g3, g4, g5}},
        {"middle", l3, true, 3, {g3, g4, g5}},
        {"fourth", l4, true, 4, {g4, g5}},
        {"fifth", l5, true, 0, {g5}},
        {"null slots", nullSlots, true, 2, {gn}},
        {"missing", 99999, false, 0, {}},
    };
    // The group with NULL slots has l2 in Parent1, while descendants of l2 are looked for in
    // Parent2. Its item gn therefore appears only in its own case and not under "second".
    for (const Case& c : cases) {
        const GroupSubtree g = GroupSubtree::read(GroupTree::Goods, c.group);
        EXPECT_EQ(g.exists(), c.exists) << c.what;
        EXPECT_EQ(g.slot(), c.slot) << c.what;
        EXPECT_EQ(goodsIn(g), c.goods) << c.what << ": "
                                       << g.condition(QStringLiteral("tTovar.ParentID")).toStdString();
    }
    // Pins the exact SQL. Both %1 marks are replaced by the single arg call, so l3 stands for the
    // ancestor in Parent3 and for the group itself.
    EXPECT_EQ(GroupSubtree::read(GroupTree::Goods, l3).condition(QStringLiteral("T.ParentID")),
              QStringLiteral("(T.ParentID IN (SELECT T2.ID FROM tGroupTovar T2 WHERE ((T2.Parent3=%1) OR (T2.ID=%1))))")
                  .arg(l3));
    // With no slot left for descendants the subquery falls away and a plain comparison remains.
    EXPECT_EQ(GroupSubtree::read(GroupTree::Goods, l5).condition(QStringLiteral("T.ParentID")),
              QStringLiteral("(T.ParentID=%1)").arg(l5));

    // Counterparty groups read their own table.
    const int k1 = addGroup(QStringLiteral("tGroupKontra"), 0, 0, 0, 0);
    const GroupSubtree kg = GroupSubtree::read(GroupTree::Kontra, k1);
    EXPECT_TRUE(kg.exists());
    EXPECT_TRUE(kg.condition(QStringLiteral("tKontra.ParentID")).contains(QStringLiteral("tGroupKontra")));
}

// A window with a period and two selection edits, as the report windows build them.
class TestReportWindow : public ReportWindow {
public:
    TestReportWindow() : ReportWindow(QStringLiteral("TfrmTest"), QStringLiteral("Тест")) {
        createPeriodEdits();
        leTovar = new SelectionEdit(QStringLiteral("ТМЦ/Группа:"), QStringLiteral("По всем"), this);
        leTovar->setNames(QStringLiteral("leTovar"), QStringLiteral("btnSelTMC"), QStringLiteral("btnDelTMC"));
        // Groups have to be allowed before the picker opens, because the picker reads AllowGroups
        // from the window at that moment.
        connect(leTovar, &SelectionEdit::selectRequested, this, [this] {
            setAllowGroups(1);
            pickReference(leTovar, 10);
        });
        leTC = new SelectionEdit(QStringLiteral("Цены:"), QStringLiteral("По поступлению на склад"), this);
        leTC->setNames(QStringLiteral("leTC"), QStringLiteral("btnSelTC"), QStringLiteral("btnDelTC"));
        connect(leTC, &SelectionEdit::selectRequested, this, [this] { pickFromList(leTC, 7); });
    }
    // These give the tests access to the period edits that createPeriodEdits() sets up.
    QDateTimeEdit* beg() const { return DT_Beg; }
    QDateTimeEdit* end() const { return DT_End; }
    SelectionEdit* leTovar;
    SelectionEdit* leTC;
};

TEST(SelectionEdit, PickersFillTheEditAndXClearsIt) {
    test::TestProgramFolder folder;
    // Three price types go in, and the third is expected to get ID 3: the list below is positioned
    // on that ID and leTC must end up with it as its tag.
    test::Builder b;
    for (const char* type : {"Закупочная", "Оптовая", "Розничная"})
        b.priceType(QString::fromUtf8(type));
    struct Call {
        int kind, mode, owner;
        bool groups;
    };
    std::vector<Call> opened;
    bool pickerOpen = false;
    // The reference-book picker of the program, as the dispatcher opens it:
    // it reads AllowGroups from the asking window and delivers into the
    // control its Tag, then its text.
    shell::gFindSelSpr = [&](int, int, QWidget*) { return pickerOpen; };
    shell::gOpenSpr = [&](int kind, int mode, QWidget* control, int owner) -> QWidget* {
        // AllowGroups is read here, during the call, so the record shows what a picker would see
        // when it opens.
        opened.push_back({kind, mode, owner, control->window()->property("AllowGroups").toInt() == 1});
        // The Tag goes in first, so that whoever reacts to the change of text already finds the
        // new value. It is negative because the choice is a group.
        shell::setTag(control, -12);
        qobject_cast<QLineEdit*>(control)->setText(QStringLiteral("Молочные продукты"));
        return nullptr;
    };
    // The list picker: the price type "Розничная" is chosen.
    test::DialogHook dialogs;
    // Handles the dialog that opens for leTC. The cast to a reference throws if another kind of
    // dialog appears, so a wrong picker cannot go unnoticed.
    dialogs.answer([](QDialog& d) {
        auto& list = dynamic_cast<refbooks::TfrmSelSpr&>(d);
        EXPECT_EQ(list.KindSpr(), 7);
        list.grid()->locateId(3);
        list.btnSelectClick();
        return d.result();
    });

    TestReportWindow w;
    // The window's tag is passed on to the picker as its owner, which is checked further down.
    w.setTag(17);
    int changes = 0;
    // Counts changes of leTovar alone: one for the pick, none for the click while a picker is open
    // and one for the clearing, 2 in the end. What happens to leTC does not count.
    QObject::connect(w.leTovar, &SelectionEdit::changed, [&] { ++changes; });
    EXPECT_EQ(w.leTovar->text(), QStringLiteral("По всем"));
    w.findChild<QToolButton*>(QStringLiteral("btnSelTMC"))->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].kind, 10);
    EXPECT_EQ(opened[0].mode, 1);
    EXPECT_EQ(opened[0].owner, 17);
    EXPECT_TRUE(opened[0].groups);
    EXPECT_EQ(w.leTovar->tag(), -12);
    // A tag of -12 reads as group 12 and leaves the element number at 0.
    EXPECT_EQ(w.leTovar->groupId(), 12);
    EXPECT_EQ(w.leTovar->elementId(), 0);
    EXPECT_EQ(w.findChild<QLineEdit*>(QStringLiteral("leTovar"))->text(), QStringLiteral("Молочные продукты"));
    EXPECT_EQ(changes, 1);
    // A picker already open for this window comes forward instead of a second one.
    pickerOpen = true;
    // gFindSelSpr now answers true, so gOpenSpr must not be called again and the record keeps its
    // single entry.
    w.findChild<QToolButton*>(QStringLiteral("btnSelTMC"))->click();
    EXPECT_EQ(opened.size(), 1u);

    w.findChild<QToolButton*>(QStringLiteral("btnSelTC"))->click();
    EXPECT_EQ(w.leTC->tag(), 3);
    EXPECT_EQ(w.leTC->text(), QStringLiteral("Розничная"));
    w.findChild<QToolButton*>(QStringLiteral("btnDelTC"))->click();
    EXPECT_EQ(w.leTC->tag(), 0);
    // Clearing brings back the text given to the constructor, not an empty line, and the tag 0
    // that goes with it.
    EXPECT_EQ(w.leTC->text(), QStringLiteral("По поступлению на склад"));
    w.findChild<QToolButton*>(QStringLiteral("btnDelTMC"))->click();
    EXPECT_EQ(w.leTovar->text(), QStringLiteral("По всем"));
    EXPECT_EQ(changes, 2);
}

TEST(SelectionEdit, TakesAChoiceDeliveredThroughTheDispatcher) {
    test::TestProgramFolder folder;
    // A picker of the program writes the Tag of the control, then its text.
    std::vector<int> owners;
    shell::gOpenSpr = [&](int kind, int mode, QWidget* control, int ownerTag) -> QWidget* {
        owners.push_back(ownerTag);
        EXPECT_EQ(kind, 10);
        EXPECT_EQ(mode, 1);
        shell::setTag(control, -42);
        qobject_cast<QLineEdit*>(control)->setText(QStringLiteral("Сыры"));
        return nullptr;
    };
    TestReportWindow w;
    w.setTag(9);
    int changes = 0;
    QObject::connect(w.leTovar, &SelectionEdit::changed, [&] { ++changes; });
    w.findChild<QToolButton*>(QStringLiteral("btnSelTMC"))->click();
    shell::resetDispatchRoutines();
    EXPECT_EQ(owners, std::vector<int>{9});
    // The permission stays on the window after the picker has returned.
    EXPECT_EQ(w.property("AllowGroups").toInt(), 1);
    EXPECT_EQ(w.leTovar->tag(), -42);
    EXPECT_EQ(w.leTovar->text(), QStringLiteral("Сыры"));
    EXPECT_EQ(changes, 1);
    // clear() resets the Tag on the inner edit too, where the picker wrote it, and reports one
    // more change.
    w.leTovar->clear();
    EXPECT_EQ(shell::tagOf(w.leTovar->edit()), 0);
    EXPECT_EQ(changes, 2);
}

TEST(ReportWindows, StockReportOpensUnderItsFormKind) {
    test::TestProgramFolder folder;
    // Emptied first, so that the factory found below can only come from registerWindows().
    shell::clearWindowRegistry();
    registerWindows();
    ASSERT_TRUE(shell::isFormKindRegistered(form::RepOst));
    shell::FormRequest req;
    req.kind = form::RepOst;
    req.tag = 7;
    // formFactory returns a pointer to the factory, hence the dereference before the call. The
    // unique_ptr owns the window; since it also has WA_DeleteOnClose, closing it here would delete
    // it twice.
    std::unique_ptr<QWidget> w((*shell::formFactory(form::RepOst))(req));
    ASSERT_TRUE(qobject_cast<TfrmRepOst*>(w.get()));
    EXPECT_EQ(qobject_cast<TfrmRepOst*>(w.get())->tag(), 7);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Отчет по остаткам на складе"));
    EXPECT_TRUE(w->testAttribute(Qt::WA_DeleteOnClose));
    shell::clearWindowRegistry();
}

TEST(ReportWindow, MissingGroupStopsWithAMessage) {
    test::TestProgramFolder folder;
    test::MessageHook hook;
    TestReportWindow w;
    const int g = addGroup(QStringLiteral("tGroupTovar"), 0, 0, 0, 0);
    // The minus marks the choice as a group. While the group exists the check passes without a
    // message.
    w.leTovar->choose(-g, QStringLiteral("Есть"));
    EXPECT_TRUE(ReportWindow::checkGroup(w.leTovar, GroupTree::Goods));
    EXPECT_TRUE(hook.texts().isEmpty());
    // The group goes away after it was chosen, so the edit still holds its number and only a fresh
    // look at the table can tell that it is missing.
    db::exec(QStringLiteral("DELETE FROM tGroupTovar WHERE ID=%1").arg(g));
    EXPECT_FALSE(ReportWindow::checkGroup(w.leTovar, GroupTree::Goods));
    EXPECT_EQ(hook.last(), GroupSubtree::missingText());
}

TEST(ReportWindow, PeriodOfOneReportIsProposedByTheNext) {
    test::TestProgramFolder folder;
    const QDate today = QDate::currentDate();
    {
        TestReportWindow first;
        EXPECT_EQ(first.beg()->dateTime(), QDateTime(today, QTime(0, 0)));
        EXPECT_EQ(first.end()->dateTime(), QDateTime(today, QTime(23, 59, 59)));
        first.beg()->setDate(QDate(2024, 3, 1));
        // setDate does not emit editingFinished, which Qt sends when the user leaves the field or
        // presses Enter, so the test emits it to have the period taken over.
        emit first.beg()->editingFinished();
        first.end()->setDate(QDate(2024, 3, 31));
        emit first.end()->editingFinished();
    }
    // The first window is already destroyed, so the period can only come from shared state. The
    // times of day survive the change of date: the start stays at 00:00:00 and the end at
    // 23:59:59.
    TestReportWindow next;
    EXPECT_EQ(next.beg()->dateTime(), QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    EXPECT_EQ(next.end()->dateTime(), QDateTime(QDate(2024, 3, 31), QTime(23, 59, 59)));

    // And after a restart, through the settings file.
    QTemporaryDir dir;
    {
        IniFile ini(dir.filePath(QStringLiteral("AplConf.ini")));
        WriteAplConf(ini, {});
    }
    // Drops the values in memory; without this the checks below would pass even if nothing had
    // been read from the file.
    resetAplConf();
    IniFile ini(dir.filePath(QStringLiteral("AplConf.ini")));
    ReadAplConf(ini);
    EXPECT_EQ(gPerRepSaleBeg.date(), QDate(2024, 3, 1));
    EXPECT_EQ(gPerRepSaleEnd.date(), QDate(2024, 3, 31));
}

TEST(SharedParams, ValuesOfTheSharedParameters) {
    test::TestProgramFolder folder;
    gUser.FullName = QStringLiteral("Иванов И.И.");
    // The same object answers before and after the changes below, so each value has to be looked
    // up when asked for and not kept from the first call.
    SharedParams p;
    p.beg = QDate(2024, 3, 1);
    p.end = QDate(2024, 3, 31);
    // The separator brings its own spaces and is placed between the two dates as it is.
    p.perSeparator = QStringLiteral(" по ");
    p.priceTypeText = QStringLiteral("Оптовая");
    // No organisation name stored: empty, not the "0" of a missing row.
    EXPECT_EQ(p.value(QStringLiteral("NameOrg")), QString());
    SetParApl(par::OrgName, QStringLiteral("ООО \"Ромашка\""));
    EXPECT_EQ(p.value(QStringLiteral("NameOrg")), QStringLiteral("ООО \"Ромашка\""));
    EXPECT_EQ(p.value(QStringLiteral("NameUser")), QStringLiteral("Иванов И.И."));
    EXPECT_EQ(p.value(QStringLiteral("DateReport")), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_EQ(p.value(QStringLiteral("DateRepBeg")), QStringLiteral("01.03.2024"));
    EXPECT_EQ(p.value(QStringLiteral("PerReport")), QStringLiteral("Период:  01.03.2024 по 31.03.2024"));
    EXPECT_EQ(p.value(QStringLiteral("TypeCen")), QStringLiteral("Тип цен: Оптовая"));
    // The currency the program loaded: the accounting currency of parameter 40.
    SetParApl(par::Valuta, 1);
    // Has to follow SetParApl, since the parameter decides which currency is loaded. The expected
    // name is read from the row with Kod 1, and the last check rules out the bare "руб".
    LoadCurrency();
    EXPECT_EQ(p.value(QStringLiteral("ValRub")),
              db::scalar(QStringLiteral("SELECT wNameKurc FROM tValuta WHERE Kod=1")).toString());
    EXPECT_EQ(p.value(QStringLiteral("ValKop")), gValuta.wSokrKopName);
    EXPECT_NE(p.value(QStringLiteral("ValRub")), QStringLiteral("руб"));
}

} // namespace
