// The till window with its fiscal register and discount cards.
#include "cashdesk/UnitPrintChek.h"
#include "cashdesk/fiscal/FiscalPrinting.h"
#include "cashdesk/fiscal/RecordingDrivers.h"
#include "cashdesk/fiscal/TillSettings.h"
#include "cashdesk/fiscal/ui/DeskPrinting.h"
#include "core/util/Format.h"
#include "core/util/IniFile.h"
#include "platform/DataGrid.h"
#include "tests/cashdesk/TillTestKit.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <functional>

#include <gtest/gtest.h>

namespace lv::test {
namespace {

// A card found by its number reprices the open sale, and dropping it restores the price: 250,00
// less 10 percent is 225,00, then 250,00 again.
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
    // Dropping the card has to undo three things together: the percent in the sale, the number in
    // the field and the total shown.
    w.cardDropButton()->click();
    EXPECT_DOUBLE_EQ(w.sale().discountPercent(), 0);
    EXPECT_EQ(w.cardEdit()->text(), QString());
    EXPECT_EQ(w.totalLabel()->text(), QStringLiteral("250,00"));
    // No card with this number was inserted, so the lookup must end in the message.
    w.cardEdit()->setText(QStringLiteral("0000"));
    key(w.cardEdit(), Qt::Key_Return);
    EXPECT_EQ(hook.last(), QStringLiteral("Дисконтная карта не найдена!"));
}

// After every scan, with a card's discount and without, the grid shows the
// sale's lines as the database holds them (a scan reads only its own line
// into the grid when nothing else changed), and the total is theirs.
TEST_F(TillTest, EveryScanShowsTheLinesAndTheTotalTheDatabaseHolds) {
    b.insert(QStringLiteral("tDiskont"), {{"NumCard", QStringLiteral("5005")}, {"idKA", buyer}, {"Procent", 10.0}});
    cashdesk::TfrmKassa& w = open();
    // An empty number stands for taking the card off; any other is typed in and confirmed with
    // Return.
    const auto card = [&](const QString& number) {
        if (number.isEmpty()) {
            w.cardDropButton()->click();
            return;
        }
        w.cardEdit()->setText(number);
        key(w.cardEdit(), Qt::Key_Return);
    };
    // The steps run in this order on one till, each continuing the sale the step before left,
    // until the last one starts a new sale. The card steps matter most: they change the price of
    // lines that were not scanned, so a grid refreshing just the scanned line would show old
    // prices.
    const struct {
        const char* what;
        std::function<void()> act;
    } steps[] = {
        {"a first scan", [&] { scan(kNailsCode); }},
        {"goods appended", [&] { scan(kPaintCode); }},
        {"a made item appended", [&] { scan(kCakeCode); }},
        {"the same goods again", [&] { scan(kNailsCode); }},
        {"a card prices every line", [&] { card(QStringLiteral("5005")); }},
        {"a scan with the card", [&] { scan(kPaintCode); }},
        {"the card taken off", [&] { card({}); }},
        {"a scan after it", [&] { scan(kNailsCode); }},
        {"a new sale",
         [&] {
             w.NewDoc();
             scan(kPaintCode);
         }},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        ASSERT_TRUE(w.hasSale()) << hook.texts().join('|').toStdString();
        // Table and sale ID are asked anew at every step, because NewDoc changes the sale. The
        // expected line count is taken from the database too, so the test does not settle whether
        // a repeated scan adds a line or raises a quantity.
        const auto held = select(QStringLiteral("SELECT ID, id_tovar, kolvo, cena, summa FROM %1 WHERE id_doc=%2 "
                                                "ORDER BY ID")
                                     .arg(w.sale().linesTable())
                                     .arg(w.sale().id()));
        const ui::QueryRowsModel* rows = w.linesGrid()->rows();
        // Must be an ASSERT: the loop below uses the grid's row number as an index into held and
        // would run past its end if the grid had more rows.
        ASSERT_EQ(rows->rowCount(), int(held.size()));
        for (int r = 0; r < rows->rowCount(); ++r) {
            SCOPED_TRACE(r);
            // Comparing the line's ID as well catches rows in the wrong order, which equal prices
            // or quantities could hide.
            EXPECT_EQ(rows->value(r, QStringLiteral("idStrTMP")).toInt(), held[size_t(r)].value("ID").toInt());
            EXPECT_EQ(rows->value(r, QStringLiteral("idTov")).toInt(), held[size_t(r)].value("id_tovar").toInt());
            for (const char* f : {"kolvo", "cena", "summa"})
                EXPECT_DOUBLE_EQ(rows->value(r, QString::fromLatin1(f)).toDouble(),
                                 held[size_t(r)].value(QString::fromLatin1(f)).toDouble())
                    << f;
        }
        EXPECT_EQ(w.totalLabel()->text(), formatFloat(QStringLiteral("0.00"), w.sale().totals().summa));
        EXPECT_EQ(w.linesGrid()->currentRowIndex(), rows->rowCount() - 1) << "the last line is the current one";
    }
}

// Takes a sale through payment, posting and printing, and then looks for the result on the tape
// file and in the status panel.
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
        // The cast tells the payment window from other dialogs, which are rejected.
        auto* pay = dynamic_cast<cashdesk::TfrmPrintChek*>(&d);
        if (!pay)
            return int(QDialog::Rejected);
        EXPECT_EQ(pay->mode(), 0);
        // 300 paid for goods at 250 leaves change of 50, which is why the tape must contain the
        // change line.
        pay->cashEdit()->setText(QStringLiteral("300"));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(pay->cashEdit(), &enter);
        pay->btnPrintClick();
        return pay->result();
    };
    // Queued twice, once for each dialog expected; since the handler looks at the dialog's type,
    // their order does not matter.
    dialogs.answer(answer).answer(answer);
    w.btnKassaClick();
    // The timers' handlers are called directly instead of waiting for the event loop. Posting has
    // to come before printing.
    w.TimerProvDocTimer();
    w.TimerPrintChekTimer();
    QFile tape(PathApl + QStringLiteral("FiscalTape.txt"));
    ASSERT_TRUE(tape.open(QIODevice::ReadOnly))
        << hook.texts().join('|').toStdString() << dialogs.shown().join('|').toStdString() << PathApl.toStdString();
    const QString t = QString::fromUtf8(tape.readAll());
    EXPECT_TRUE(t.contains(QStringLiteral("Краска белая"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("СДАЧА"))) << t.toStdString();
    EXPECT_EQ(w.fiscalPanel()->text(), QStringLiteral("ФР подключен, s/n=VR-000001   Смена: ОТКРЫТА"));
    // The installed printing is global, so it is taken out again for the tests that follow.
    cashdesk::installFiscalPrinting(nullptr);
}

