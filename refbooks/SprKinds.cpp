/*
 * Describes the simple reference lists as data: for each kind a statement, its columns, captions,
 * search fields and editor. The descriptions are built on first use for the current pair of
 * database dialects and then looked up by kind. Kinds marked as shared are read through the shared
 * discount connection, the others through the current one. Helpers work out the date range for
 * made products and delete discount cards together with a log entry.
 */
#include "refbooks/SprKinds.h"

#include "core/app/StartValues.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/documents/CostOrder.h"
#include "core/services/EventLog.h"
#include "core/util/Format.h"
#include "shell/Dispatch.h"

#include <map>

namespace lv::refbooks {

using namespace shell;
using Col = ui::QueryRowsModel::Column;

namespace {

// Field names are plain Latin text, while captions hold Cyrillic and so are decoded as UTF-8.
Col col(const char* field, const char* caption, int width, const QString& format = {}) {
    return Col{QString::fromLatin1(field), QString::fromUtf8(caption), width, format};
}
// A field that is loaded with the row but not shown, such as the ID: no caption, zero width, and
// the last flag set.
Col hidden(const char* field) {
    return Col{QString::fromLatin1(field), {}, 0, {}, true};
}

// The lists' statements in the dialects of the program's database and of the
// shared discount database (another file, or a server).
std::map<int, SprKindConfig> buildKinds(const db::Dialect& main, const db::Dialect& cards) {
    // Each block fills a local configuration and then copies it into the map, so a setting made
    // after the `k[...] =` line does not reach the stored entry. Fields a block leaves out keep
    // the defaults of SprKindConfig: "name" as display field, no search box, the main database.
    std::map<int, SprKindConfig> k;
    const QString date = QStringLiteral("dd.MM.yyyy");

    SprKindConfig sklad;
    sklad.kind = spr::Sklad;
    sklad.table = QStringLiteral("tSklad");
    sklad.sql = QStringLiteral("SELECT * FROM tSklad");
    sklad.columns = {col("kod", "Код", 15),
                     col("name", "Наименование склада", 30),
                     col("zavsklad", "Заведующий складом", 30),
                     col("koment", "Комментарий", 50),
                     hidden("ModeNalog"),
                     hidden("ID")};
    sklad.caption = QStringLiteral("Справочник: Места хранения");
    // A form kind of the dispatcher: storage places have their own edit form.
    sklad.formKind = form::EditSclad;
    k[sklad.kind] = sklad;

    SprKindConfig okei;
    okei.kind = spr::OKEI;
    okei.table = QStringLiteral("tOKEI");
    okei.sql = QStringLiteral("SELECT * FROM tOKEI");
    okei.columns = {col("name", "Наименование", 25), col("fulname", "Полное наименование", 70),
                    col("kod", "Код по ОКЕИ", 30), hidden("ID")};
    okei.caption = QStringLiteral("Справочник: Единицы измерения");
    // No form of its own: the elements are edited in the generic record editor.
    okei.formKind = kGenericEditor;
    k[okei.kind] = okei;

    SprKindConfig proect;
    proect.kind = spr::Proect;
    proect.table = QStringLiteral("tProect");
    proect.sql = QStringLiteral("SELECT * FROM tProect");
    proect.columns = {col("name", "Наименование", 60), col("koment", "Комментарий", 80), hidden("ID")};
    proect.caption = QStringLiteral("Справочник: Проекты");
    proect.formKind = kGenericEditor;
    k[proect.kind] = proect;

    SprKindConfig user;
    user.kind = spr::User;
    user.table = QStringLiteral("tUser");
    // The password hash stays in the database.
    user.sql = QStringLiteral("SELECT ID, name, koment, uroven FROM tUser");
    // The level is fetched for the code's use but kept out of the visible grid.
    user.columns = {col("name", "Наименование", 60), col("koment", "Комментарий", 80), hidden("uroven"), hidden("ID")};
    user.caption = QStringLiteral("Справочник: Пользователи");
    user.formKind = kGenericEditor;
    k[user.kind] = user;

    SprKindConfig card;
    card.kind = spr::Diskont;
    card.table = QStringLiteral("tDiskont");
    // A card without an owner is listed too, so that it can be found and deleted.
    card.sql = QStringLiteral("SELECT tDiskont.ID, tDiskont.NumCard, tDiskont.dt_card, tKontra.name, "
                              "tDiskont.Koment FROM tDiskont LEFT JOIN tKontra ON tDiskont.idKA=tKontra.ID "
                              "ORDER BY ") +
               main.ci(QStringLiteral("tKontra.name"));
    card.columns = {col("NumCard", "Номер", 20), col("dt_card", "Дата", 10, date), col("name", "Владелец", 40),
                    col("Koment", "Комментарий", 80), hidden("ID")};
    card.caption = QStringLiteral("Справочник: Дисконтные карты");
    // A card has no name of its own; "name" in this list is the owner, so the number is what a
    // choice hands over.
    card.displayField = QStringLiteral("NumCard");
    card.formKind = form::EditDiskont;
    card.discountCard = true;
    // The fields are column names of the statement's result, which is why the owner is searched as
    // "name". The shared list below changes the second entry by position, so the order matters.
    card.search = {{QStringLiteral("Номер карты"), QStringLiteral("NumCard")},
                   {QStringLiteral("Владелец"), QStringLiteral("name")},
                   {QStringLiteral("Комментарий"), QStringLiteral("Koment")}};
    k[card.kind] = card;

    // Starts as a copy of the finished card entry and so inherits the table, display field, edit
    // form, card deletion and search fields. Only what differs is set again below; a change to the
    // card block above reaches this kind too.
    SprKindConfig shared = card;
    shared.kind = spr::ShareDiskont;
    // The owner's name is stored in the card row here, so there is no join to tKontra. The sort
    // expression comes from the cards' dialect, because this statement runs on the shared
    // connection.
    shared.sql = QStringLiteral("SELECT tDiskont.ID, tDiskont.NumCard, tDiskont.dt_card, tDiskont.KontraName, "
                                "tDiskont.Koment FROM tDiskont ORDER BY ") +
                 cards.ci(QStringLiteral("tDiskont.KontraName"));
    shared.columns = {col("NumCard", "Номер", 20), col("dt_card", "Дата", 10, date), col("KontraName", "Владелец", 40),
                      col("Koment", "Комментарий", 80), hidden("ID")};
    shared.caption = QStringLiteral("Справочник: Дисконтные карты (Внешняя БД)");
    shared.formBaseKind = form::diskontBase::Shared;
    shared.sharedDb = true;
    // Entry 1 is the owner search; this list's result has no "name" column, so it must point to
    // KontraName.
    shared.search[1].field = QStringLiteral("KontraName");
    k[shared.kind] = shared;

    SprKindConfig bank;
    bank.kind = spr::Bank;
    bank.table = QStringLiteral("tBank");
    bank.sql = QStringLiteral("SELECT * FROM tBank");
    // The two bank detail fields are loaded with the row but not shown as columns.
    bank.columns = {col("name", "Наименование", 60), col("adres", "Местонахождение", 80), hidden("bik"),
                    hidden("kor_scet"), hidden("ID")};
    bank.caption = QStringLiteral("Справочник: Банки");
    bank.formKind = form::EditBank;
    k[bank.kind] = bank;

    SprKindConfig kassa;
    kassa.kind = spr::Kassa;
    kassa.table = QStringLiteral("tKassa");
    kassa.sql = QStringLiteral("SELECT * FROM tKassa");
    kassa.columns = {col("numkassa", "Номер", 10), col("name", "Наименование", 60), col("koment", "Комментарий", 80),
                     hidden("ID")};
    kassa.caption = QStringLiteral("Справочник: Кассы");
    kassa.formKind = form::EditKassa;
    k[kassa.kind] = kassa;

    SprKindConfig product;
    product.kind = spr::Product;
    product.table = QStringLiteral("tPRMDocSakTab");
    // Lists product rows of orders with the order's number and day joined into one text, "№ 15 от
    // ..." for number 15. The range is half-open: pDateMin is included, pDateMax is not. Both
    // parameters must be bound before the statement runs. The conditions on T2 also drop rows
    // whose order is not found, although the join is a left one.
    product.sql = QStringLiteral("SELECT T1.ID, tTovar.kod, T1.name_prod, T1.cena, ('№ ' || T2.numdoc || ' от ' || ") +
                  db::dayTextSql(QStringLiteral("T2.dt_doc"), db::DayText::Short) +
                  QStringLiteral(") AS doc_info, (SELECT name FROM tKontra WHERE ID=T2.id_ka) AS kontra, "
                                 "T1.str_dop_info FROM (tPRMDocSakTab T1 LEFT JOIN tPRMDocSakaz T2 ON "
                                 "T1.id_doc=T2.ID) LEFT JOIN tTovar ON tTovar.ID=T1.id_product_bas "
                                 "WHERE ((T2.dt_doc>=:pDateMin) AND (T2.dt_doc<:pDateMax) AND ") +
                  realOrderSql(QStringLiteral("T2")) + QStringLiteral(") ORDER BY T2.dt_doc, T1.ID");
    product.columns = {col("kod", "Код", 8),
                       col("name_prod", "Наименование", 38),
                       col("cena", "Цена", 9, QStringLiteral("#,##0.00")),
                       col("doc_info", "Документ", 19),
                       col("kontra", "Контрагент", 18),
                       col("str_dop_info", "Дополнительно", 80),
                       hidden("ID")};
    product.caption = QStringLiteral("Справочник: Продукция");
    product.displayField = QStringLiteral("name_prod");
    product.search = {{QStringLiteral("Наименование"), QStringLiteral("name_prod")},
                      {QStringLiteral("Дополнительно"), QStringLiteral("str_dop_info")}};
    // Tells the window to offer the start date, which the statement's range needs. With no form
    // kind set, the list is read-only.
    product.dateRange = true;
    k[product.kind] = product;

    SprKindConfig sezon;
    sezon.kind = spr::Sezon;
    sezon.table = QStringLiteral("tSezon");
    sezon.sql = QStringLiteral("SELECT * FROM tSezon");
    sezon.columns = {col("name", "Наименование", 60), col("koment", "Комментарий", 100), hidden("ID")};
    sezon.caption = QStringLiteral("Справочник: Сезон продажи");
    sezon.formKind = form::EditSezon;
    k[sezon.kind] = sezon;

    SprKindConfig mes;
    mes.kind = spr::MyMessage;
    mes.table = QStringLiteral("tMyMessage");
    // tUser is joined twice, once for the author and once for the user who closed the message. The
    // left joins keep messages that nobody has closed yet; their UsrClose is null.
    mes.sql = QStringLiteral("SELECT T1.ID, T1.date_create, T1.date_work, T1.mini_txt, T1.data_txt, T2.name AS "
                             "UsrCreate, T3.name AS UsrClose FROM (tMyMessage T1 LEFT JOIN tUser T2 ON "
                             "T1.user_create=T2.ID) LEFT JOIN tUser T3 ON T1.user_close=T3.ID ORDER BY T1.date_work");
    mes.columns = {col("date_create", "Создано", 16, QStringLiteral("dd.MM.yyyy hh:mm")),
                   col("date_work", "Дата", 10, date),
                   col("mini_txt", "Описание", 50),
                   col("data_txt", "Подробное описание", 60),
                   col("UsrCreate", "Автор", 15),
                   col("UsrClose", "Закрыл", 15),
                   hidden("ID")};
    mes.caption = QStringLiteral("Справочник: Сообщения");
    // The result has no "name" column, so the short text is handed over. No form kind is set,
    // which makes this list read-only.
    mes.displayField = QStringLiteral("mini_txt");
    k[mes.kind] = mes;
    return k;
}

// The returned reference stays valid when another pair of dialects is added later, because
// std::map does not move its elements and nothing is erased from the cache.
const std::map<int, SprKindConfig>& kindConfigs() {
    // Built once per pair of dialects the program has met (the program's
    // database and the shared discount database may lie on either engine).
    static std::map<std::pair<const db::Dialect*, const db::Dialect*>, std::map<int, SprKindConfig>> built;
    const db::Dialect& main = db::current().dialect();
    const db::Connection* cards = discountDb();
    // The key is the addresses of the dialect objects, not their contents. While the shared
    // database is closed, the main dialect stands in for it; once it opens with a different
    // dialect object, the key changes and a matching set is built.
    const std::pair key{&main, cards ? &cards->dialect() : &main};
    auto it = built.find(key);
    if (it == built.end())
        it = built.emplace(key, buildKinds(*key.first, *key.second)).first;
    return it->second;
}

} // namespace

// The pointer leads into the static cache, so callers may keep it but must not delete it.
const SprKindConfig* sprKindConfig(int kind) {
    auto it = kindConfigs().find(kind);
    return it == kindConfigs().end() ? nullptr : &it->second;
}

// Written by hand, separately from buildKinds: a new kind has to be added in both places, here at
// its position in the menu.
std::vector<int> sprKinds() {
    return {spr::Sklad, spr::OKEI,    spr::Proect, spr::User,      spr::Diskont,     spr::Bank,
            spr::Kassa, spr::Product, spr::Sezon,  spr::MyMessage, spr::ShareDiskont};
}

// The time of day is ignored: a document of 15 March lists products from 8 March through the whole
// of 15 March, eight days in all.
DateRange productDateRange(const QDateTime& docDate) {
    const QDate d = docDate.date();
    return {db::dayStart(d.addDays(-7)), db::periodEnd(d)};
}

// A date with time is tried first, so that its time is kept; a plain date becomes the start of
// that day.
QDateTime dateFromHint(const QString& hint) {
    const QDateTime dt = parseDateTime(hint.trimmed());
    if (dt.isValid())
        return dt;
    const QDate d = parseDate(hint.trimmed());
    return d.isValid() ? db::dayStart(d) : QDateTime::currentDateTime();
}

db::Connection* discountDb() {
    return discountConnection();
}

// A null result concerns shared kinds only. A kind that is not listed gets the current connection,
// just like an ordinary one.
db::Connection* connectionOfKind(int kind) {
    const SprKindConfig* k = sprKindConfig(kind);
    if (k && k->sharedDb)
        return discountDb();
    return &db::current();
}

// Does nothing when the shared database is closed or the card no longer exists, so no log line
// appears without a card. A kind other than ShareDiskont is handled as a card of the main
// database.
void deleteDiscountCard(int kind, int id, const QString& reason, db::Connection& main) {
    const bool shared = kind == spr::ShareDiskont;
    db::Connection* cards = shared ? discountDb() : &main;
    if (!cards)
        return;
    // Both statements name the owner column "owner", so the log text below is put together the
    // same way for either database.
    const QString ownerSql = shared
                                 ? QStringLiteral("SELECT NumCard, KontraName AS owner FROM tDiskont WHERE ID=")
                                 : QStringLiteral("SELECT tDiskont.NumCard, tKontra.name AS owner FROM tDiskont "
                                                  "LEFT JOIN tKontra ON tDiskont.idKA=tKontra.ID WHERE tDiskont.ID=");
    db::Query q(ownerSql + QString::number(id), *cards);
    q.exec();
    if (!q.next())
        return;
    // The text is built before the delete, since the number and owner cannot be read afterwards.
    // "(Вн)" marks a card of the shared database.
    const QString text =
        (shared ? QStringLiteral("Удалена дисконтная карта (Вн) №") : QStringLiteral("Удалена дисконтная карта №")) +
        q.toString("NumCard") + QStringLiteral(" (") + q.toString("owner") + QLatin1Char(')');
    // Ends the read before the same row is deleted on this connection.
    q.finish();
    // The card and its log line go together; the shared database is another
    // file, so there the card goes first and the line only after it.
    db::Transaction tr(main);
    // For a main card `cards` is `main`, so the delete belongs to the transaction. A shared card
    // is deleted on its own connection, outside it.
    db::exec(QStringLiteral("DELETE FROM tDiskont WHERE ID=") + QString::number(id), {}, *cards);
    // The log line is written to the main database for both kinds of card; the kind goes into the
    // action code.
    LogAction(action::elementDeleted(kind), id, text, reason, main);
    tr.commit();
}

} // namespace lv::refbooks
