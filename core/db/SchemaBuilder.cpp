#include "core/db/SchemaBuilder.h"

#include "core/db/Dialect.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace lv::db {

void createSchema(Connection& c, int version) {
    Transaction tr(c);
    for (const QString& sql : c.dialect().functionsSql())
        exec(sql, {}, c);
    QStringList created;
    for (const schema::Table& t : schema::tables()) {
        if (t.createdAt > version || (t.droppedAt != 0 && t.droppedAt <= version))
            continue;
        exec(schema::createTableSql(t, version, c), {}, c);
        created << t.name;
    }
    for (const schema::Index& ix : schema::indexes()) {
        if (!created.contains(ix.table))
            continue;
        const schema::Table* t = schema::table(ix.table);
        bool allThere = true;
        const auto cols = t->columnsAt(version);
        for (const QString& name : ix.columns)
            allThere = allThere && std::any_of(cols.begin(), cols.end(),
                                               [&](const schema::Column& col) { return col.name == name; });
        if (allThere)
            exec(schema::createIndexSql(ix, c), {}, c);
    }
    tr.commit();
}

void syncIdCounters(Connection& c) {
    if (c.dialect().idCounterSql(QStringLiteral("tUser")).isEmpty())
        return; // the engine takes the largest ID there is
    for (const QString& table : tableNames(c)) {
        const schema::Table* t = schema::table(table);
        if (!t || t->columns.empty() || t->columns.front().type != schema::Type::AutoInc)
            continue;
        exec(c.dialect().idCounterSql(t->name), {}, c);
    }
}

void requireEmptyServerDatabase(Connection& c) {
    const QString encoding = scalar(QStringLiteral("SHOW server_encoding"), {}, c).toString();
    if (encoding.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) != 0)
        throw DbError(DbError::Kind::NotDatabase,
                      QStringLiteral("База данных на сервере не в кодировке UTF8 (%1): создайте ее командой\r"
                                     "CREATE DATABASE ... ENCODING 'UTF8' LC_CTYPE 'ru_RU.UTF-8'")
                          .arg(encoding));
    // Searches and lists ignore case in every alphabet through lower(), which
    // folds Cyrillic only under a character classification that knows it.
    if (scalar(QStringLiteral("SELECT CASE WHEN lower('АБВЁЯ') = 'абвёя' THEN 1 ELSE 0 END"), {}, c).toInt() != 1)
        throw DbError(DbError::Kind::NotDatabase,
                      QStringLiteral("Сервер не различает строчные и прописные русские буквы в этой базе данных "
                                     "(LC_CTYPE): создайте ее с LC_CTYPE 'ru_RU.UTF-8' или 'C.UTF-8'."));
    if (!tableNames(c).isEmpty())
        throw DbError(DbError::Kind::NotDatabase,
                      QStringLiteral("База данных на сервере не пуста:\r%1\rБаза программы создается только в пустой "
                                     "базе данных.")
                          .arg(c.location().display()));
    // The tables belong to the server user that makes them, who later alters
    // them too (the structure upgrade): it must be able to create them here,
    // which since PostgreSQL 15 only the database's owner can by default.
    if (scalar(QStringLiteral("SELECT CASE WHEN has_schema_privilege(current_schema(), 'CREATE') THEN 1 ELSE 0 END"),
               {}, c)
            .toInt() != 1) {
        Query q(QStringLiteral("SELECT current_user, current_database(), quote_ident(current_user), "
                               "quote_ident(current_database())"),
                c);
        q.exec();
        q.next();
        throw DbError(
            DbError::Kind::Refused,
            QStringLiteral("Пользователь сервера %1 не может создавать таблицы в базе данных %2.\rДля "
                           "создания базы программы и для переноса файла магазина на сервер нужна база "
                           "данных, владелец которой — этот пользователь. Администратор сервера передает "
                           "ее пользователю командой\rALTER DATABASE %4 OWNER TO %3")
                .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()));
    }
}

std::unique_ptr<Connection> openEmptyDatabase(const Location& where) {
    if (where.isServer()) {
        auto c = openSeparate(where, OpenMode::Exclusive);
        requireEmptyServerDatabase(*c);
        return c;
    }
    if (QFileInfo::exists(where.path))
        throw DbError(DbError::Kind::Statement,
                      QStringLiteral("Файл уже существует:\r%1").arg(QDir::toNativeSeparators(where.path)));
    createEmptyFile(where.path);
    return openSeparate(where, OpenMode::Shared);
}

} // namespace lv::db
