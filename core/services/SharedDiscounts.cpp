#include "core/services/SharedDiscounts.h"

#include "core/app/StartValues.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/SchemaBuilder.h"
#include "core/db/Transaction.h"
#include "core/params/ParApl.h"
#include "core/util/Messages.h"

namespace lv {

QString sharedDiscountDbMessage() {
    return QStringLiteral("Ошибка при доступе к базе данных скидок!");
}

bool isSharedDiscountDb(db::Connection& c) {
    const QStringList columns = db::columnNames(QStringLiteral("tDiskont"), c);
    for (const char* col : {"ID", "NumCard", "Procent", "Koment", "dt_card", "sum_start", "napominanie", "KontraName"})
        if (!columns.contains(QLatin1String(col), Qt::CaseInsensitive))
            return false;
    return true;
}

void closeSharedDiscountDb() {
    setDiscountConnection(nullptr);
    gShareDK = false;
}

bool openSharedDiscountDb(db::Connection& main) {
    closeSharedDiscountDb();
    const QString text = GetParApl(par::SharedDiscountDb, main).toString().trimmed();
    if (text.isEmpty() || text == QLatin1String("0"))
        return false;
    const db::Location where = db::Location::fromText(text);
    // A configured database that cannot be reached is said: the shop would
    // otherwise sell without the shared cards and not know it.
    if (where.missing()) {
        ShowMessage(sharedDiscountDbMessage());
        return false;
    }
    try {
        auto c = db::openSeparate(where, db::OpenMode::Shared);
        if (!isSharedDiscountDb(*c)) {
            ShowMessage(sharedDiscountDbMessage());
            return false;
        }
        setDiscountConnection(std::move(c));
    } catch (const db::DbError&) {
        ShowMessage(sharedDiscountDbMessage());
        return false;
    }
    gShareDK = true;
    return true;
}

void createSharedDiscountDb(const db::Location& where) {
    using db::schema::Column;
    using db::schema::Type;
    // The holder is kept by name: the shops that share the cards have
    // counterparties of their own. No default for the reminder: an empty one
    // reads as ticked.
    const db::schema::Table cards{
        QStringLiteral("tDiskont"),
        0,
        0,
        {Column{QStringLiteral("ID"), Type::AutoInc}, Column{QStringLiteral("NumCard"), Type::Text, 50},
         Column{QStringLiteral("Procent"), Type::Float}, Column{QStringLiteral("Koment"), Type::Text, 250},
         Column{QStringLiteral("dt_card"), Type::DateTime}, Column{QStringLiteral("sum_start"), Type::Float},
         Column{QStringLiteral("napominanie"), Type::Int}, Column{QStringLiteral("KontraName"), Type::Text, 250}}};
    db::schema::Index byNumber;
    byNumber.table = cards.name;
    byNumber.columns = QStringList{QStringLiteral("NumCard")};

    // Only in an empty database: the cards of several shops are nobody's
    // tables but their own.
    const std::unique_ptr<db::Connection> c = db::openEmptyDatabase(where);
    db::Transaction tr(*c);
    db::exec(db::schema::createTableSql(cards, db::schema::kVersion, *c), {}, *c);
    db::exec(db::schema::createIndexSql(byNumber, *c), {}, *c);
    // Its writers go one at a time, as the shop's do.
    db::createLockTable(*c);
    tr.commit();
}

} // namespace lv
