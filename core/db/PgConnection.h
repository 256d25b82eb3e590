#pragma once

// The server side of a connection: waiting for the server's answers, the
// wait a user is shown, and what a broken connection does.
#include "core/db/Database.h"

#include <QString>

namespace lv::db {

// How long a request waits for the server's answer before the program shows
// that it waits (2 s; tests shorten it).
int serverWaitShownAfterMs();
void setServerWaitShownAfterMs(int ms);
// How long a commit whose answer a broken connection lost waits for the
// server to say whether it was stored before its user hears it is in doubt
// (20 s; tests shorten it).
int serverDoubtWaitMs();
void setServerDoubtWaitMs(int ms);

// What a program shows while its main thread waits for a server that does not
// answer at once: a till must not look frozen. Installed by the programs
// (platform's window); without one nothing is shown.
class ServerWaitNotice {
public:
    virtual ~ServerWaitNotice() = default;
    // Called about ten times a second on the main thread while a request has
    // waited serverWaitShownAfterMs() or more. `text` says what waits for
    // whom; `cancellable`: the request may be stopped (a statement typed by
    // the user). Returns true when the user asked to stop it.
    virtual bool waiting(const QString& text, int waitedMs, bool cancellable) = 0;
    // The wait is over (answered, failed or stopped).
    virtual void finished() = 0;
};
void setServerWaitNotice(ServerWaitNotice* notice);
// The installed one (null when none); also what a long statement typed by the
// user on the file is shown with.
ServerWaitNotice* serverWaitNotice();

// What the program is told when a commit whose answer a broken connection lost
// turns out, once the server answers again, to have been stored or not. The
// default tells the user through the message service.
using DoubtResolvedHandler = std::function<void(const Location& where, bool committed)>;
void setDoubtResolvedHandler(DoubtResolvedHandler handler);

// Runs a statement without parameters and rows on the connection (several
// statements may stand in it), waiting as every request waits; throws DbError.
void pgExec(Connection& c, const QByteArray& sql);

// The number of connections to the connection's database on its server that
// are not this program's own.
int liveServerConnections(Connection& c);

// For tests: the next commit's answer is lost after the server has committed
// (the connection breaks at that moment), as when the network fails there.
void loseNextCommitAnswerForTest();

} // namespace lv::db
