/*
 * One table answers the questions about a document kind: its header table, its line table and
 * whether it posts. The three lookups go through tables(), which returns null for a number that is
 * no document kind, and they turn that into an empty name or false. kindsSql() stands apart and
 * just formats numbers.
 */
#include "core/kinds/DocKinds.h"

#include <QStringList>

#include <array>

namespace lv {

namespace {

struct KindTables {
    QString header;
    QString lines; // empty: the header is the document
    bool posting;
};

const KindTables* tables(int k) {
    // The place in the array is the kind's number less First, so the rows must keep the order of
    // the enum: kind 4 reads index 3, tDocRaschod. A row left out would shift the later kinds
    // without a compile error.
    static const std::array<KindTables, kind::Count> t{{
        {QStringLiteral("tDocPrichod"), QStringLiteral("tTabPrichod"), true},    // Prichod
        {QStringLiteral("tDocPerem"), QStringLiteral("tTabPerem"), true},        // Perem
        {QStringLiteral("tDocSpisan"), QStringLiteral("tTabSpisanie"), true},    // Spisan
        {QStringLiteral("tDocRaschod"), QStringLiteral("tTabRaschod"), true},    // Raschod
        {QStringLiteral("tDocReserv"), QStringLiteral("tTabReserv"), true},      // Reserv
        {QStringLiteral("tDocVipBank"), QString(), true},                        // VipBank
        {QStringLiteral("tDocKasOrder"), QString(), true},                       // KasOrder
        {QStringLiteral("tDocVzrPost"), QStringLiteral("tTabVzrPost"), true},    // VzrPost
        {QStringLiteral("tDocPP"), QString(), false},                            // PP
        {QStringLiteral("tDocVozwrat"), QStringLiteral("tTabVozwrat"), true},    // Vozwrat
        {QStringLiteral("tDocSchet"), QStringLiteral("tTabSchet"), false},       // Schet
        {QStringLiteral("tPRMDocSakaz"), QStringLiteral("tPRMDocSakTab"), true}, // ZakPro
        {QStringLiteral("tDocSakPost"), QStringLiteral("tTabSakPost"), false},   // SakPost
        {QStringLiteral("tDocDisasPRM"), QStringLiteral("tTabDisasPRM"), true},  // DisasPRM
    }};
    return kind::isDocKind(k) ? &t[static_cast<size_t>(k - kind::First)] : nullptr;
}

} // namespace

QString GetDocTableName(int kind) {
    const KindTables* t = tables(kind);
    return t ? t->header : QString();
}

QString GetDocTabTableName(int kind) {
    const KindTables* t = tables(kind);
    return t ? t->lines : QString();
}

bool isPostingKind(int kind) {
    const KindTables* t = tables(kind);
    // Kind 0, the opening balances, is outside the table and gives false.
    return t && t->posting;
}

QString kindsSql(std::initializer_list<int> kinds) {
    QStringList list;
    for (int k : kinds)
        list << QString::number(k);
    // An empty list gives "()".
    return QLatin1Char('(') + list.join(QLatin1Char(',')) + QLatin1Char(')');
}

} // namespace lv
