/*
 * Answers the goods card's questions with small queries that only read: where an item is already
 * used, whether a barcode is taken, and what its sale price is. The usage checks share a helper
 * that reduces a query to yes or no. The values proposed for the next new card live in globals,
 * which a registered reset handler clears.
 */
#include "refbooks/EditTovLogic.h"

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/services/Currency.h"
#include "core/services/Prices.h"
#include "core/services/Rights.h"
#include "core/util/Format.h"

namespace lv::refbooks {

QString gLastTovarProisvod;
int gLastTovarBasEdID = 0;
QString gLastTovarBasEdName;

namespace {
// The constant exists for its initializer: it registers the handler when the program's static
// objects are built.
const bool lastGoodsReset = registerGlobalsReset([] {
    gLastTovarProisvod.clear();
    gLastTovarBasEdID = 0;
    gLastTovarBasEdName.clear();
});

// Expects a complete SELECT without parameters, which it wraps in EXISTS. Whether a row is found
// is all that counts, not its contents.
bool exists(const QString& sql, db::Connection& c) {
    return db::scalar(QStringLiteral("SELECT EXISTS (") + sql + QLatin1Char(')'), {}, c).toInt() == 1;
}
} // namespace

namespace goods {

QString groupName(int groupId, db::Connection& c) {
    if (groupId <= 0)
        return {};
    return db::scalar(QStringLiteral("SELECT name FROM tGroupTovar WHERE ID=%1").arg(groupId), {}, c).toString();
}

bool usedInProduction(int goodsId, db::Connection& c) {
    return exists(QStringLiteral("SELECT ID FROM tPRMDocSakTab WHERE id_product_bas=%1").arg(goodsId), c);
}

bool usedInGoodsLines(int goodsId, db::Connection& c) {
    // The tables are asked in turn and the first hit ends the search, so an unused item costs the
    // most queries: eight here and one for the sales below.
    static const char* const tables[] = {"tTabPrichod", "tTabPerem",   "tTabSpisanie", "tTabReserv",
                                         "tTabVzrPost", "tTabVozwrat", "tTabSchet",    "tTabSakPost"};
    for (const char* t : tables)
        if (exists(QStringLiteral("SELECT ID FROM %1 WHERE id_tovar=%2").arg(QLatin1String(t)).arg(goodsId), c))
            return true;
    // A sale's product lines (vid_tov 1) name production-order lines instead.
    return exists(QStringLiteral("SELECT ID FROM tTabRaschod WHERE id_tovar=%1 AND vid_tov=0").arg(goodsId), c);
}

// The barcode is typed text and goes in as a bound parameter; the item's own row is excluded so
// that saving it again unchanged finds no conflict.
bool barcodeTaken(const QString& barcode, int ownId, db::Connection& c) {
    return db::scalar(
               QStringLiteral("SELECT EXISTS (SELECT ID FROM tTovar WHERE shtrich=:pShtrih AND ID<>%1)").arg(ownId),
               {{":pShtrih", barcode}}, c)
               .toInt() == 1;
}

QString salePriceText(int goodsId, db::Connection& c) {
    const bool cyrillic = DefFontChSet == 204;
    const QString prefix = cyrillic ? QStringLiteral("Цена реализации: ") : QStringLiteral("Price realization: ");
    if (goodsId > 0) {
        const int type = GetDefOption(gUser.ID, defopt::TypeCenaRaschod, c).ID;
        // Without a default price type the price stays 0, and a price of 0 reads as not set. An
        // item not saved yet, with an ID of 0 or below, skips the lookup altogether.
        const double price = type > 0 ? GetPrice(goodsId, type, QDateTime::currentDateTime(), c) : 0;
        if (price > 0)
            return prefix + formatFloat(QStringLiteral("0.00"), price) + QLatin1Char(' ') + gValuta.wNameKurc;
    }
    return prefix + (cyrillic ? QStringLiteral("НЕ УСТАНОВЛЕНА!") : QStringLiteral("undetermined!"));
}

} // namespace goods
} // namespace lv::refbooks
