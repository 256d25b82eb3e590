#pragma once

#include "datakit/SyntheticData.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace lv::test {

class TestProgramFolder;

// A posted trading period of every document kind (the benchmark's synthetic
// year, shortened), generated once per test program and copied into each
// test's database. Beside it, the registers as plain rows, so that a test
// can sum them with filters of its own and compare the reports against them.
class PeriodData {
public:
    // Replaces the test folder's database (the shared connection) with the
    // generated one and reads the registers.
    void install(TestProgramFolder& folder);
    static const bench::SyntheticShape& shape();

    struct Real { // tRegRealTov
        QDateTime dt;
        int kind, doc, ka, part, sklad, tovar;
        double kolvo, cenaP, cenaR;
    };
    struct Move { // tRegDvigTMC
        QDateTime dt;
        int part, sklad, tovar, kind, doc;
        double kolvo, cena, summa;
        int nds;
    };
    struct Money { // tRegDvigBabos
        QDateTime dt;
        int place, ka, kind, doc;
        double summa;
        int user, proect;
    };
    struct Service { // tRegUslug
        QDateTime dt;
        int kind, doc, ka, tovar;
        double kolvo, cena;
        int proect;
    };
    QList<Real> real;
    QList<Move> moves;
    QList<Money> money;
    QList<Service> services;

    QHash<int, int> partSupplier;   // batch -> supplier
    QHash<int, QDateTime> partDate; // batch -> its receipt moment
    QHash<int, int> goodsParent;    // goods -> group
    QHash<int, int> kontraParent;   // counterparty -> group
    QHash<int, QString> kontraName; // counterparty -> name
    QHash<quint64, int> docProject; // (kind << 32 | id) -> project of sales and returns
    QList<int> sklads, desks, projects, users;

    // Whether an element's group is `group` or lies below it.
    bool goodsIn(int tovar, int group) const { return inGroup(m_goodsGroups, goodsParent.value(tovar), group); }
    bool kontraIn(int ka, int group) const { return inGroup(m_kontraGroups, kontraParent.value(ka), group); }
    // A selection edit's tag: 0 all, above 0 the element, below 0 a group.
    bool goodsMatch(int tovar, int tag) const { return tag == 0 || (tag > 0 ? tovar == tag : goodsIn(tovar, -tag)); }
    bool kontraMatch(int ka, int tag) const { return tag == 0 || (tag > 0 ? ka == tag : kontraIn(ka, -tag)); }
    // The price of a type valid at a moment; false when there is none.
    bool price(int tovar, int type, const QDateTime& at, double* value) const;

    // Groups of the generated books by name ("Продукты", "Оптовики", ...).
    int goodsGroup(const QString& name) const;
    int kontraGroup(const QString& name) const;
    // The first of the generated items of a table by name.
    int idByName(const QString& table, const QString& name) const;

private:
    static bool inGroup(const QHash<int, std::array<int, 4>>& groups, int parent, int group);
    QHash<int, std::array<int, 4>> m_goodsGroups; // group -> Parent1..Parent4
    QHash<int, std::array<int, 4>> m_kontraGroups;
    struct Price {
        int tovar, type;
        QDateTime set;
        double cena;
    };
    QList<Price> m_prices;
};

} // namespace lv::test
