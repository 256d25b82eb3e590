// The till window with its fiscal register and discount cards.
#include "cashdesk/FiscalPrinting.h"
#include "cashdesk/UnitPrintChek.h"
#include "cashdesk/fiscal/ui/DeskPrinting.h"
#include "tests/cashdesk/TillTestKit.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace lv::test {
namespace {

TEST_F(TillTest, ACardTypedAtTheTillPricesTheSaleAndGoesAgain) {
    b.insert(QStringLiteral("tDiskont"), {{"NumCard", QStringLiteral("5005")}, {"idKA", buyer}, {"Procent", 10.0}});
    cashdesk::TfrmKassa& w = open();
    scan(kPaintCode);
    ASSERT_TRUE(w.hasSale());
    w.cardEdit()->setText(QStringLiteral("5005"));
    key(w.cardEdit(), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(w.sale().discountPercent(), 10) << hook.texts().join('|').toStdString();
    EXPECT_EQ(w.totalLabel()->text(), QStringLiteral("225,00"));
    EXPECT_FALSE(w.cardHolderMemo()->toPlainText().isEmpty());
    w.cardDropButton()->click();
    EXPECT_DOUBLE_EQ(w.sale().discountPercent(), 0);
    EXPECT_EQ(w.cardEdit()->text(), QString());
    EXPECT_EQ(w.totalLabel()->text(), QStringLiteral("250,00"));
    w.cardEdit()->setText(QStringLiteral("0000"));
    key(w.cardEdit(), Qt::Key_Return);
    EXPECT_EQ(hook.last(), QStringLiteral("Дисконтная карта не найдена!"));
}

TEST_F(TillTest, F9PrintsTheReceiptOnTheVirtualRegister) {
    cashdesk::installFiscalPrinting(std::make_unique<fiscal::DeskPrinting>(fiscal::installFiscalDesk()));
    DialogHook dialogs;
    cashdesk::TfrmKassa& w = open();
    // The till read its settings file when it opened; now the register is used.
    gAutoKassa = 1;
    gTypeDrvFR = 0;
    gQueryPRNChek = false;
    scan(kPaintCode);
    // The register's password (none given) and the payment window, in whichever order they come.
    const auto answer = [](QDialog& d) {
        auto* pay = dynamic_cast<cashdesk::TfrmPrintChek*>(&d);
        if (!pay)
            return int(QDialog::Rejected);
        EXPECT_EQ(pay->mode(), 0);
        pay->cashEdit()->setText(QStringLiteral("300"));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(pay->cashEdit(), &enter);
        pay->btnPrintClick();
        return pay->result();
    };
    dialogs.answer(answer).answer(answer);
    w.btnKassaClick();
    w.TimerProvDocTimer();
    w.TimerPrintChekTimer();
    QFile tape(PathApl + QStringLiteral("FiscalTape.txt"));
    ASSERT_TRUE(tape.open(QIODevice::ReadOnly))
        << hook.texts().join('|').toStdString() << dialogs.shown().join('|').toStdString() << PathApl.toStdString();
    const QString t = QString::fromUtf8(tape.readAll());
    EXPECT_TRUE(t.contains(QStringLiteral("Краска белая"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("СДАЧА"))) << t.toStdString();
    EXPECT_EQ(w.fiscalPanel()->text(), QStringLiteral("Смена: ОТКРЫТА"));
    cashdesk::installFiscalPrinting(nullptr);
}

} // namespace
} // namespace lv::test
