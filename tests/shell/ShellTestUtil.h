/*
 * Seeds and inspects the shared database for tests through the db helpers, so a connection must be
 * open before a call; the ID that addUser returns is what setUserDefault takes as its user.
 */
#pragma once

#include "core/db/Query.h"
#include "core/util/Password.h"

#include <QString>

namespace lv::test {

// A tUser row with a hashed password; returns its ID.
inline int addUser(const QString& name, const QString& password, int level, const QString& fullName = {}) {
    // The full name goes into koment, and the password is stored hashed.
    return static_cast<int>(db::insertReturningId(
        QStringLiteral("INSERT INTO tUser (name, passw, uroven, koment) VALUES (:pName, :pPassw, :pLevel, :pKoment)"),
        {{":pName", name}, {":pPassw", hashPassword(password)}, {":pLevel", level}, {":pKoment", fullName}}));
}

// Deleting first makes a repeated call replace the value: setting 5, then 7, for the same user and
// code leaves one row with 7.
inline void setUserDefault(int userId, int code, int value) {
    db::exec(QStringLiteral("DELETE FROM tDefOptions WHERE Id_user=%1 AND Kod_Element=%2").arg(userId).arg(code));
    db::exec(QStringLiteral("INSERT INTO tDefOptions (Id_user, Kod_Element, Id_def_Element) VALUES (%1, %2, %3)")
                 .arg(userId)
                 .arg(code)
                 .arg(value));
}

inline int rowCount(const QString& table, const QString& where = {}) {
    // Both arguments become SQL text as they stand, so the condition comes without the word WHERE;
    // an empty one counts the whole table.
    return db::scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table +
                      (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))
        .toInt();
}

} // namespace lv::test
