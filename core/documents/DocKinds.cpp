#include "core/documents/DocKinds.h"

#include "core/documents/DocSpec.h"

#include <QStringList>

namespace lv {

// What a kind is lives in its entry of the document kinds' table.
QString GetDocTableName(int kind) {
    return kind::isDocKind(kind) ? docSpec(kind).headerTable : QString();
}

QString GetDocTabTableName(int kind) {
    return kind::isDocKind(kind) ? docSpec(kind).lineTable : QString();
}

bool isPostingKind(int k) {
    return kind::isDocKind(k) && docSpec(k).posting;
}

QString kindsSql(std::initializer_list<int> kinds) {
    QStringList list;
    for (int k : kinds)
        list << QString::number(k);
    return QLatin1Char('(') + list.join(QLatin1Char(',')) + QLatin1Char(')');
}

} // namespace lv
