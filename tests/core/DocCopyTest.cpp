/*
 * Checks the copying of payment orders in tDocPP, on a fresh database for each test. SetUp stores
 * two orders and sets the current user; the tests then run the copy functions and read the rows
 * back as whole records or count them. Messages to the user are caught by a hook, which has to
 * exist before the call it watches.
 */
#include "core/documents/DocCopy.h"
#include "core/app/Globals.h"
#include "tests/fixtures/DbTest.h"
#include "tests/fixtures/MessageHook.h"

#include <QSqlRecord>

namespace lv {
namespace {

class DocCopyTest : public test::DbTest {
protected:
    void SetUp() override {
        db::exec("INSERT INTO tDocPP (ID, numdoc, dt_doc, kod_vid_doc, summadoc, sumPropis, id_kontra, id_proect, "
                 "id_rs_firma, id_rs_ka, vid_plat, naznachenie, kod_101, kod_8, koment, id_user_creater, id_user, "
                 "fl_proved, fl_actual, NoDuoPopis, dt_post_bank, nds_procent) VALUES (3, 12, :d, 9, 1500.75, "
                 ":words, 4, 2, 1, 6, 1, :purpose, '01', '123', :note, 5, 5, 1, 1, 1, '01.02.2024', '20')",
                 {{":d", QDateTime(QDate(2024, 2, 1), QTime(10, 0))},
                  {":words", QStringLiteral("Одна тысяча пятьсот рублей 75 копеек")},
                  {":purpose", QStringLiteral("Оплата по счету № 7")},
                  {":note", QStringLiteral("срочно")}});
        // The highest number, 40, stands on another row than the full order, so a copy of order 12
        // must get 41, not 13.
        db::exec("INSERT INTO tDocPP (ID, numdoc, kod_vid_doc) VALUES (4, 40, 9)");
        // Differs from the 5 stored in the source order, so a user carried over from it would
        // show.
        gUser.ID = 7;
    }

    static QSqlRecord row(int id) {
        db::Query q(QStringLiteral("SELECT * FROM tDocPP WHERE ID=%1").arg(id));
        q.exec();
        // A missing row gives a record without fields, and a loop over its fields would check
        // nothing.
        return q.next() ? q.record() : QSqlRecord();
    }
};

TEST_F(DocCopyTest, PaymentOrderCopyIsNewNumberNowAndCurrentUser) {
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const int id = CopyPaymentOrder(3);
    ASSERT_GT(id, 4);
    const QSqlRecord src = row(3);
    const QSqlRecord copy = row(id);
    EXPECT_EQ(copy.value("numdoc").toInt(), 41);
    EXPECT_GE(db::fromDbDateTime(copy.value("dt_doc")), before);
    EXPECT_EQ(copy.value("id_user_creater").toInt(), 7);
    EXPECT_EQ(copy.value("id_user").toInt(), 7);
    // A column added to tDocPP later is compared too, unless it is named here.
    for (int i = 0; i < src.count(); ++i) {
        const QString name = src.fieldName(i);
        if (name == "ID" || name == "numdoc" || name == "dt_doc" || name == "id_user_creater" || name == "id_user")
            continue;
        EXPECT_EQ(copy.value(name), src.value(name)) << name.toStdString();
    }
}

TEST_F(DocCopyTest, OnlyPaymentOrdersAreCopied) {
    test::MessageHook hook;
    // Row 3 exists, so the refusal comes from the kind, 4 instead of 9.
    EXPECT_EQ(CopyDocument(4, 3), 0);
    EXPECT_TRUE(hook.contains(QStringLiteral("Пока не реализовано...")));
    EXPECT_EQ(test::rowCount("tDocPP"), 2);
    EXPECT_EQ(test::rowCount("tDocRaschod"), 0);

    EXPECT_GT(CopyDocument(9, 4), 0);
    EXPECT_EQ(test::rowCount("tDocPP"), 3);
    EXPECT_EQ(hook.shown().size(), 1u);
}

TEST_F(DocCopyTest, MissingSourceCopiesNothing) {
    EXPECT_EQ(CopyPaymentOrder(99), 0);
    EXPECT_EQ(test::rowCount("tDocPP"), 2);
}

} // namespace
} // namespace lv
