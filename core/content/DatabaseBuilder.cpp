/*
 * Makes a new database, on a server or in a file, and fills it with its first rows: document
 * kinds, currencies, parameters, the administrator with his rights and one cash desk. Both
 * creating functions open an empty database, build the schema and call seedDeliveredRows. They
 * differ in how a failure is undone: the server's tables and rows share one transaction, while a
 * file is simply deleted.
 */
#include "core/content/DatabaseBuilder.h"

#include "core/db/Query.h"
#include "core/db/SchemaBuilder.h"
#include "core/db/Transaction.h"
#include "core/kinds/Kinds.h"
#include "core/params/ParApl.h"
#include "core/util/Password.h"

#include <QFileInfo>

#include <utility>

namespace lv::content {

namespace {

// A currency's texts as UTF-8 literals. The one, two and many forms are those that Russian puts
// after 1, 2 and 5: рубль, рубля, рублей.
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
    // Keeps the index inside kDocKinds; a number that is no document kind gives an empty name.
    if (!kind::isDocKind(kind))
        return {};
    return QString::fromUtf8(kDocKinds[kind - kind::First]);
}

void insertBuiltInCurrency(int kod, db::Connection& c) {
    // A code other than 0 to 2 matches nothing: no row is inserted and no error raised.
    for (const Currency& v : kCurrencies) {
        if (v.kod != kod)
            continue;
        db::exec(QStringLiteral("INSERT INTO tValuta (Kod, wNameKurc, wSokrKopName, wRod, wIP, wRP, wMC, wKopIP, "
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

void seedDeliveredRows(db::Connection& c) {
    // Called from createServerDatabase, this runs inside that function's own transaction;
    // createDeliveredDatabase opens none around it.
    db::Transaction tr(c);
    for (int kind = kind::First; kind <= kind::Last; ++kind)
        db::exec(QStringLiteral("INSERT INTO tVidDoc (kod, name) VALUES (%1, :pName)").arg(kind),
                 {{":pName", builtInDocKindName(kind)}}, c);
    for (const Currency& v : kCurrencies)
        insertBuiltInCurrency(v.kod, c);
    SetParApl(par::DbVersion, db::schema::kVersion, c);
    // Code 0 is the rouble, inserted just above.
    SetParApl(par::Valuta, 0, c);

    // The built-in administrator: ID 1, every right.
    db::exec(
        QStringLiteral("INSERT INTO tUser (ID, name, passw, uroven, koment) VALUES (1, :pName, :pPass, 0, :pFull)"),
        {{":pName", QStringLiteral("Admin")},
         {":pPass", hashPassword(QString())},
         {":pFull", QStringLiteral("Администратор")}},
        c);
    // Six document rights a set (create, read, edit, delete, post, unpost),
    // six report permissions, changing the sale price and printing unposted
    // documents allowed; no bans.
    const std::pair<int, int> rights[] = {{9, 1},   {10, 63}, {11, 63}, {12, 63}, {13, 0},
                                          {14, 63}, {15, 0},  {16, 0},  {17, 1},  {18, 63}};
    // The value 63 is 32 + 16 + 8 + 4 + 2 + 1, the bits of all six rights in a set.
    for (const auto& [code, value] : rights)
        db::exec(QStringLiteral("INSERT INTO tDefOptions (Id_user, Kod_Element, Id_def_Element) VALUES (1, %1, %2)")
                     .arg(code)
                     .arg(value),
                 {}, c);

    db::exec(QStringLiteral("INSERT INTO tKassa (ID, numkassa, name, koment) VALUES (1, :pNum, :pName, :pKom)"),
             {{":pNum", QStringLiteral("1")}, {":pName", QStringLiteral("Касса 1")}, {":pKom", QString()}}, c);
    db::seedLockRows(c);
    // Has to stay after the inserts above, which name their IDs themselves (user 1, cash desk 1),
    // so that the counters take those rows into account.
    db::syncIdCounters(c);
    tr.commit();
}

void createServerDatabase(const db::Location& where) {
    auto c = db::openEmptyDatabase(where);
    // One transaction, as the copy's: a failure leaves the database empty,
    // to be made again, never tables without the rows every database needs.
    db::Transaction tr(*c);
    db::createSchema(*c);
    seedDeliveredRows(*c);
    // As tr is declared after c, it ends before the connection closes, on an exception too.
    tr.commit();
}

void createDeliveredDatabase(const QString& path) {
    // Stands outside the try: when the opening itself fails, nothing is deleted at this path.
    auto c = db::openEmptyDatabase(db::Location::file(path));
    try {
        db::createSchema(*c);
        seedDeliveredRows(*c);
        db::copyLogIntoFile(*c);
    } catch (...) {
        // The connection is closed before the files are removed: Windows does not delete a file
        // that SQLite still holds open. The error then goes on to the caller.
        c.reset();
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        throw;
    }
}

} // namespace lv::content
