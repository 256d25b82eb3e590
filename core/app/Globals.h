#pragma once

#include <QMutex>
#include <QString>

#include <atomic>

namespace lv {

// The current user: set to the built-in administrator before login, filled
// by the login window, read everywhere.
struct TUser {
    int ID = 1;
    QString Login = QStringLiteral("Admin");
    int Level = 0; // 0 administrator, 1 experienced user, 2 user, 3 cashier
    QString FullName = QStringLiteral("Администратор");
};

extern TUser gUser;
extern QString PathApl; // the program folder, ending in '/'
extern bool gMonopol;   // the database is open exclusively
extern bool gLoginOK;   // a login was completed
extern bool gIsKassa;   // the running program is the cash desk

// Shared by worker threads and the windows that wait for them.
extern std::atomic<bool> gCancelWork;
extern std::atomic<int> gWorkErrors;
extern std::atomic<bool> gGroupPosting;

// The last error text of the posting engine, period closing and workers.
QString lastError();
void setLastError(const QString& text);

// Puts every program-wide value back to its start value (tests), those of the
// libraries above core and their hooks included.
void resetGlobals();

// How a library above core puts its program-wide values and hooks back: the
// file that defines them registers its reset routine once, at start
// (`const bool registered = registerGlobalsReset(&resetMine);`). Returns true.
bool registerGlobalsReset(void (*reset)());

} // namespace lv
