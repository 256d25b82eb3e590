/*
 * Makes one generated and posted database per test program, then gives each test its own use of it
 * and loads its rows into memory. The first install call triggers the generation; later calls find
 * its location through two file-level pointers. After the test's database is replaced, the
 * registers go into lists and the lookup tables into hashes. The group and price queries then work
 * on those in-memory rows, while lookups by name still ask the database, so install has to come
 * first.
 */
#include "tests/reports/PeriodData.h"

#include "core/db/Query.h"
#include "tests/fixtures/TestDb.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace lv::test {

namespace {

// At most one of these two is set, and a set one also marks the database as made. Both live until
// the program ends, so the location handed out stays usable for every later test.
std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<ServerTestDatabase> g_server;

// The generated, posted database, made by the first test that asks (on the
// server, a database of its own there that the tests' databases copy).
db::Location generated() {
    if (g_dir)
        return db::Location::file(g_dir->filePath(QStringLiteral("period.db")));
    if (g_server)
        return g_server->location();
    db::Location where;
    if (onServer()) {
        g_server = std::make_unique<ServerTestDatabase>();
        where = g_server->location();
    } else {
        g_dir = std::make_unique<QTemporaryDir>();
        where = db::Location::file(g_dir->filePath(QStringLiteral("period.db")));
        // Has to come before openSeparate below, which opens this path and fills what is there.
        copyDeliveredDatabase(where.path);
    }
    {
        // The inner block closes this connection before the location is handed out for copying.
        auto c = db::openSeparate(where);
        bench::generateSyntheticData(*c, PeriodData::shape());
        QString error;
        // Throwing stops the test with the reason, rather than letting it compare reports against
        // half-posted registers.
        if (!bench::postSyntheticData(*c, &error))
            throw std::runtime_error(("posting the generated period failed: " + error).toStdString());
        db::copyLogIntoFile(*c);
    }
    return where;
}

// Runs on the shared connection, so it reads the generated rows only after replaceDatabase. The
// callback gets the query standing on a row and reads columns by their position in the SELECT.
template <typename F> void eachRow(const QString& sql, F f) {
    db::Query q(sql);
    q.exec();
    while (q.next())
        f(q);
}

} // namespace

const bench::SyntheticShape& PeriodData::shape() {
    static const bench::SyntheticShape s = [] {
        bench::SyntheticShape x;
        // Counted from January 1, 75 days reach March 15, since 2024 has a February of 29 days.
        x.days = 75;
        x.firstDay = QDate(2024, 1, 1);
        x.everyKind = true;
        x.seed = 4242;
        return x;
    }();
    return s;
}

