// The product disassembly window, driven as the workshop would: opened from
// the menu, made products picked from their list (the first one stores the
// document), quantities, posting, and a posted disassembly changed, saved
// and posted again with the outcome shown.
#include "core/app/Globals.h"
#include "core/posting/PostDocument.h"
#include "documents/UnitDocDisPRM.h"
#include "refbooks/UnitSpr.h"
#include "tests/documents/DocWindowTestKit.h"

#include <QAction>

namespace lv::test {
namespace {

using documents::TfrmDocDisassPRM;

// Yesterday's production order made two stools of two planks (the first
// goods) each.
class DisassemblyWindowTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
        const int receipt = b.receipt(yesterday.addSecs(-3600), sklad, supplier, {{goods[0], 10, 5}});
        ASSERT_TRUE(PostDocument(kind::Prichod, receipt, true)) << lastError().toStdString();
        stool = b.goods(QStringLiteral("Табурет"), {{"vid_nom", 2}});
        const int order = b.productionOrder(yesterday, sklad, sklad);
        item = b.orderItem(order, stool, QStringLiteral("Табурет дубовый"), 2);
        b.orderMaterial(order, item, goods[0], 2);
        ASSERT_TRUE(PostDocument(kind::ZakPro, order, true)) << lastError().toStdString();
    }

    TfrmDocDisassPRM* fromMenu() { return DocumentWindowTest::fromMenu<TfrmDocDisassPRM>("N13"); }
    // The list picker opened for the window (made products, projects)
    // chooses the row of this ID.
    void chooseInList(int id) {
        auto* list = dynamic_cast<refbooks::TfrmSpr*>(active());
        ASSERT_TRUE(list) << "no list picker is active";
        const int r = list->grid()->rows()->findRow(QStringLiteral("ID"), id);
        ASSERT_GE(r, 0);
        list->grid()->selectRow(r);
        list->btnSelectClick();
        settle();
    }
    // Planks returned to stock by the disassembly.
    static double planksBack(int dis) {
        return db::scalar(
                   QStringLiteral("SELECT SUM(kolvo) FROM tRegDvigTMC WHERE kod_vid_doc=14 AND id_doc=%1").arg(dis))
            .toDouble();
    }
    static void editQuantity(TfrmDocDisassPRM* w, const QString& text) {
        const auto& cols = w->TabDoc()->rows()->columns();
        for (int c = 0; c < int(cols.size()); ++c)
            if (cols[c].field == QLatin1String("kolvo"))
                w->TabDoc()->setCurrentIndex(w->TabDoc()->rows()->index(0, c));
        key(w->TabDoc(), Qt::Key_Return);
        typeIntoCell(w, text);
    }

    int stool = 0, item = 0;
};

TEST_F(DisassemblyWindowTest, TheFirstProductStoresTheDocumentOnlyWithAProject) {
    TfrmDocDisassPRM* w = fromMenu();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Разборка изделия (новый)"));
    EXPECT_EQ(w->btnAddSTR()->objectName(), QStringLiteral("btnAddProdukt"));
    EXPECT_FALSE(w->fastSearch()->codeButton()->isVisible());
    EXPECT_FALSE(w->printButton()->isVisible());
    EXPECT_EQ(w->refEdit("id_proect")->tag(), 0); // the user has no default project for it

    // Without a project the first product cannot store the document.
    key(w->TabDoc(), Qt::Key_Insert);
    chooseInList(item);
    EXPECT_EQ(hook.texts(), (QStringList{doctext::kRequired, doctext::kSaveFailed}));
    EXPECT_EQ(rowCount("tDocDisasPRM"), 0);
    EXPECT_EQ(rowCount("tTabDisasPRM"), 0);
    EXPECT_TRUE(w->record().isNew());

    // With one it does, and the product is a line of quantity 1.
    w->refEdit("id_proect")->selectButton()->click();
    chooseInList(project);
    EXPECT_EQ(w->refEdit("id_proect")->text(), QStringLiteral("Торговля"));
    hook.clear();
    w->btnAddSTR()->click();
    chooseInList(item);
    EXPECT_TRUE(hook.shown().empty()) << hook.texts().join('|').toStdString();
    const int id = w->record().id();
    ASSERT_GT(id, 0);
    EXPECT_EQ(rowCount("tDocDisasPRM"), 1);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Разборка изделия"));
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT ActionStr FROM tListActionUsers WHERE kod_action=314")).toString(),
              QStringLiteral("Документ Разборка изделия №1 от %1 СОЗДАН").arg(formatDate(QDate::currentDate())));
    ASSERT_EQ(w->TabDoc()->rows()->rowCount(), 1);
    EXPECT_EQ(w->TabDoc()->rows()->value(0, "NamePROD").toString(), QStringLiteral("Табурет дубовый"));
    EXPECT_DOUBLE_EQ(w->TabDoc()->rows()->value(0, "kolvo").toDouble(), 1);
    EXPECT_EQ(currentField(w), QStringLiteral("kolvo"));

    // Lines of an unposted disassembly are stored as they change: a
    // deleted line is gone, and closing asks nothing.
    key(w->TabDoc(), Qt::Key_Delete);
    EXPECT_EQ(rowCount("tTabDisasPRM"), 0);
    w->btnCancelClick();
    settle();
    EXPECT_TRUE(hook.shown().empty()) << hook.texts().join('|').toStdString();
    EXPECT_EQ(windows(), 0);
}

