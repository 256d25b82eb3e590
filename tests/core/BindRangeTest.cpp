// Numbers no column sanely holds (not a number, an infinity, an absurd
// magnitude) are refused by the layer before anything is written, on both
// engines and whichever way a statement binds them; every number up to the
// largest sum the program keeps goes in and comes back as it was.
#include "core/db/Query.h"
#include "core/db/Statement.h"
#include "core/db/Transaction.h"
#include "core/util/Format.h"
#include "tests/fixtures/TestDb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace lv;

namespace {

const QString kInsert =
    QStringLiteral("INSERT INTO tCena (Id_Tovar, Id_TypeCen, DateSet, Cena) VALUES (7, 1, :pDate, :pCena)");

QDateTime when() {
    return QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6));
}

int prices() {
    return test::rowCount(QStringLiteral("tCena"), QStringLiteral("Id_Tovar=7"));
}

} // namespace

TEST(BindRange, ANumberNoColumnHoldsIsRefusedBeforeAnyWrite) {
    test::TestProgramFolder folder;
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        const char* said;
    } refused[] = {
        {std::nan(""), "не число"}, {inf, "бесконечность"}, {-inf, "минус бесконечность"},
        {1e308, "1e+308"},          {-1e300, "-1e+300"},    {kMaxMoney * 1.001, "1,001e+12"},
    };
    // Bound by name, by place, sent without awaiting in a transaction (whose
    // earlier write goes with it), and in an update.
    const std::function<void(double)> ways[] = {
        [](double v) {
            db::exec(kInsert, {{":pDate", when()}, {":pCena", v}});
        },
        [](double v) {
            db::Query(QStringLiteral("INSERT INTO tCena (Id_Tovar, Id_TypeCen, DateSet, Cena) VALUES (7, 1, ?, ?)"))
                .execValues({when(), v});
        },
        [](double v) {
            db::Transaction tr;
            db::exec(kInsert, {{":pDate", when()}, {":pCena", 1.5}});
            db::cachedSend(kInsert, {{":pDate", when().addDays(1)}, {":pCena", v}});
            tr.commit();
        },
        [](double v) {
            db::exec(QStringLiteral("UPDATE tCena SET Cena = :pCena WHERE Id_Tovar = 7"), {{":pCena", v}});
        },
    };
    for (const auto& r : refused)
        for (size_t way = 0; way < std::size(ways); ++way) {
            SCOPED_TRACE(std::string(r.said) + " way " + std::to_string(way));
            const db::DbError e = test::dbErrorOf([&] { ways[way](r.value); });
            EXPECT_EQ(e.kind(), db::DbError::Kind::Value) << e.text().toStdString();
            EXPECT_TRUE(e.text().startsWith(
                QStringLiteral("Число для поля Cena не сохраняется: %1, а в базе данных хранятся только конечные "
                               "числа не больше 1\u00A0000\u00A0000\u00A0000\u00A0000 по модулю.")
                    .arg(QString::fromUtf8(r.said))))
                << e.text().toStdString();
            EXPECT_EQ(prices(), 0);
        }

    // What a column holds, to its edges, goes in and comes back unchanged.
    const double kept[] = {kMaxMoney, -kMaxMoney, 0.1, 1e-300, -2.675, 0, 123456789.1234};
    for (const double v : kept) {
        SCOPED_TRACE(v);
        db::exec(QStringLiteral("DELETE FROM tCena WHERE Id_Tovar = 7"));
        db::exec(kInsert, {{":pDate", when()}, {":pCena", v}});
        EXPECT_EQ(db::scalar(QStringLiteral("SELECT Cena FROM tCena WHERE Id_Tovar = 7")).toDouble(), v);
    }
}
