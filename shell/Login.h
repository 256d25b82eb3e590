#pragma once

#include "core/db/Database.h"

#include <QString>

namespace lv::shell {

// The login check of both programs, without the window around it.

// "Пароль или логин введены не верно. ..." as the login window shows it.
QString wrongLoginText();

// PathBase + DBFName.
QString databaseFilePath();

// Asks for the database file ("Выбор базы данных...", files "*.db").
// A chosen file becomes PathBase and DBFName; false when cancelled.
bool askDatabaseFile();

// Opens the shared connection (exclusively when `exclusive`), checks the
// login name and password against tUser and fills gUser on success. Stale
// sessions are purged whether or not the login matched: all of them in
// exclusive mode, else those started seven hours or more before the
// database's clock. Tells the user what went wrong; false when the database
// could not be opened or the name and password do not match. A missing
// database file is asked for first; cancelling that returns false silently.
bool CheckPass(const QString& login, const QString& password, bool exclusive);

} // namespace lv::shell
