/*
 * Reads and writes the records of three small reference tables through one structure of three
 * texts and a level, whose meaning depends on the kind. Loading fills the structure from one row;
 * saving validates it, then inserts or updates through a common helper. A refused save comes back
 * as an outcome instead of an exception, and a separate function turns that outcome into the text
 * to show. Database errors are not caught here and reach the caller.
 */
#include "refbooks/EditSprLogic.h"

#include "core/app/Access.h"
#include "core/db/Query.h"
#include "core/db/RowWriter.h"
#include "core/services/Numbering.h"
#include "core/util/Format.h"
#include "core/util/Password.h"
#include "platform/FormParts.h"
#include "shell/Dispatch.h"

namespace lv::refbooks {

using namespace shell;

// An unknown kind gives the same nullopt as a missing record, so callers cannot tell the two
// apart.
std::optional<EditSprValues> loadEditSpr(int kind, int id, db::Connection& c) {
    const QString sid = QString::number(id);
    EditSprValues v;
    if (kind == spr::OKEI) {
        db::Query q(QStringLiteral("SELECT kod, name, fulname FROM tOKEI WHERE ID=") + sid, c);
        q.exec();
        if (!q.next())
            return std::nullopt;
        v = {q.toString("kod"), q.toString("name"), q.toString("fulname")};
    } else if (kind == spr::Proect) {
        db::Query q(QStringLiteral("SELECT name, koment FROM tProect WHERE ID=") + sid, c);
        q.exec();
        if (!q.next())
            return std::nullopt;
        v = {q.toString("name"), q.toString("koment"), {}};
    } else if (kind == spr::User) {
        db::Query q(QStringLiteral("SELECT name, koment, uroven FROM tUser WHERE ID=") + sid, c);
        q.exec();
        if (!q.next())
            return std::nullopt;
        v = {q.toString("name"), {}, q.toString("koment"), q.toInt("uroven")};
    } else {
        return std::nullopt;
    }
    return v;
}

namespace {

// Any negative ID means insert, and the new row's ID is returned; otherwise the given ID comes
// back unchanged. An ID of 0 would be treated as an update.
int saveRecord(const QString& table, int id, const db::ColumnValues& values, db::Connection& c) {
    if (id < 0)
        return static_cast<int>(db::insertRow(table, values, c));
    db::updateRow(table, id, values, c);
    return id;
}

// The name is trimmed before the comparison, just as saveEditSpr trims it before storing, so a
// trailing space does not make a second login. The record's own ID is left out, which lets a user
// be saved again under an unchanged name.
bool loginTaken(const QString& name, int id, db::Connection& c) {
    return db::scalar(QStringLiteral("SELECT COUNT(*) FROM tUser WHERE ") + db::ci(QStringLiteral("name"), c) +
                          QStringLiteral("=") + db::ci(QStringLiteral(":pName"), c) + QStringLiteral(" AND ID<>") +
                          QString::number(id),
                      {{":pName", name.trimmed()}}, c)
               .toInt() > 0;
}

} // namespace

EditSprSave saveEditSpr(int kind, int id, const EditSprValues& v, db::Connection& c) {
    const bool isNew = id < 0;
    auto blank = [](const QString& s) { return s.trimmed().isEmpty(); };
    if (kind == spr::OKEI) {
        // A new unit may lack its code, because one is assigned below; an existing one may not.
        if (blank(v.f2) || (!isNew && blank(v.f1)))
            return {EditSprSave::MissingFields, id};
        bool ok = false;
        // The code 796 is stored as 796. Text that does not parse is refused for an existing unit,
        // while a new one silently gets the number from GetNewKod.
        int kod = parseInt(v.f1.trimmed(), &ok);
        if (!ok) {
            if (!isNew)
                return {EditSprSave::BadCode, id};
            kod = GetNewKod(spr::OKEI, c);
        }
        return {EditSprSave::Saved,
                saveRecord(QStringLiteral("tOKEI"), id, {{"name", v.f2}, {"fulname", v.f3}, {"kod", kod}}, c)};
    }
    if (kind == spr::Proect) {
        if (blank(v.f1))
            return {EditSprSave::MissingFields, id};
        return {EditSprSave::Saved, saveRecord(QStringLiteral("tProect"), id, {{"name", v.f1}, {"koment", v.f2}}, c)};
    }
    if (kind == spr::User) {
        // Users, their levels and passwords are the administrator's, however
        // the editor was reached.
        if (!mayDo(Guarded::Users))
            return {EditSprSave::Restricted, id};
        // The password is tested with isEmpty and not trimmed, so one made of spaces counts as
        // given.
        if (blank(v.f1) || (isNew && v.f2.isEmpty()))
            return {EditSprSave::MissingFields, id};
        // The login window finds a user by name: two users of one name could
        // not both log in.
        if (loginTaken(v.f1, id, c))
            return {EditSprSave::DuplicateLogin, id};
        // A level that knownLevel would change to another value is refused instead of being
        // quietly replaced.
        if (knownLevel(v.level) != v.level)
            return {EditSprSave::BadLevel, id};
        db::ColumnValues values{{"name", v.f1.trimmed()}, {"koment", v.f3}, {"uroven", v.level}};
        // The password column joins the update only when something was typed; leaving it out is
        // what keeps the stored hash.
        if (!v.f2.isEmpty())
            values.push_back({QStringLiteral("passw"), hashPassword(v.f2)});
        return {EditSprSave::Saved, saveRecord(QStringLiteral("tUser"), id, values, c)};
    }
    // A kind without a branch writes nothing and is reported as missing fields.
    return {EditSprSave::MissingFields, id};
}

// There is no default label, so a compiler that checks enum switches can point out an outcome
// added later without a text.
QString editSprMessage(EditSprSave::Outcome o) {
    switch (o) {
    case EditSprSave::MissingFields:
        return QStringLiteral("Не заполнены обязательные поля!");
    case EditSprSave::BadCode:
        return ui::invalidCodeMessage();
    case EditSprSave::DuplicateLogin:
        return QStringLiteral("Пользователь с таким именем уже существует!");
    case EditSprSave::BadLevel:
        return QStringLiteral("Неизвестный уровень доступа!");
    case EditSprSave::Restricted:
        return restrictedText();
    case EditSprSave::Saved:
        return {};
    }
    return {};
}

} // namespace lv::refbooks
