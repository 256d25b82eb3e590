#include "shell/Login.h"

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/app/UserCheck.h"
#include "core/db/Query.h"
#include "core/services/Sessions.h"
#include "core/upgrade/Upgrade.h"
#include "core/util/Messages.h"

#include <QFileInfo>

namespace lv::shell {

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

bool CheckPass(const QString& login, const QString& password, bool exclusive) {
    // A server database is named by the settings; only a missing file is
    // asked for.
    if (databaseLocation().missing() && !askDatabaseFile())
        return false;

    db::closeShared();
    db::Connection* conn = nullptr;
    try {
        conn = &db::openShared(databaseLocation(), exclusive ? db::OpenMode::Exclusive : db::OpenMode::Shared);
    } catch (const db::DbError& e) {
        // Another program holding the database (or having it open, for an
        // exclusive login), a database newer than the program, a refused
        // login say so; any other failure says what the database said.
        switch (e.kind()) {
        case db::DbError::Kind::Locked:
        case db::DbError::Kind::Newer:
        case db::DbError::Kind::Refused:
            ShowMessage(e.text());
            break;
        default:
            ShowMessage(QStringLiteral("Ошибка при доступе к базе данных!\r") + e.text());
            break;
        }
        return false;
    }

    // The till never changes the structure: a database older than it waits
    // for the back office's exclusive start (on a server, the owner's upgrade)
    // before the till writes anything, its session included.
    if (gIsKassa) {
        const QString older = upgrade::olderStructureForTillText(*conn);
        if (!older.isEmpty()) {
            db::closeShared();
            ShowMessage(older);
            return false;
        }
    }

    // Names compare without regard to case, as they always did; the password
    // is checked against each matching user's stored hash.
    const std::optional<TUser> user = checkUserPassword(login, password, *conn);
    if (user)
        gUser = *user;
    const bool ok = user.has_value();

    // A database that takes no write (on a server, one whose structure is
    // older than the program's) says why, and nobody logs in.
    try {
        purgeWorkSessions(exclusive, *conn);
    } catch (const db::DbError& e) {
        db::closeShared();
        ShowMessage(e.text());
        return false;
    }

    if (!ok)
        messages().messageDlg(wrongLoginText(), MsgType::Information, MsgButtons::OkCancel);
    return ok;
}

} // namespace lv::shell
