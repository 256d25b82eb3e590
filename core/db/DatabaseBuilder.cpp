/*
 * Builds the programs' database from nothing, as a local file or inside an empty server database.
 * Both ways open a separate exclusive connection, make the tables and indexes from the schema
 * description, then write the starting rows. That order matters, since the rows go into tables the
 * first step made. The server way first checks that the database is fit and wraps both steps in
 * one outer transaction, while the file way deletes its file on failure. The built-in names and
 * currencies come from constant arrays held here.
 */
#include "core/db/DatabaseBuilder.h"

#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/kinds/Kinds.h"
#include "core/params/ParApl.h"
#include "core/util/Password.h"

#include <QFileInfo>

#include <iterator>

namespace lv::db {

// Works in two passes over the schema description: the tables that exist at the version, then the
// indexes of those tables. Server functions come before both, so that a statement calling them
// finds them.
void createSchema(Connection& c, int version) {
    Transaction tr(c);
    if (c.isServer())
        for (const QString& sql : schema::serverFunctionsSql())
            exec(sql, {}, c);
    QStringList created;
    for (const schema::Table& t : schema::tables()) {
        // A table lives from createdAt up to, but not including, droppedAt, and a droppedAt of 0
        // means it was not dropped. With createdAt 5 and droppedAt 9 it is made for versions 5 to
        // 8.
        if (t.createdAt > version || (t.droppedAt != 0 && t.droppedAt <= version))
            continue;
        exec(schema::createTableSql(t, version, c), {}, c);
        created << t.name;
    }
    for (const schema::Index& ix : schema::indexes()) {
        // An index carries no version check of its own here: it follows its table, so one on a
        // table skipped above is skipped too.
        if (!created.contains(ix.table))
            continue;
        const schema::Table* t = schema::table(ix.table);
        bool allThere = true;
        // An index may name a column that the table gains only after this version. Creating it
        // would fail, so every column of the index must be among those the table has at the
        // version.
        const auto cols = t->columnsAt(version);
        for (const QString& name : ix.columns)
            allThere = allThere && std::any_of(cols.begin(), cols.end(),
                                               [&](const schema::Column& col) { return col.name == name; });
        if (allThere)
            exec(schema::createIndexSql(ix, c), {}, c);
    }
    tr.commit();
}

namespace {

// The fields go to tValuta in insertBuiltInCurrency. The three forms of each name follow Russian
// counting: 1 рубль, 2 рубля, 5 рублей, with the same three for the smaller unit. The texts are
// UTF-8 and need QString::fromUtf8.
struct Currency {
    int kod;
    const char* shortName;
    const char* shortSub;
    int gender;
    const char* one;
    const char* two;
    const char* many;
    const char* subOne;
    const char* subTwo;
    const char* subMany;
    const char* eng;
};

// The built-in currencies 0 to 2 (new ones get codes from 3).
constexpr Currency kCurrencies[] = {
    {0, "руб", "коп", 0, "рубль", "рубля", "рублей", "копейка", "копейки", "копеек", "RUR"},
    {1, "долл", "ц.", 0, "доллар", "доллара", "долларов", "цент", "цента", "центов", "USD"},
    {2, "евр", "ц.", 2, "евро", "евро", "евро", "цент", "цента", "центов", "EUE"},
};

// Names of the document kinds, indexed by kind - kind::First.
constexpr const char* kDocKinds[kind::Count] = {
    "Поступление ТМЦ",     "Перемещение ТМЦ",       "Списание ТМЦ",   "Реализация ТМЦ",
    "Резерв ТМЦ",          "Строка выписки банка",  "Кассовый ордер", "Возврат поставщику",
    "Платежное поручение", "Возврат от покупателя", "Счет на оплату", "Заказ на производство",
    "Заказ на поставку",   "Разборка изделия",
};

} // namespace

QString builtInDocKindName(int kind) {
    // Guards the array access below. Kind 1 reads element 0, "Поступление ТМЦ", and kind 14 reads
    // element 13, "Разборка изделия".
    if (!kind::isDocKind(kind))
        return {};
    return QString::fromUtf8(kDocKinds[kind - kind::First]);
}

void insertBuiltInCurrency(int kod, Connection& c) {
    for (const Currency& v : kCurrencies) {
        if (v.kod != kod)
            continue;
        // The two numbers are written into the statement's text and the names are bound as
        // parameters, so no name needs quoting.
        exec(QStringLiteral("INSERT INTO tValuta (Kod, wNameKurc, wSokrKopName, wRod, wIP, wRP, wMC, wKopIP, "
                            "wKopRP, wKopMC, engName) VALUES (%1, :a, :b, %2, :c, :d, :e, :f, :g, :h, :i)")
                 .arg(v.kod)
                 .arg(v.gender),
             {{":a", QString::fromUtf8(v.shortName)},
              {":b", QString::fromUtf8(v.shortSub)},
              {":c", QString::fromUtf8(v.one)},
              {":d", QString::fromUtf8(v.two)},
              {":e", QString::fromUtf8(v.many)},
              {":f", QString::fromUtf8(v.subOne)},
              {":g", QString::fromUtf8(v.subTwo)},
              {":h", QString::fromUtf8(v.subMany)},
              {":i", QString::fromUtf8(v.eng)}},
             c);
    }
}

void seedDeliveredRows(Connection& c) {
    Transaction tr(c);
    for (int kind = kind::First; kind <= kind::Last; ++kind)
        exec(QStringLiteral("INSERT INTO tVidDoc (kod, name) VALUES (%1, :pName)").arg(kind),
             {{":pName", builtInDocKindName(kind)}}, c);
    for (const Currency& v : kCurrencies)
        insertBuiltInCurrency(v.kod, c);
    // The version recorded is schema::kVersion, whatever version createSchema was given, so these
    // rows belong on a schema made with its default.
    SetParApl(par::DbVersion, schema::kVersion, c);
    SetParApl(par::Valuta, 0, c);

    // The built-in administrator: ID 1, every right.
    exec(QStringLiteral("INSERT INTO tUser (ID, name, passw, uroven, koment) VALUES (1, :pName, :pPass, 0, :pFull)"),
         {{":pName", QStringLiteral("Admin")},
          {":pPass", hashPassword(QString())},
          {":pFull", QStringLiteral("Администратор")}},
         c);
    // Six document rights a set (create, read, edit, delete, post, unpost),
    // six report permissions, changing the sale price and printing unposted
    // documents allowed; no bans.
    const std::pair<int, int> rights[] = {{9, 1},   {10, 63}, {11, 63}, {12, 63}, {13, 0},
                                          {14, 63}, {15, 0},  {16, 0},  {17, 1},  {18, 63}};
    // Each pair becomes one row for user 1: {10, 63} is stored as Kod_Element 10 with
    // Id_def_Element 63. The value 63 has six bits set, one for each right of a set.
    for (const auto& [code, value] : rights)
        exec(QStringLiteral("INSERT INTO tDefOptions (Id_user, Kod_Element, Id_def_Element) VALUES (1, %1, %2)")
                 .arg(code)
                 .arg(value),
             {}, c);

    exec(QStringLiteral("INSERT INTO tKassa (ID, numkassa, name, koment) VALUES (1, :pNum, :pName, :pKom)"),
         {{":pNum", QStringLiteral("1")}, {":pName", QStringLiteral("Касса 1")}, {":pKom", QString()}}, c);
    // The administrator and the cash desk were inserted with ID 1 given, which does not move a
    // server's sequence. Without this step the next user added there would be offered ID 1 again.
    syncIdCounters(c);
    tr.commit();
}

// Passing false to setval makes the given number itself the next one handed out: a largest ID of 1
// sets 2, and the next row gets 2.
void syncIdCounters(Connection& c) {
    if (!c.isServer())
        return; // SQLite takes the largest ID there is
    for (const QString& table : tableNames(c)) {
        const schema::Table* t = schema::table(table);
        // Leaves alone tables the schema does not know and those whose first column is not an
        // automatic ID, as the statement below relies on a sequence behind the id column.
        if (!t || t->columns.empty() || t->columns.front().type != schema::Type::AutoInc)
            continue;
        // The next ID follows the largest one stored (1 for an empty table).
        exec(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', 'id'), COALESCE(MAX(ID), 0) + 1, false) "
                            "FROM %1")
                 .arg(t->name.toLower()),
             {}, c);
    }
}

