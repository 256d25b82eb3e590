/*
 * Supplies the goods and counterparty lists with their SQL parts, code lookup, stock and price
 * texts, and the changes made from them. The kind passed in picks the group and element tables
 * through bookTables, while the stock, copying and price functions work on goods alone. Nothing is
 * kept between calls: what is read or written goes through the caller's connection, and changes
 * that take several statements run in one transaction. The FlagSklad column links two parts, since
 * recountStockFlags sets it and listParts filters by it.
 */
#include "refbooks/DblSprLogic.h"

#include "core/db/Transaction.h"
#include "core/production/ProdComposition.h"
#include "core/services/Numbering.h"
#include "core/services/Prices.h"
#include "core/stock/StockQueries.h"
#include "core/util/Format.h"
#include "refbooks/GroupTree.h"
#include "shell/Dispatch.h"

namespace lv::refbooks::dblspr {

namespace {

// The subgroups of the current group by its level; a fifth-level group has none.
QString groupCondition(int level) {
    // A group's ancestors stand in Parent1 to Parent4, and a zero in the next column keeps deeper
    // descendants out. For group 7 at level 2, Parent2=7 AND Parent3=0 gives its direct subgroups
    // only. Level 4 has no further column to test.
    switch (level) {
    case 0:
        return QStringLiteral("Parent1=0");
    case 1:
        return QStringLiteral("(Parent1=:pIDParent) AND (Parent2=0)");
    case 2:
        return QStringLiteral("(Parent2=:pIDParent) AND (Parent3=0)");
    case 3:
        return QStringLiteral("(Parent3=:pIDParent) AND (Parent4=0)");
    case 4:
        return QStringLiteral("Parent4=:pIDParent");
    default:
        return QStringLiteral("Parent1=-1");
    }
}

QString twoDecimals(double v) {
    return formatFloat(QStringLiteral("0.00"), v);
}

} // namespace

// Text that is not a whole number and a code nobody has both give nullopt. When several rows share
// a code, the lowest ID wins.
std::optional<CodedElement> elementByCode(int kind, const QString& text, db::Connection& c) {
    bool ok = false;
    const int code = parseInt(text.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    db::Query q(
        QStringLiteral("SELECT ID, ParentID, name FROM %1 WHERE kod=:pKod ORDER BY ID").arg(bookTables(kind).elem), c);
    q.exec({{":pKod", code}});
    if (!q.next())
        return std::nullopt;
    return CodedElement{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString()};
}

QString codeNotFoundText(int kind) {
    return kind == spr::Tovar ? QStringLiteral("Товар не найден...") : QStringLiteral("Контрагент не найден...");
}

std::vector<ui::ListPart> listParts(int kind, int idGroup, int levelGroup, bool groupsOn, bool showWithoutStock) {
    const BookTables t = bookTables(kind);
    const bool goods = kind == spr::Tovar;
    // A flag still NULL counts as in stock, so goods whose flag was never set stay visible.
    const QString stock =
        (goods && !showWithoutStock) ? QStringLiteral("(FlagSklad=1) OR (FlagSklad IS NULL)") : QString();
    // Rows are told apart by their part of the list, whatever typefields the
    // tables hold.
    auto fields = [goods](bool group) {
        // Both parts must name the same columns in the same order, so groups fill the goods-only
        // ones with constants: 10 for vid_nom and NULL for artikul.
        std::vector<std::pair<QString, QString>> f = {
            {QStringLiteral("typefields"), group ? QStringLiteral("0") : QStringLiteral("1")},
            {QStringLiteral("kod"), QStringLiteral("kod")},
            {QStringLiteral("name"), QStringLiteral("name")},
            {QStringLiteral("koment"), QStringLiteral("koment")},
            {QStringLiteral("ID"), QStringLiteral("ID")}};
        if (goods) {
            f.push_back({QStringLiteral("vid_nom"), group ? QStringLiteral("10") : QStringLiteral("vid_nom")});
            f.push_back({QStringLiteral("artikul"), group ? QStringLiteral("NULL") : QStringLiteral("artikul")});
        }
        return f;
    };
    ui::ListPart elements{t.elem, fields(false), stock, {}};
    if (!groupsOn)
        return {elements};
    ui::ListPart groups{t.group, fields(true), groupCondition(levelGroup), {}};
    // Bound only for the levels whose groupCondition names :pIDParent; the two must change
    // together.
    if (levelGroup >= 1 && levelGroup <= 4)
        groups.params.push_back({QStringLiteral(":pIDParent"), idGroup});
    // The stock condition holds an OR, so it needs the outer brackets. Without them, ParentID=5
    // AND FlagSklad=1 OR FlagSklad IS NULL would also list unflagged goods of other groups.
    elements.where = QStringLiteral("ParentID=") + QString::number(idGroup) +
                     (stock.isEmpty() ? QString() : QStringLiteral(" AND (") + stock + QLatin1Char(')'));
    return {groups, elements};
}

Info pendingInfo() {
    return {QStringLiteral("???     "), QStringLiteral("???   "), QStringLiteral("???     ")};
}

Info emptyInfo() {
    return {QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")};
}

// Only vid_nom 0 gets stock and reserve; other goods keep dashes there and show a price only with
// priceOfServices. One moment is taken for all the figures, so they agree with each other.
Info goodsInfo(int goodsId, int vidNom, int typeCena, bool priceOfServices, db::Connection& c) {
    const QDateTime now = QDateTime::currentDateTime();
    Info i = emptyInfo();
    if (vidNom == 0) {
        i.stock = twoDecimals(GetStockQty(goodsId, 0, now, c));
        i.reserve = twoDecimals(GetReservedQty(goodsId, now, c));
    } else if (!priceOfServices) {
        return i;
    }
    i.price = twoDecimals(GetPrice(goodsId, typeCena, now, c));
    return i;
}

namespace {
// Every column of a goods row but its key, code and name.
const char* const kCopiedColumns =
    "typefields, ParentID, artikul, shtrich, vid_nom, id_bas_ei, id_osn_ei, koef_ei, ndsStavka, koment, prorisv, "
    "note_work, psNum, kasOtdel, sklMesto, id_sv1, id_sv2, id_sv3, name_sv1, name_sv2, name_sv3, FlagSklad, fCena, "
    "roundCena, groupIDpA, groupIDpB, CenaDopUSL, CalcIDTC, Sebestoimost, Param_1, Param_2, Param_3, en_price, "
    "no_skidka, min_ost, id_sezon, no_auto_sakaz";
} // namespace

// Number, row and composition are made in one transaction. Prices are not copied here;
// copyPricesToday does that.
int copyGoods(int sourceId, const QString& name, db::Connection& c) {
    db::Transaction tr(c);
    const int code = GetNewKod(spr::Tovar, c);
    const QString cols = QString::fromLatin1(kCopiedColumns);
    const int newId = static_cast<int>(
        db::insertReturningId(QStringLiteral("INSERT INTO tTovar (kod, name, ") + cols + QStringLiteral(") SELECT ") +
                                  QString::number(code) + QStringLiteral(", :pNameTovar, ") + cols +
                                  QStringLiteral(" FROM tTovar WHERE ID=") + QString::number(sourceId),
                              {{":pNameTovar", name}}, c));
    // The new row already carries the source's vid_nom and is read over the same connection, so
    // asking about the copy answers for the source too.
    if (isProduct(newId, c))
        production::ProdComposition(newId, c).copyFrom(sourceId);
    tr.commit();
    return newId;
}

bool isProduct(int goodsId, db::Connection& c) {
    return db::scalar(QStringLiteral("SELECT vid_nom FROM tTovar WHERE ID=") + QString::number(goodsId), {}, c)
               .toInt() == 2;
}

// Takes the prices in force at the start of today and sets them from that same moment. A type
// whose source price is zero is skipped, so the target keeps what it had for it.
void copyPricesToday(int sourceId, int targetId, db::Connection& c) {
    const QDateTime today = db::dayStart(QDate::currentDate());
    std::vector<int> types;
    db::Query q(QStringLiteral("SELECT ID FROM tTypeCena ORDER BY ID"), c);
    q.exec();
    while (q.next())
        types.push_back(q.toInt("ID"));
    db::Transaction tr(c);
    for (int type : types) {
        const double price = GetPrice(sourceId, type, today, c);
        if (price > 0)
            SetPrice(targetId, type, price, today, c);
    }
    tr.commit();
}

void moveElements(int kind, const std::vector<int>& ids, int group, db::Connection& c) {
    // An empty list would leave IN (), which is not valid SQL. IDs 4 and 9 with group 3 give SET
    // ParentID=3 WHERE ID IN (4,9).
    if (ids.empty())
        return;
    QStringList list;
    for (int id : ids)
        list << QString::number(id);
    db::exec(QStringLiteral("UPDATE ") + bookTables(kind).elem + QStringLiteral(" SET ParentID=") +
                 QString::number(group) + QStringLiteral(" WHERE ID IN (") + list.join(QLatin1Char(',')) +
                 QLatin1Char(')'),
             {}, c);
}

void recountStockFlags(db::Connection& c) {
    // The goods in stock now are read in the same transaction that sets the
    // flags, from the batches themselves: nothing is staged, nothing left.
    db::Transaction tr(c);
    // Clearing must come before setting, or the flags just set would be lost. Rows with another
    // vid_nom are left alone by both statements.
    db::exec(QStringLiteral("UPDATE tTovar SET FlagSklad=0 WHERE vid_nom=0"), {}, c);
    db::exec(QStringLiteral("UPDATE tTovar SET FlagSklad=1 WHERE ((vid_nom=0) AND (ID IN (SELECT id_tovar FROM %1)))")
                 .arg(stockSnapshotSql(0, 0, QStringLiteral("InStock"), c)),
             {{":pDateRec", stockMomentParam(db::clockNow(c))}}, c);
    tr.commit();
}

} // namespace lv::refbooks::dblspr
