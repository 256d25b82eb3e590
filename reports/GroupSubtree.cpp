#include "reports/GroupSubtree.h"

#include "core/db/Query.h"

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
    db::Query q(QStringLiteral("SELECT Parent1, Parent2, Parent3, Parent4 FROM ") + tableOf(tree) +
                    QStringLiteral(" WHERE ID=") + QString::number(groupId),
                c);
    q.exec();
    if (!q.next())
        return g;
    g.m_exists = true;
    for (int k = 1; k <= 4; ++k) {
        // An empty slot reads 0 (or NULL in rows written by hand).
        if (q.value(k - 1).toInt() == 0) {
            g.m_slot = k;
            break;
        }
    }
    return g;
}

QString GroupSubtree::condition(const QString& column) const {
    if (!m_exists)
        return QStringLiteral("(0=1)");
    const QString g = QString::number(m_group);
    if (m_slot == 0)
        return QStringLiteral("(%1=%2)").arg(column, g);
    return QStringLiteral("(%1 IN (SELECT ID FROM %2 WHERE ((Parent%3=%4) OR (ID=%4))))")
        .arg(column, tableOf(m_tree), QString::number(m_slot), g);
}

QString GroupSubtree::missingText() {
    return QStringLiteral("Выбранная группа не найдена.\rВозможно, она была удалена.");
}

} // namespace lv::reports