// Rows are appended to the lists, so a second call on the same object would double them.
void PeriodData::install(TestProgramFolder& folder) {
    folder.replaceDatabase(generated());

    const auto dt = [](const db::Query& q, int i) { return db::fromDbDateTime(q.value(i)); };
    eachRow(QStringLiteral("SELECT dt_record, kod_vid_doc, id_doc, id_KA, num_part, id_sklad, id_tovar, kolvo, cena_P, "
                           "cena_R FROM tRegRealTov"),
            [&](const db::Query& q) {
                // Filled by position: the SELECT's columns must keep the order of the struct's
                // fields, as two swapped int columns would still compile.
                real << Real{dt(q, 0),
                             q.value(1).toInt(),
                             q.value(2).toInt(),
                             q.value(3).toInt(),
                             q.value(4).toInt(),
                             q.value(5).toInt(),
                             q.value(6).toInt(),
                             q.value(7).toDouble(),
                             q.value(8).toDouble(),
                             q.value(9).toDouble()};
            });
    eachRow(QStringLiteral("SELECT dt_record, num_part, id_sklad, id_tovar, kod_vid_doc, id_doc, kolvo, cena, summa, "
                           "NDSinSumma FROM tRegDvigTMC"),
            [&](const db::Query& q) {
                moves << Move{dt(q, 0),
                              q.value(1).toInt(),
                              q.value(2).toInt(),
                              q.value(3).toInt(),
                              q.value(4).toInt(),
                              q.value(5).toInt(),
                              q.value(6).toDouble(),
                              q.value(7).toDouble(),
                              q.value(8).toDouble(),
                              q.value(9).toInt()};
            });
    eachRow(QStringLiteral("SELECT dt_record, type_mhd, id_ka, kod_vid_doc, id_doc, summa, id_user_doc, id_proj_doc "
                           "FROM tRegDvigBabos"),
            [&](const db::Query& q) {
                money << Money{dt(q, 0),           q.value(1).toInt(),    q.value(2).toInt(), q.value(3).toInt(),
                               q.value(4).toInt(), q.value(5).toDouble(), q.value(6).toInt(), q.value(7).toInt()};
            });
    eachRow(QStringLiteral("SELECT dt_record, kod_vid_doc, id_doc, id_KA, id_tovar, kolvo, cena, id_Proect FROM "
                           "tRegUslug"),
            [&](const db::Query& q) {
                services << Service{
                    dt(q, 0),           q.value(1).toInt(),    q.value(2).toInt(),    q.value(3).toInt(),
                    q.value(4).toInt(), q.value(5).toDouble(), q.value(6).toDouble(), q.value(7).toInt()};
            });
    eachRow(QStringLiteral("SELECT NumPart, id_ka, DatePart FROM tPart"), [&](const db::Query& q) {
        partSupplier[q.value(0).toInt()] = q.value(1).toInt();
        partDate[q.value(0).toInt()] = dt(q, 2);
    });
    eachRow(QStringLiteral("SELECT ID, ParentID FROM tTovar"),
            [&](const db::Query& q) { goodsParent[q.value(0).toInt()] = q.value(1).toInt(); });
    eachRow(QStringLiteral("SELECT ID, ParentID, name FROM tKontra"), [&](const db::Query& q) {
        kontraParent[q.value(0).toInt()] = q.value(1).toInt();
        kontraName[q.value(0).toInt()] = q.value(2).toString();
    });
    const auto groups = [&](const QString& table, QHash<int, std::array<int, 4>>& out) {
        eachRow(QStringLiteral("SELECT ID, Parent1, Parent2, Parent3, Parent4 FROM ") + table, [&](const db::Query& q) {
            out[q.value(0).toInt()] = {q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt(), q.value(4).toInt()};
        });
    };
    groups(QStringLiteral("tGroupTovar"), m_goodsGroups);
    groups(QStringLiteral("tGroupKontra"), m_kontraGroups);
    // The two tables number their documents separately, so the kind is selected as a constant to
    // tell equal IDs apart.
    eachRow(QStringLiteral("SELECT ID, 4, id_proect FROM tDocRaschod UNION ALL SELECT ID, 10, id_proect FROM "
                           "tDocVozwrat"),
            [&](const db::Query& q) {
                // Kind in the upper 32 bits, ID in the lower: kind 4 with ID 7 gives 17179869191.
                // The cast comes before the shift because an int cannot be shifted by 32.
                docProject[quint64(q.value(1).toInt()) << 32 | quint64(q.value(0).toInt())] = q.value(2).toInt();
            });
    eachRow(QStringLiteral("SELECT Id_Tovar, Id_TypeCen, DateSet, Cena FROM tCena"), [&](const db::Query& q) {
        m_prices << Price{q.value(0).toInt(), q.value(1).toInt(), dt(q, 2), q.value(3).toDouble()};
    });
    // Sorted so that a test picking by index, such as sklads[0], gets the lowest ID.
    eachRow(QStringLiteral("SELECT ID FROM tSklad ORDER BY ID"),
            [&](const db::Query& q) { sklads << q.value(0).toInt(); });
    eachRow(QStringLiteral("SELECT ID FROM tKassa ORDER BY ID"),
            [&](const db::Query& q) { desks << q.value(0).toInt(); });
    eachRow(QStringLiteral("SELECT ID FROM tProect ORDER BY ID"),
            [&](const db::Query& q) { projects << q.value(0).toInt(); });
    eachRow(QStringLiteral("SELECT ID FROM tUser ORDER BY ID"),
            [&](const db::Query& q) { users << q.value(0).toInt(); });
}

// Compares the group itself, then its four stored parents, without climbing further. With group 9
// stored as {2, 5, 0, 0}, 9 lies in 5 but not in 7. A group without a row matches only itself.
bool PeriodData::inGroup(const QHash<int, std::array<int, 4>>& groups, int parent, int group) {
    if (parent == group)
        return true;
    const auto it = groups.find(parent);
    if (it == groups.end())
        return false;
    for (int p : *it)
        if (p == group)
            return true;
    return false;
}

// Takes the latest price set at or before the moment: of prices set on January 1 and February 1,
// January 20 gets the first. Of two set at the same moment, the one read first stays. When none
// applies, *value is left untouched.
bool PeriodData::price(int tovar, int type, const QDateTime& at, double* value) const {
    QDateTime best;
    for (const Price& p : m_prices)
        if (p.tovar == tovar && p.type == type && p.set <= at && (!best.isValid() || p.set > best)) {
            best = p.set;
            *value = p.cena;
        }
    return best.isValid();
}

int PeriodData::idByName(const QString& table, const QString& name) const {
    // Of several equal names the lowest ID wins. Without a match MIN yields NULL, which becomes 0,
    // and as a selection tag 0 means all. The table name is put into the text because SQL cannot
    // bind an identifier.
    return db::scalar(QStringLiteral("SELECT MIN(ID) FROM %1 WHERE name=:n").arg(table), {{":n", name}}).toInt();
}

int PeriodData::goodsGroup(const QString& name) const {
    return idByName(QStringLiteral("tGroupTovar"), name);
}

int PeriodData::kontraGroup(const QString& name) const {
    return idByName(QStringLiteral("tGroupKontra"), name);
}

} // namespace lv::test
