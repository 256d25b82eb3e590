#include "reports/GroupSubtree.h"

#include "core/stock/StockQueries.h"

namespace lv::reports {

namespace {
QString tableOf(GroupTree t) {
    return t == GroupTree::Goods ? QStringLiteral("tGroupTovar") : QStringLiteral("tGroupKontra");
}
} // namespace

GroupSubtree GroupSubtree::read(GroupTree tree, int groupId, db::Connection& c) {
    GroupSubtree g;
    g.m_tree = tree;
    g.m_group = groupId;
    if (groupId <= 0)
        return g;
    const int slot = groupChildSlot(tableOf(tree), groupId, c);
    g.m_exists = slot >= 0;
    g.m_slot = qMax(slot, 0);
    return g;
}

QString GroupSubtree::condition(const QString& column, db::Connection& c) const {
    // The engine's own filter (" AND (...)"), so that a report selects
    // exactly the goods its stock queries do.
    const QString filter = m_exists ? groupMembersFilter(tableOf(m_tree), m_group, column, c) : QString();
    return filter.isEmpty() ? QStringLiteral("(0=1)") : filter.mid(5);
}

QString GroupSubtree::missingText() {
    return QStringLiteral("Выбранная группа не найдена.\rВозможно, она была удалена.");
}

} // namespace lv::reports
