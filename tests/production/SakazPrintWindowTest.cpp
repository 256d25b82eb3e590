// The print button of the production order window: its four forms, and the
// form printed last repeated by the button, also in a window opened later.
#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "platform/SplitButton.h"
#include "production/ProductionWindows.h"
#include "production/UnitDocZakazPRM.h"
#include "tests/documents/DocWindowTestKit.h"
#include "tests/fixtures/ReportHook.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>

namespace lv::test {
namespace {

using production::TfrmDOCZakPro;

// The fixture stores one production order, with one item line and one material line, under the ID
// in order. The test opens it twice: the first window prints all four forms and is closed, and the
// second must start from what the first one left.
class SakazPrintWindowTest : public DocumentWindowTest {
protected:
    void registerLibraries() override {
        DocumentWindowTest::registerLibraries();
        production::registerWindows();
    }
    void SetUp() override {
        DocumentWindowTest::SetUp();
        installReportProject(QStringLiteral("SakazRep.html"));
        // All six flags are granted, so the user's rights on orders cannot be what keeps a form
        // from printing.
        gRightsSakaz = TRights{true, true, true, true, true, true};
        const int stool = b.goods(QStringLiteral("Табурет"), {{"vid_nom", 2}});
        // The header sum of 30.0 agrees with the only item line below, 2 pieces at 15.0.
        order = b.productionOrder(QDateTime::currentDateTime(), sklad, sklad,
                                  {{"id_proect", project}, {"koment", "К пятнице"}, {"summadoc", 30.0}});
        const int line = b.orderItem(order, stool, QStringLiteral("Табурет"), 2, {{"cena", 15.0}, {"summa", 30.0}});
        b.orderMaterial(order, line, goods[0], 0.5);
    }
    int order = 0;
};

TEST_F(SakazPrintWindowTest, EachFormFromTheButtonAndTheLastOneRepeated) {
    ReportHook shown;
    {
        auto* w = openDoc<TfrmDOCZakPro>(kind::ZakPro, order);
        ASSERT_TRUE(w);
        ui::SplitButton* prn = w->printButton();
        ASSERT_EQ(prn->count(), 4);
        const char* names[] = {"N_MaterialPRN", "N_SakazPRN", "N_SakazPRN_F2", "N1"};
        const char* reports[] = {"Material_F2", "Sakaz_F1", "Sakaz_F3", "MaterialCenaF4"};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(names[i]);
            EXPECT_EQ(prn->itemAction(i)->objectName(), QString::fromLatin1(names[i]));
            prn->itemAction(i)->trigger();
            // Counting before reading last() ties each report to its own trigger. If an item
            // printed nothing, last() would still hold the previous form, and after the first item
            // there would be none to read.
            ASSERT_EQ(shown.count(), i + 1);
            EXPECT_EQ(shown.last().reportName(), QString::fromLatin1(reports[i]));
        }
        // Form 2, then form 1: the button stays on form 1.
        prn->itemAction(2)->trigger();
        prn->itemAction(1)->trigger();
        EXPECT_EQ(prn->toolTip(), QStringLiteral("Печать: Заказ (Ф-1)"));
        w->close();
    }
    auto* again = openDoc<TfrmDOCZakPro>(kind::ZakPro, order);
    ASSERT_TRUE(again);
    // Positions start at 0, so index 1 is N_SakazPRN, the item triggered last in the closed
    // window.
    EXPECT_EQ(again->printButton()->index(), 1);
    // Six reports are recorded by now, four from the loop and two after it. Clearing them makes
    // the next count belong to the click alone.
    shown.clear();
    again->printButton()->click();
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.last().reportName(), QStringLiteral("Sakaz_F1"));

    // The header as shown, saved or not: the mark typed, the comment asked for.
    again->lePometka->setText(QStringLiteral("Срочно"));
    again->cbRpintKoment->setChecked(true);
    again->printButton()->click();
    const QString text = shown.last().plainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Срочно")) && text.contains(QStringLiteral("К пятнице")) &&
                text.contains(QStringLiteral("Табурет")))
        << text.toStdString();
}

} // namespace
} // namespace lv::test
