#include "refbooks/EditSprLogic.h"

#include "core/db/Query.h"
#include "core/services/Numbering.h"
#include "core/util/Format.h"
#include "core/util/Password.h"
#include "refbooks/FormParts.h"
#include "shell/Dispatch.h"

namespace lv::refbooks {

using namespace shell;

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

int saveRecord(const QString& table, int id, const QStringList& cols, const db::ParamList& params, db::Connection& c) {
    if (id < 0) {
        QStringList values;
        for (const auto& [name, value] : params)
            values << name;
        return static_cast<int>(db::insertReturningId(
            QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) +
                QStringLiteral(") VALUES (") + values.join(QStringLiteral(", ")) + QLatin1Char(')'),
            params, c));
    }
    QStringList sets;
    for (int i = 0; i < cols.size(); ++i)
        sets << cols[i] + QLatin1Char('=') + params[i].first;
    db::Query q(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) +
                    QStringLiteral(" WHERE ID=") + QString::number(id),
                c);
    q.bind(params).exec();
    return id;
}

bool loginTaken(const QString& name, int id, db::Connection& c) {
    return db::scalar(QStringLiteral("SELECT COUNT(*) FROM tUser WHERE ") + db::ci(QStringLiteral("name")) +
                          QStringLiteral("=:pName AND ID<>") + QString::number(id),
                      {{":pName", name.trimmed()}}, c)
               .toInt() > 0;
}

} // namespace

EditSprSave saveEditSpr(int kind, int id, const EditSprValues& v, db::Connection& c) {
    const bool isNew = id < 0;
    auto blank = [](const QString& s) { return s.trimmed().isEmpty(); };
    if (kind == spr::OKEI) {
        if (blank(v.f2) || (!isNew && blank(v.f1)))
            return {EditSprSave::MissingFields, id};
        bool ok = false;
        int kod = parseInt(v.f1.trimmed(), &ok);
        if (!ok) {
            if (!isNew)
                return {EditSprSave::BadCode, id};
            kod = GetNewKod(spr::OKEI, c);
        }
        return {EditSprSave::Saved, saveRecord(QStringLiteral("tOKEI"), id, {"name", "fulname", "kod"},
                                               {{":pName", v.f2}, {":pFulName", v.f3}, {":pKOD", kod}}, c)};
    }
    if (kind == spr::Proect) {
        if (blank(v.f1))
            return {EditSprSave::MissingFields, id};
        return {EditSprSave::Saved, saveRecord(QStringLiteral("tProect"), id, {"name", "koment"},
                                               {{":pName", v.f1}, {":pKoment", v.f2}}, c)};
    }
    if (kind == spr::User) {
        if (blank(v.f1) || (isNew && v.f2.isEmpty()))
            return {EditSprSave::MissingFields, id};
        // The login window finds a user by name: two users of one name could
        // not both log in.
        if (loginTaken(v.f1, id, c))
            return {EditSprSave::DuplicateLogin, id};
        QStringList cols{"name", "koment", "uroven"};
        db::ParamList params{{":pName", v.f1.trimmed()}, {":pKoment", v.f3}, {":pUrov", v.level}};
        if (!v.f2.isEmpty()) {
            cols << QStringLiteral("passw");
            params.push_back({QStringLiteral(":pPasw"), hashPassword(v.f2)});
        }
        return {EditSprSave::Saved, saveRecord(QStringLiteral("tUser"), id, cols, params, c)};
    }
    return {EditSprSave::MissingFields, id};
}

QString editSprMessage(EditSprSave::Outcome o) {
    switch (o) {
    case EditSprSave::MissingFields:
        return QStringLiteral("Не заполнены обязательные поля!");
    case EditSprSave::BadCode:
        return invalidCodeMessage();
    case EditSprSave::DuplicateLogin:
        return QStringLiteral("Пользователь с таким именем уже существует!");
    case EditSprSave::Saved:
        return {};
    }
    return {};
}

} // namespace lv::refbooks
