#include "core/services/KeptBalancesCheck.h"

#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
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

QString held(const std::optional<db::KeptBalance>& b) {
    const double kolvo = b ? b->kolvo : 0;
    const double summa = b ? b->summa : 0;
    return QStringLiteral("%1 на сумму %2").arg(formatNumber(kolvo), formatFloat(QStringLiteral("#,##0.00"), summa));
}

} // namespace

std::vector<db::BalanceDifference> keptBalanceDifferencesNow(db::Connection& c) {
    db::Transaction tr(c);
    std::vector<db::BalanceDifference> differ = db::keptBalanceDifferences(c);
    tr.commit();
    return differ;
}

QString keptBalancesFindings(const std::vector<db::BalanceDifference>& differ, int shown, db::Connection& c) {
    if (differ.empty())
        return QStringLiteral("Остатки партий совпадают с движениями.");
    const int named = std::min<int>(shown, int(differ.size()));
    QSet<int> goods, warehouses;
    for (int i = 0; i < named; ++i) {
        const db::KeptBalance& k = differ[size_t(i)].kept ? *differ[size_t(i)].kept : *differ[size_t(i)].fromMovements;
        goods << k.tovar;
        warehouses << k.sklad;
    }
    const auto goodsNames = namesOf(QStringLiteral("tTovar"), QStringLiteral("kod"), goods, c);
    const auto warehouseNames = namesOf(QStringLiteral("tSklad"), QStringLiteral("kod"), warehouses, c);
    QStringList lines;
    lines << QStringLiteral("Остатки партий не совпадают с движениями (расхождений: %1):").arg(differ.size());
    for (int i = 0; i < named; ++i) {
        const db::BalanceDifference& d = differ[size_t(i)];
        const db::KeptBalance& k = d.kept ? *d.kept : *d.fromMovements;
        const auto g = goodsNames.find(k.tovar);
        const auto w = warehouseNames.find(k.sklad);
        const QString item = g != goodsNames.end()
                                 ? QStringLiteral("«%1» (код %2)").arg(g->second.first, g->second.second)
                                 : QStringLiteral("товар с ID %1 (нет в справочнике)").arg(k.tovar);
        const QString warehouse = w != warehouseNames.end() ? QStringLiteral("«%1»").arg(w->second.first)
                                                            : QStringLiteral("с ID %1").arg(k.sklad);
        lines << QStringLiteral("%1, склад %2, партия %3, цена %4: хранится %5, по движениям %6")
                     .arg(item, warehouse, QString::number(k.part), formatFloat(QStringLiteral("#,##0.00"), k.cena),
                          held(d.kept), held(d.fromMovements));
    }
    if (int(differ.size()) > named)
        lines << QStringLiteral("и еще расхождений: %1.").arg(differ.size() - size_t(named));
    return lines.join(QLatin1Char('\r'));
}

bool CheckKeptBalances(BalanceRebuild rebuild, db::Connection& c) {
    try {
        const std::vector<db::BalanceDifference> differ = keptBalanceDifferencesNow(c);
        const QString findings = keptBalancesFindings(differ, kShownInMessage, c);
        if (differ.empty()) {
            ShowMessage(findings);
            return true;
        }
        const QString question = QStringLiteral("\rПересчитать остатки партий по движениям?");
        if (rebuild == BalanceRebuild::Never ||
            (rebuild == BalanceRebuild::Ask && !AskYesNo(findings + question, MsgType::Warning))) {
            if (rebuild == BalanceRebuild::Never)
                ShowMessage(findings);
            return false;
        }
        if (rebuild == BalanceRebuild::Always)
            ShowMessage(findings);
        // The rebuild and its check are one unit: balances that still
        // differ after it are not kept.
        db::Transaction tr(c);
        db::rebuildKeptBalances(c);
        const std::vector<db::BalanceDifference> left = db::keptBalanceDifferences(c);
        if (!left.empty()) {
            tr.rollback();
            ShowError(QStringLiteral("Остатки партий не пересчитаны: после пересчета они по-прежнему не совпадают с "
                                     "движениями.\r") +
                      keptBalancesFindings(left, kShownInMessage, c));
            return false;
        }
        tr.commit();
        ShowMessage(
            QStringLiteral("Остатки партий пересчитаны по движениям (исправлено расхождений: %1).").arg(differ.size()));
        return true;
    } catch (const db::DbError& e) {
        ShowError(QStringLiteral("Остатки партий не проверены:\r") + e.text());
        return false;
    }
}

} // namespace lv
