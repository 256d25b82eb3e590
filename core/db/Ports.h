#pragma once

// What the database layer tells the program that runs it, through ports the
// program plugs its own windows into: a wait for the database that lasts (a
// server that does not answer at once, a long statement typed by the user on
// either engine), and the outcome of a commit whose answer a broken
// connection lost. Whatever the engine, the program installs the same ones.
#include "core/db/Location.h"

#include <QString>

#include <functional>

namespace lv::db {

// What a program shows while its main thread waits for the database: a till
// must not look frozen. Installed by the programs (platform's window);
// without one nothing is shown.
class DatabaseWaitNotice {
public:
    virtual ~DatabaseWaitNotice() = default;
    // Called about ten times a second on the main thread while a request has
    // waited databaseWaitShownAfterMs() or more. `text` says what waits for
    // whom; `cancellable`: the request may be stopped (a statement typed by
    // the user). Returns true when the user asked to stop it.
    virtual bool waiting(const QString& text, int waitedMs, bool cancellable) = 0;
    // The wait is over (answered, failed or stopped).
    virtual void finished() = 0;
};
void setDatabaseWaitNotice(DatabaseWaitNotice* notice);
// The installed one, on the main thread (null elsewhere and when none is).
DatabaseWaitNotice* databaseWaitNotice();

// How long a request waits for the database's answer before the program shows
// that it waits (2 s; tests shorten it).
int databaseWaitShownAfterMs();
void setDatabaseWaitShownAfterMs(int ms);

// What the program is told when a commit whose answer a broken connection lost
// turns out, once the server answers again, to have been stored or not.
// Without one the layer tells the user through the message service.
using DoubtResolvedHandler = std::function<void(const Location& where, bool committed)>;
void setDoubtResolvedHandler(DoubtResolvedHandler handler);
const DoubtResolvedHandler& doubtResolvedHandler();

} // namespace lv::db
