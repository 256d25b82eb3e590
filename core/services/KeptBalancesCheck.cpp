/*
 * Compares the kept batch balances with the sums of their movements, and the two goods registers
 * with each other, and can rebuild the balances. CheckKeptBalances drives it: it collects both
 * lists of differences in one transaction, turns them into text after that ends, then, depending
 * on the mode and the user's answer, rebuilds and checks again in a second transaction. Both kinds
 * of findings go through one template, which names the batches and takes the figures from a
 * callback. Differences between the registers are only reported, and they make the result false.
 */
#include "core/services/KeptBalancesCheck.h"

#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/kinds/Kinds.h"
#include "core/posting/DocumentOrder.h"
#include "core/util/Format.h"
#include "core/util/Messages.h"

#include <QSet>

#include <algorithm>
#include <map>

namespace lv {

namespace {

// How many differing batches a message box names.
constexpr int kShownInMessage = 20;

// Names by ID of the rows of `table` that `ids` name: one statement, the
// IDs written as numbers.
std::map<int, std::pair<QString, QString>> namesOf(const QString& table, const QString& codeColumn,
                                                   const QSet<int>& ids, db::Connection& c) {
    // IDs without a row are simply absent from the result, and BatchNames::of() then falls back to
    // the number. An empty set returns early, since it would give an empty IN () list.
    std::map<int, std::pair<QString, QString>> out;
    if (ids.isEmpty())
        return out;
    QStringList list;
    for (int id : ids)
        list << QString::number(id);
    db::Query q(QStringLiteral("SELECT ID, name, %1 FROM %2 WHERE ID IN (%3)")
                    .arg(codeColumn, table, list.join(QLatin1Char(','))),
                c);
    q.exec();
    while (q.next())
        out[q.value(0).toInt()] = {q.value(1).toString(), q.value(2).toString()};
    return out;
}

// A side that has no balance at all reads as zero, so a batch with movements but no kept row is
// shown as holding 0 for the sum 0.00.
QString held(const std::optional<db::KeptBalance>& b) {
    const double kolvo = b ? b->kolvo : 0;
    const double summa = b ? b->summa : 0;
    return QStringLiteral("%1 на сумму %2").arg(formatNumber(kolvo), formatFloat(QStringLiteral("#,##0.00"), summa));
}

// How the findings name batches: the goods item and the warehouse by name,
// those the books no longer hold by their IDs.
class BatchNames {
public:
    // Sets drop repeated IDs, so however many batches are named, at most two statements run: one
    // for goods and one for warehouses.
    BatchNames(const std::vector<db::KeptBalance>& keys, db::Connection& c) {
        QSet<int> goods, warehouses;
        for (const db::KeptBalance& k : keys) {
            goods << k.tovar;
            warehouses << k.sklad;
        }
        m_goods = namesOf(QStringLiteral("tTovar"), QStringLiteral("kod"), goods, c);
        m_warehouses = namesOf(QStringLiteral("tSklad"), QStringLiteral("kod"), warehouses, c);
    }
    QString of(const db::KeptBalance& k) const {
        const auto g = m_goods.find(k.tovar);
        const auto w = m_warehouses.find(k.sklad);
        const QString item = g != m_goods.end() ? QStringLiteral("«%1» (код %2)").arg(g->second.first, g->second.second)
                                                : QStringLiteral("товар с ID %1 (нет в справочнике)").arg(k.tovar);
        const QString warehouse = w != m_warehouses.end() ? QStringLiteral("«%1»").arg(w->second.first)
                                                          : QStringLiteral("с ID %1").arg(k.sklad);
        return QStringLiteral("%1, склад %2, партия %3, цена %4")
            .arg(item, warehouse, QString::number(k.part), formatFloat(QStringLiteral("#,##0.00"), k.cena));
    }

private:
    std::map<int, std::pair<QString, QString>> m_goods, m_warehouses;
};

// The findings' lines: the heading, the first `shown` of `count` batches
// (each named and said by `line`), then how many more.
template <class Line>
QString findings(const QString& heading, size_t count, int shown, const std::vector<db::KeptBalance>& keys,
                 db::Connection& c, Line&& line) {
    // Only the batches to be shown are looked up by name. With 25 differences and `shown` 20, the
    // text has the heading, 20 batch lines and a last line saying 5 more.
    const int named = std::min<int>(shown, int(count));
    const BatchNames names({keys.begin(), keys.begin() + named}, c);
    QStringList lines{heading.arg(count)};
    // The callback gets the index, not the key, so `keys` must stand in the same order as the
    // caller's list of differences.
    for (int i = 0; i < named; ++i)
        lines << names.of(keys[size_t(i)]) + line(size_t(i));
    if (int(count) > named)
        lines << QStringLiteral("и еще расхождений: %1.").arg(count - size_t(named));
    return lines.join(QLatin1Char('\r'));
}

} // namespace

// The transaction is opened for its lock although only reading is done here; the commit ends it
// before the caller uses the list.
std::vector<db::BalanceDifference> keptBalanceDifferencesNow(db::Connection& c) {
    db::Transaction tr(c);
    std::vector<db::BalanceDifference> differ = db::keptBalanceDifferences(c);
    tr.commit();
    return differ;
}

QString keptBalancesFindings(const std::vector<db::BalanceDifference>& differ, int shown, db::Connection& c) {
    if (differ.empty())
        return QStringLiteral("Остатки партий совпадают с движениями.");
    // A difference may have just one side. The kept balance supplies the key when there is one,
    // otherwise the balance counted from movements does, so one of the two must be set.
    std::vector<db::KeptBalance> keys;
    for (const db::BalanceDifference& d : differ)
        keys.push_back(d.kept ? *d.kept : *d.fromMovements);
    return findings(QStringLiteral("Остатки партий не совпадают с движениями (расхождений: %1):"), differ.size(), shown,
                    keys, c, [&](size_t i) {
                        return QStringLiteral(": хранится %1, по движениям %2")
                            .arg(held(differ[i].kept), held(differ[i].fromMovements));
                    });
}

std::vector<RegisterDifference> registerDifferences(db::Connection& c) {
    // The balance register holds, from the last closing's moment on, a copy
    // of every movement; its rows of that moment of kind 0 are the closing's
    // opening rows, summed from the movements before it. Both registers are
    // counted in the kept balances' units, so rows written alike sum alike
    // to the last bit. u0..u2 are the movements' sums, u3..u5 the balance
    // register's.
    const QStringList& sums = db::kept::sumColumns();
    // Writes the sum columns for one register: its own half holds the real amounts and the other
    // half zeros. With three sums, side(0) fills u0 to u2 and zeros u3 to u5, and side(1) does the
    // reverse. Both halves of the union thus have the same columns.
    const auto side = [&](int which) {
        QStringList cols;
        for (int s = 0; s < 2; ++s)
            for (int i = 0; i < sums.size(); ++i)
                cols << QStringLiteral("%1 AS u%2")
                            .arg(s == which ? db::kept::unitsSql(QStringLiteral("COALESCE(R.%1, 0)").arg(sums[i]))
                                            : QStringLiteral("0"))
                            .arg(s * sums.size() + i);
        return cols.join(QStringLiteral(", "));
    };
    QStringList summed, differ, keys;
    for (int i = 0; i < 2 * sums.size(); ++i)
        summed << QStringLiteral("SUM(u%1)").arg(i);
    // Pairs each movement sum with the same sum of the balance register: u0 with u3, u1 with u4,
    // u2 with u5. One unequal pair is enough to report the group.
    for (int i = 0; i < sums.size(); ++i)
        differ << QStringLiteral("SUM(u%1)<>SUM(u%2)").arg(i).arg(i + sums.size());
    // A NULL key counts as 0, so rows that hold NULL in one register and 0 in the other fall into
    // the same group.
    for (const QString& k : db::kept::keyColumns())
        keys << QStringLiteral("COALESCE(R.%1, 0) AS %1").arg(k);
    const QString keyNames = db::kept::keyColumns().join(QStringLiteral(", "));
    // UNION ALL keeps identical rows, which must each count in the sums. Stacking the registers
    // and grouping also finds a moment present in only one of them, without an outer join: 5 units
    // in the movements alone give 5 against 0.
    const QString sql =
        QStringLiteral("SELECT %1, dt_record, %2 FROM (SELECT %3, R.dt_record, %4 FROM tRegDvigTMC R WHERE "
                       "R.dt_record>=:pClosing UNION ALL SELECT %3, R.dt_record, %5 FROM %6 R WHERE "
                       "R.dt_record>=:pClosing AND NOT (R.kod_vid_doc=%7 AND R.id_doc=0 AND R.dt_record=:pClosing)) "
                       "Moves GROUP BY %1, dt_record HAVING %8 ORDER BY %1, dt_record")
            .arg(keyNames, summed.join(QStringLiteral(", ")), keys.join(QStringLiteral(", ")), side(0), side(1),
                 db::kept::kRegister, QString::number(kind::Opening), differ.join(QStringLiteral(" OR ")));
    db::Query q(sql, c);
    q.exec({{":pClosing", GetDateZapret(c)}});
    std::vector<RegisterDifference> out;
    while (q.next()) {
        RegisterDifference d;
        // Reads by position: five key columns at 0 to 4, the moment at 5 and the sums from 6 on. A
        // change in the number or order of the key columns must be followed here.
        d.key = {q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toDouble(), q.value(4).toInt()};
        d.at = db::fromDbDateTime(q.value(5));
        // `first` is the offset within the sums: 0 reads columns 6 to 8, the movements, and 3
        // reads columns 9 to 11, the balance register. The batch's keys are copied from d.key.
        const auto sumsOf = [&](int first) {
            db::KeptBalance b = d.key;
            const auto value = [&](int i) { return db::kept::valueOf(qint64(q.value(6 + first + i).toDouble())); };
            b.kolvo = value(0);
            b.summa = value(1);
            b.ndsSumma = value(2);
            return b;
        };
        d.movements = sumsOf(0);
        d.balances = sumsOf(int(sums.size()));
        out.push_back(d);
    }
    return out;
}

QString registerFindings(const std::vector<RegisterDifference>& differ, int shown, db::Connection& c) {
    if (differ.empty())
        return {};
    std::vector<db::KeptBalance> keys;
    for (const RegisterDifference& d : differ)
        keys.push_back(d.key);
    return findings(QStringLiteral("Движения товаров расходятся с регистром партий после закрытия периода "
                                   "(расхождений: %1), перепроведите документы этих дат:"),
                    differ.size(), shown, keys, c, [&](size_t i) {
                        return QStringLiteral(", %1: в движениях %2, в регистре партий %3")
                            .arg(formatDateTime(differ[i].at), held(differ[i].movements), held(differ[i].balances));
                    });
}

bool CheckKeptBalances(BalanceRebuild rebuild, db::Connection& c) {
    try {
        // Both looks under the programs' write lock: no posting writes
        // between them.
        std::vector<db::BalanceDifference> differ;
        std::vector<RegisterDifference> apart;
        {
            // The inner block ends the transaction before a message box opens, so the lock is not
            // held while the user reads.
            db::Transaction tr(c);
            differ = db::keptBalanceDifferences(c);
            apart = registerDifferences(c);
            tr.commit();
        }
        // What the registers' differences add to whatever the check says.
        const QString registers = registerFindings(apart, kShownInMessage, c);
        const auto told = [&](const QString& text) {
            return registers.isEmpty() ? text : text + QLatin1Char('\r') + registers;
        };
        const QString findings = keptBalancesFindings(differ, kShownInMessage, c);
        if (differ.empty()) {
            ShowMessage(told(findings));
            // Matching balances alone do not make the check succeed; the registers must agree too.
            return apart.empty();
        }
        const QString question = QStringLiteral("\rПересчитать остатки партий по движениям?");
        // Under Ask the question already carries the findings, so a No returns without a second
        // message; under Never no question is put and they are shown on their own.
        if (rebuild == BalanceRebuild::Never ||
            (rebuild == BalanceRebuild::Ask && !AskYesNo(told(findings) + question, MsgType::Warning))) {
            if (rebuild == BalanceRebuild::Never)
                ShowMessage(told(findings));
            return false;
        }
        if (rebuild == BalanceRebuild::Always)
            ShowMessage(told(findings));
        // The rebuild and its check are one unit: balances that still
        // differ after it are not kept.
        db::Transaction tr(c);
        db::rebuildKeptBalances(c);
        const std::vector<db::BalanceDifference> left = db::keptBalanceDifferences(c);
        // Rolled back before the message appears, so the old balances are in place again and no
        // transaction waits on the user.
        if (!left.empty()) {
            tr.rollback();
            ShowError(QStringLiteral("Остатки партий не пересчитаны: после пересчета они по-прежнему не совпадают с "
                                     "движениями.\r") +
                      keptBalancesFindings(left, kShownInMessage, c));
            return false;
        }
        tr.commit();
        // The count comes from the first check, before the rebuild. The registers' differences are
        // told again, because the rebuild does not remove them.
        ShowMessage(told(QStringLiteral("Остатки партий пересчитаны по движениям (исправлено расхождений: %1).")
                             .arg(differ.size())));
        return apart.empty();
    } catch (const db::DbError& e) {
        // Catches database errors from the checks, the name lookups and the rebuild alike; other
        // exceptions pass on to the caller.
        ShowError(QStringLiteral("Остатки партий не проверены:\r") + e.text());
        return false;
    }
}

} // namespace lv
