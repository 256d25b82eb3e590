#include "shell/Login.h"

#include "core/app/Access.h"
#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/services/Sessions.h"
#include "core/util/Messages.h"
#include "core/util/Password.h"

#include <QFileInfo>

namespace lv::shell {

namespace {
constexpr int kMaxNameLength = 250;
} // namespace

QString wrongLoginText() {
    return QStringLiteral("Пароль или логин введены не верно. \rПроверьте раскладку клавиатуры и Caps Lock.");
}

QString databaseFilePath() {
    return PathBase + DBFName;
}

bool askDatabaseFile() {
    const QString file =
        messages().openFileName(QStringLiteral("Выбор базы данных..."), PathBase, QStringLiteral("База данных (*.db)"));
    if (file.isEmpty())
        return false;
    const QFileInfo fi(file);
    PathBase = fi.absolutePath() + QLatin1Char('/');
    DBFName = fi.fileName();
    return true;
}

std::optional<TUser> matchingUser(const QString& login, const QString& password, db::Connection& c) {
    // Names compare without regard to case, as they always did; the password
    // is checked against each matching user's stored hash.
    db::Query q(QStringLiteral("SELECT ID, passw, uroven, koment FROM tUser WHERE ") + db::ci(QStringLiteral("name")) +
                    QStringLiteral("=:pLogin ORDER BY ID"),
                c);
    q.exec({{":pLogin", login}});
    bool named = false;
    while (q.next()) {
        named = true;
        if (!verifyPassword(q.toString(QStringLiteral("passw")), password))
            continue;
        TUser u;
        u.ID = q.toInt(QStringLiteral("ID"));
        u.Login = login.left(kMaxNameLength);
        u.Level = knownLevel(q.toInt(QStringLiteral("uroven")));
        u.FullName = q.toString(QStringLiteral("koment")).left(kMaxNameLength);
        return u;
    }
    // A name nobody has costs a check too: the time of the refusal must not
    // tell which names exist.
    if (!named)
        verifyPassword(QString(), password);
    return std::nullopt;
}

bool CheckPass(const QString& login, const QString& password, bool exclusive) {
    if (!QFileInfo(databaseFilePath()).isFile() && !askDatabaseFile())
        return false;

    db::closeShared();
    db::Connection* conn = nullptr;
    try {
        conn = &db::openShared(databaseFilePath(), exclusive ? db::OpenMode::Exclusive : db::OpenMode::Shared);
    } catch (const db::DbError& e) {
        // Another program holding the database gets the familiar text, a
        // database newer than the program says so; any other failure says
        // what the database said.
        switch (e.kind()) {
        case db::DbError::Kind::Locked:
            ShowMessage(db::lockedText());
            break;
        case db::DbError::Kind::Newer:
            ShowMessage(e.text());
            break;
        default:
            ShowMessage(QStringLiteral("Ошибка при доступе к базе данных!\r") + e.text());
            break;
        }
        return false;
    }

    const std::optional<TUser> user = matchingUser(login, password, *conn);
    if (user)
        gUser = *user;

    purgeWorkSessions(exclusive, *conn);

    if (!user)
        messages().messageDlg(wrongLoginText(), MsgType::Information, MsgButtons::OkCancel);
    return user.has_value();
}

} // namespace lv::shell
