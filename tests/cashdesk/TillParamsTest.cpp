// The parameters window as the cash desk opens it: an administrator who
// started the till with the database to himself closes the period from it,
// with the batch re-posting it offers, on the till's own connection; the till
// sells on afterwards.
#include "core/db/Query.h"
#include "core/kinds/Kinds.h"
#include "core/services/EventLog.h"
#include "refbooks/RefbooksWindows.h"
#include "refbooks/UnitParAlp.h"
#include "shell/Dispatch.h"
#include "tests/cashdesk/TillTestKit.h"

#include "platform/DateEdit.h"

using namespace lv;
using namespace lv::test;

namespace {

// F9 with the change calculator off: true when the sale is posted.
bool pay(cashdesk::TfrmKassa& w) {
    w.btnKassaClick();
    w.TimerProvDocTimer();
    return w.isReadOnly() &&
           db::scalar(QStringLiteral("SELECT fl_proved FROM tDocRaschod WHERE ID=%1").arg(w.sale().id())).toInt() == 1;
}

double stockOf(int goods) {
    return db::scalar(QStringLiteral("SELECT SUM(kolvo) FROM tRegDvigToROL WHERE id_tovar=%1").arg(goods)).toDouble();
}

TEST_F(TillTest, TheTillsParametersWindowClosesThePeriodWithItsBatchPosting) {
    refbooks::registerWindows();
    cashdesk::TfrmKassa& w = open();
    gMonopol = true; // as the login leaves it after an exclusive start
    fCalcSumSdacha = false;
    scan(kNailsCode);
    ASSERT_TRUE(pay(w)) << hook.texts().join('|').toStdString();
    // A sale of the back office three days ago waits to be posted again.
    const int older = b.sale(QDateTime::currentDateTime().addDays(-3), w1, buyer, {{nails, 2, 12.5}});
    mustPost(kind::Raschod, older);
    db::exec(QStringLiteral("UPDATE tDocRaschod SET fl_actual=0 WHERE ID=%1").arg(older));

    const QDate closing = QDate::currentDate().addDays(-1);
    DialogHook dialogs;
    dialogs.answer([&](QDialog& d) {
        auto& par = dynamic_cast<refbooks::TfrmParAlp&>(d);
        EXPECT_TRUE(par.DateROL->isEnabled()) << "the database is the till's alone";
        par.DateROL->setDate(closing);
        par.btnSaveClick();
        EXPECT_EQ(par.result(), QDialog::Accepted) << hook.texts().join(QLatin1Char('|')).toStdString();
        return par.result();
    });
    hook.answer(MsgResult::Yes); // "Провести пакетную обработку документов?"
    w.btnParamClick();
    ASSERT_EQ(dialogs.shown().size(), 1) << hook.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(hook.contains(QStringLiteral("Провести пакетную обработку документов?")))
        << hook.texts().join('|').toStdString();
    EXPECT_EQ(GetDateZapret(), db::dayStart(closing));
    EXPECT_EQ(rowCount(QStringLiteral("tDocRaschod"), QStringLiteral("ID=%1 AND fl_actual=1").arg(older)), 1)
        << "re-posted as a batch";
    EXPECT_GT(rowCount(QStringLiteral("tRegDvigToROL"), QStringLiteral("kod_vid_doc=0")), 0) << "opening rows";
    EXPECT_DOUBLE_EQ(stockOf(nails), 97);

    // The till sells on: today's sale lies after the closing date. The sale
    // paid before the closing was marked for posting again: the batch is
    // offered once more, as everywhere.
    hook.clear();
    hook.setDefaultAnswer(MsgResult::Yes);
    w.NewDoc();
    scan(kNailsCode);
    scan(kNailsCode);
    EXPECT_TRUE(pay(w)) << hook.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(stockOf(nails), 95);
    shell::clearWindowRegistry();
}

} // namespace
