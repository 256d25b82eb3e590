/*
 * Checks a login name and password against the user table. The users with a matching name are
 * tried in ID order, and the first whose stored hash fits is returned.
 */
#include "core/app/UserCheck.h"

#include "core/app/Access.h"
#include "core/db/Query.h"
#include "core/util/Password.h"

namespace lv {

namespace {
constexpr int kMaxNameLength = 250;
}

std::optional<TUser> checkUserPassword(const QString& login, const QString& password, db::Connection& c) {
    db::Query q(QStringLiteral("SELECT ID, passw, uroven, koment FROM tUser WHERE ") +
                    db::ci(QStringLiteral("name"), c) + QStringLiteral("=") + db::ci(QStringLiteral(":pLogin"), c) +
                    QStringLiteral(" ORDER BY ID"),
                c);
    q.exec({{":pLogin", login}});
    bool named = false;
    while (q.next()) {
        named = true;
        // Several names may differ only in case, so a failed check goes on to the next row.
        if (!verifyPassword(q.toString(QStringLiteral("passw")), password))
            continue;
        TUser u;
        u.ID = q.toInt(QStringLiteral("ID"));
        // Keeps the name as it was typed, not the stored spelling.
        u.Login = login.left(kMaxNameLength);
        u.Level = knownLevel(q.toInt(QStringLiteral("uroven")));
        u.FullName = q.toString(QStringLiteral("koment")).left(kMaxNameLength);
        return u;
    }
    if (!named)
        verifyPassword(QString(), password);
    return std::nullopt;
}

} // namespace lv
