// A cashier with a keyboard-wedge scanner: the scanner types wherever the
// focus is, so after every step of a sale the focus must be where the next
// code belongs.
#include "cashdesk/UnitPrintChek.h"
#include "core/db/Query.h"
#include "platform/DataGrid.h"
#include "tests/cashdesk/TillTestKit.h"

#include <QLabel>
#include <QPushButton>

using namespace lv;
using namespace lv::test;

namespace {

// The scanner types a code: the first key to `w`, every later one to whatever
// has the focus of its window then.
void type(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_0 + c.digitValue(), Qt::NoModifier, c);
        QApplication::sendEvent(w, &e);
        w = w->window()->focusWidget();
    }
}

TEST_F(TillTest, TheScannersCodesLandWhereTheyBelong) {
    cashdesk::TfrmKassa& w = open();
    fCalcSumSdacha = false; // F9 shows no change calculator here
    scan(kNailsCode);
    ASSERT_EQ(w.linesGrid()->rows()->rowCount(), 1);

    // The quantity prompt hands the search line back with its text selected,
    // so that the next code replaces the last one.
    hook.answerInput(QStringLiteral("2"));
    key(w.searchEdit(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(w.linesGrid()->rows()->rowCount(), 2);
    EXPECT_EQ(w.focusWidget(), w.searchEdit());
    EXPECT_EQ(w.searchEdit()->selectedText(), w.searchEdit()->text());

    // The payment window takes the cash first, not a department.
    {
        cashdesk::TfrmPrintChek pay(&w);
        EXPECT_EQ(pay.focusWidget(), pay.cashEdit());
    }

    // After F9 the posted sale is shown and "Новый" has the focus: the next
    // customer's first code starts the new sale and reaches the search line.
    w.btnKassaClick();
    w.TimerProvDocTimer();
    ASSERT_TRUE(w.isReadOnly());
    const int first = w.sale().id();
    type(w.newSaveButton(), kPaintCode);
    EXPECT_TRUE(w.isEditing());
    EXPECT_NE(w.sale().id(), first);
    EXPECT_EQ(w.searchEdit()->text(), kPaintCode);
    key(w.searchEdit(), Qt::Key_Return);
    ASSERT_EQ(w.linesGrid()->rows()->rowCount(), 1);
    EXPECT_EQ(w.linesGrid()->rows()->value(0, QStringLiteral("idTov")).toInt(), paint);
}

} // namespace