// The register's state is in the status bar from the start whenever fiscal
// printing is on, connected or not; with fiscal printing off the panel is
// empty.
TEST_F(TillTest, TheRegistersStateShowsAsSoonAsFiscalPrintingIsOn) {
    cashdesk::installFiscalPrinting(std::make_unique<fiscal::DeskPrinting>(fiscal::installFiscalDesk()));
    for (const int autoKassa : {1, 0}) {
        SCOPED_TRACE(autoKassa);
        // The setting must be on disk before open(), as the till reads the file while opening.
        IniFile ini(PathApl + QStringLiteral("AplConfK.ini"));
        ini.writeInteger(QStringLiteral("ParamKassa"), QStringLiteral("gAutoKassa"), autoKassa);
        ASSERT_TRUE(ini.save());
        cashdesk::TfrmKassa& w = open();
        EXPECT_EQ(w.fiscalPanel()->text(), autoKassa ? QStringLiteral("ФР не подключен") : QString());
        // Destroys the window so that the next pass builds a new one, which reads the changed
        // file.
        till.reset();
    }
    cashdesk::installFiscalPrinting(nullptr);
}

// Closing the till gives its register back while the database is still
// open: the throwing surface disconnected, the property surface's device
// switched off, each driver freed, and only then the program's session
// ended and its database closed.
TEST_F(TillTest, ClosingTheTillReleasesTheRegisterBeforeTheDatabaseCloses) {
    // Each type reaches one of the desk's two driver factories: 0 the Mercury one, 1 the Atol one.
    // The lists are the complete calls expected during closing, in order.
    const struct {
        int type;
        QStringList atClose;
    } cases[] = {{0, {QStringLiteral("disconnectDevice()"), QStringLiteral("freed")}},
                 {1, {QStringLiteral("DeviceEnabled=false"), QStringLiteral("freed")}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Every call the drivers hear, with the database's state at that moment.
        QStringList heard;
        // A call made after the session ended gets a suffix, so a late "freed" is recorded as
        // "freed (the session ended)" and no longer equals the expected text. hasShared() is asked
        // first because counting rows needs an open database. The callback refers to heard, so the
        // driver has to be gone before heard is.
        const auto listen = [&heard](fiscal::RecordedCalls& driver) {
            driver.onCall = [&heard](const QString& call) {
                heard << call + (db::hasShared() && rowCount(QStringLiteral("tWorkUser")) > 0
                                     ? QString()
                                     : QStringLiteral(" (the session ended)"));
            };
        };
        auto desk = std::make_shared<fiscal::FiscalDesk>(
            &fiscal::tillDeskSettings,
            [&] {
                auto d = std::make_unique<fiscal::RecordingMercury>();
                listen(*d);
                return std::unique_ptr<fiscal::MercuryDriver>(std::move(d));
            },
            [&] {
                auto d = std::make_unique<fiscal::RecordingAtol>();
                listen(*d);
                return std::unique_ptr<fiscal::AtolDriver>(std::move(d));
            });
        // Gives the password at once, so no dialog has to be answered.
        desk->askPassword = [](const QString&) { return std::optional<QString>(QStringLiteral("1")); };
        fiscal::installFiscalDesk(desk);
        cashdesk::installFiscalPrinting(std::make_unique<fiscal::DeskPrinting>(desk));
        IniFile ini(PathApl + QStringLiteral("AplConfK.ini"));
        ini.writeInteger(QStringLiteral("ParamKassa"), QStringLiteral("gAutoKassa"), 1);
        ini.writeInteger(QStringLiteral("ParamKassa"), QStringLiteral("gTypeDrvFR"), c.type);
        // Makes the till connect while it opens; without a connected register, closing would have
        // nothing to release.
        ini.writeBool(QStringLiteral("ParamApl"), QStringLiteral("fAutoConnectFR"), true);
        ini.writeBool(QStringLiteral("ParamApl"), QStringLiteral("gQueryClose"), false);
        ASSERT_TRUE(ini.save());
        cashdesk::TfrmKassa& w = open();
        ASSERT_FALSE(heard.isEmpty()) << "connected when shown";
        // Drops the calls made while connecting, leaving only those of the closing to compare.
        heard.clear();
        w.close();
        EXPECT_EQ(heard, c.atClose);
        EXPECT_FALSE(db::hasShared()) << "the database closed with the till";
        // Closing the till closed the shared database as well, and the next pass needs it open.
        db::openShared(folder.location());
        till.reset();
    }
    // Both the printing object and the global slot hold the desk, so both are emptied to let it
    // go.
    cashdesk::installFiscalPrinting(nullptr);
    fiscal::installFiscalDesk(std::shared_ptr<fiscal::FiscalDesk>());
}

} // namespace
} // namespace lv::test
