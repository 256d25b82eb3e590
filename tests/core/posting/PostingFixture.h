#pragma once

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/posting/PostDocument.h"
#include "core/services/DocKinds.h"
#include "tests/fixtures/Builders.h"
#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/TestDb.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace lv::test {

// A moment in March 2024.
inline QDateTime day(int d, int hour = 10) {
    return QDateTime(QDate(2024, 3, d), QTime(hour, 0));
}

// Registers a posting may write, with the column that carries each row's sign.
struct RegisterColumn {
    const char* table;
    const char* value;
};
inline const std::vector<RegisterColumn>& registerColumns() {
    static const std::vector<RegisterColumn> v = {
        {"tRegDvigTMC", "kolvo"},      {"tRegDvigToROL", "kolvo"},   {"tRegRealTov", "kolvo"},
        {"tRegUslug", "kolvo"},        {"tRegReservTov", "kolvo"},   {"tPRMRegDvigProd", "kolvo"},
        {"tPRMRegDvigToROL", "kolvo"}, {"tPRMRegRealProd", "kolvo"}, {"tRegDvigBabos", "summa"},
    };
    return v;
}

// A fresh delivered database with two warehouses, a supplier, a buyer, goods,
// a service and a product base, and helpers to read what postings wrote.
class PostingTest : public ::testing::Test {
protected:
    TestProgramFolder folder;
    Builder b;
    int w1 = 0, w2 = 0, supplier = 0, buyer = 0, goods = 0, service = 0, productBase = 0;

    PostingTest() {
        w1 = b.warehouse(QStringLiteral("Основной склад"));
        w2 = b.warehouse(QStringLiteral("Магазин"));
        supplier = b.counterparty(QStringLiteral("Поставщик"));
        buyer = b.counterparty(QStringLiteral("Покупатель"));
        goods = b.goods(QStringLiteral("Гвозди"));
        service = b.service(QStringLiteral("Доставка"));
        productBase = b.goods(QStringLiteral("Табурет"));
    }

    db::Connection& c() { return folder.connection(); }

    bool post(int kind, int id) { return PostDocument(kind, id, true, c()); }
    bool unpost(int kind, int id) { return PostDocument(kind, id, false, c()); }

    // Posts and fails the test (with the engine's text) when it does not post.
    void mustPost(int kind, int id) { ASSERT_TRUE(post(kind, id)) << lastError().toStdString(); }

    // One row of stock for a batch, as period closing leaves it (both goods
    // registers, kind 0).
    void openingStock(int part, int sklad, int tovar, double kolvo, double cena, double nds = 0,
                      const QDateTime& at = day(1, 0)) {
        for (const char* reg : {"tRegDvigTMC", "tRegDvigToROL"})
            db::exec(QStringLiteral("INSERT INTO %1 (dt_record, num_part, id_sklad, id_tovar, kod_vid_doc, id_doc, "
                                    "kolvo, cena, summa, NDS_summa, NDSinSumma) VALUES (:d, %2, %3, %4, 0, 0, :k, :c, "
                                    ":s, :n, 0)")
                         .arg(QLatin1String(reg))
                         .arg(part)
                         .arg(sklad)
                         .arg(tovar),
                     {{":d", at}, {":k", kolvo}, {":c", cena}, {":s", kolvo * cena}, {":n", nds}}, c());
    }

    // The values of `column` in a document's rows of a register, in the
    // order written.
    std::vector<double> values(const QString& table, const QString& column, int kind, int id) {
        // Reserve rows carry no kind: they are a reserve's by their document alone.
        const bool reserveRows = table == QLatin1String("tRegReservTov");
        if (reserveRows && kind != kind::Reserv)
            return {};
        const QString docFilter = reserveRows ? QStringLiteral("id_doc=%1").arg(id)
                                              : QStringLiteral("kod_vid_doc=%1 AND id_doc=%2").arg(kind).arg(id);
        db::Query q(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY ID").arg(column, table, docFilter), c());
        q.exec();
        std::vector<double> out;
        while (q.next())
            out.push_back(q.value(0).toDouble());
        return out;
    }

    // Every register row the document wrote, by register.
    std::map<QString, std::vector<double>> written(int kind, int id) {
        std::map<QString, std::vector<double>> out;
        for (const RegisterColumn& r : registerColumns()) {
            auto v = values(QString::fromLatin1(r.table), QString::fromLatin1(r.value), kind, id);
            if (!v.empty())
                out[QString::fromLatin1(r.table)] = v;
        }
        return out;
    }

    // Rows of a query as maps of column name to value.
    std::vector<QVariantMap> select(const QString& sql) {
        db::Query q(sql, c());
        q.exec();
        std::vector<QVariantMap> out;
        while (q.next()) {
            QVariantMap m;
            const QSqlRecord rec = q.raw().record();
            for (int i = 0; i < rec.count(); ++i)
                m.insert(rec.fieldName(i), q.value(i));
            out.push_back(m);
        }
        return out;
    }

    int scalarInt(const QString& sql) { return db::scalar(sql, {}, c()).toInt(); }

    bool isPosted(int kind, int id) {
        return scalarInt(QStringLiteral("SELECT fl_proved FROM %1 WHERE ID=%2").arg(GetDocTableName(kind)).arg(id)) ==
               1;
    }
};

} // namespace lv::test