// The checks run one after another and the first that fails throws. They only read, so a refused
// database stays as it was.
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
        // Names are fetched twice: plain for the sentence, and through quote_ident for the
        // command, where a database called My Shop must appear as "My Shop" to work when pasted.
        Query q(QStringLiteral("SELECT current_user, current_database(), quote_ident(current_user), "
                               "quote_ident(current_database())"),
                c);
        q.exec();
        q.next();
        // The four names go into one arg call, which fills all places in a single pass, so a name
        // that itself contains %1 is not taken for a place.
        throw DbError(
            DbError::Kind::Refused,
            QStringLiteral("Пользователь сервера %1 не может создавать таблицы в базе данных %2.\rДля "
                           "создания базы программы и для переноса файла магазина на сервер нужна база "
                           "данных, владелец которой — этот пользователь. Администратор сервера передает "
                           "ее пользователю командой\rALTER DATABASE %4 OWNER TO %3")
                .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()));
    }
}

void createServerDatabase(const Location& where) {
    auto c = openSeparate(where, OpenMode::Exclusive);
    // Comes before any change, so that the tables made below cannot be mistaken for ones already
    // there.
    requireEmptyServerDatabase(*c);
    // One transaction, as the copy's: a failure leaves the database empty,
    // to be made again, never tables without the rows every database needs.
    Transaction tr(*c);
    createSchema(*c);
    seedDeliveredRows(*c);
    // Both steps above commit transactions of their own inside this one, and only this commit
    // stores their work.
    tr.commit();
}

void createDeliveredDatabase(const QString& path) {
    // Stands outside the try block, so a file that was already there is never removed by the
    // handler below.
    if (QFileInfo::exists(path))
        throw DbError(DbError::Kind::Statement, QStringLiteral("Файл уже существует: %1").arg(path));
    createEmptyFile(path);
    try {
        auto c = openSeparate(path, OpenMode::Exclusive);
        createSchema(*c);
        seedDeliveredRows(*c);
        copyLogIntoFile(*c);
    } catch (...) {
        // The connection is local to the try block and is gone before this handler runs, so it no
        // longer holds the file. SQLite may leave the two side files next to it; removing one that
        // does not exist merely returns false.
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        throw;
    }
}

} // namespace lv::db