TEST_F(DisassemblyWindowTest, APostedDisassemblyChangedIsUnpostedSavedAndPostedAgain) {
    setUserDefault(gUser.ID, defopt::ProectRaschod, project);
    TfrmDocDisassPRM* w = fromMenu();
    EXPECT_EQ(w->refEdit("id_proect")->tag(), project);
    key(w->TabDoc(), Qt::Key_Insert);
    chooseInList(item);
    w->btnProvesty()->click();
    EXPECT_TRUE(hook.shown().empty()) << hook.texts().join('|').toStdString();
    const int id = w->record().id();
    ASSERT_TRUE(w->record().isPosted());
    EXPECT_DOUBLE_EQ(planksBack(id), 2);

    // A quantity changed: the window is changed, and closing asks to save;
    // the save unposts, saves and posts again without asking.
    editQuantity(w, QStringLiteral("2"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Разборка изделия *"));
    hook.answer(MsgResult::Yes);
    w->btnCancelClick();
    settle();
    EXPECT_EQ(hook.texts(), QStringList{doctext::kAskSave});
    EXPECT_EQ(windows(), 0);
    EXPECT_DOUBLE_EQ(planksBack(id), 4);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT fl_proved*10+fl_actual FROM tDocDisasPRM WHERE ID=%1").arg(id)).toInt(),
              11);

    // Reopened as the journal opens it: more stools than were made. The
    // posting that follows the save fails, says why, and the document is
    // left unposted.
    hook.clear();
    w = openDoc<TfrmDocDisassPRM>(form::DocDisassPRM, id);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->record().isPosted());
    editQuantity(w, QStringLiteral("3"));
    w->btnProvesty()->click(); // saves (and posts once)
    ASSERT_EQ(hook.shown().size(), 1u) << hook.texts().join('|').toStdString();
    EXPECT_TRUE(hook.last().startsWith(doctext::kNotPosted + QStringLiteral("На складе нет 1 Табурет дубовый!")))
        << hook.last().toStdString();
    EXPECT_FALSE(w->record().isPosted());
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT fl_proved FROM tDocDisasPRM WHERE ID=%1").arg(id)).toInt(), 0);
    EXPECT_DOUBLE_EQ(planksBack(id), 0);
    EXPECT_DOUBLE_EQ(db::scalar(QStringLiteral("SELECT kolvo FROM tTabDisasPRM WHERE id_doc=%1").arg(id)).toDouble(),
                     3);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Разборка изделия"));

    // Back to two, "Провести" posts it.
    hook.clear();
    editQuantity(w, QStringLiteral("2"));
    w->btnProvesty()->click();
    EXPECT_TRUE(hook.shown().empty()) << hook.texts().join('|').toStdString();
    EXPECT_TRUE(w->record().isPosted());
    EXPECT_DOUBLE_EQ(planksBack(id), 4);

    // A second window shows it read-only and can neither change nor post it.
    auto* second = openDoc<TfrmDocDisassPRM>(form::DocDisassPRM, id);
    ASSERT_NE(second, w);
    EXPECT_TRUE(second->record().isReadOnly());
    EXPECT_FALSE(second->btnProvesty()->isEnabled());
    key(second->TabDoc(), Qt::Key_Delete);
    EXPECT_EQ(rowCount("tTabDisasPRM"), 1);
}

} // namespace
} // namespace lv::test
