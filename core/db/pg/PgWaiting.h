// Waiting for a server's answer without freezing the program: the socket
// waited on in slices, and the wait shown to the user once it lasts.
#pragma once

#include "core/db/Location.h"
#include "core/db/Ports.h"

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cerrno>

#include <poll.h>

namespace lv::db {

// Waits for the socket to be ready for `events`, at most `ms`; false on a
// socket that failed.
inline bool pollSocket(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, ms);
    return n >= 0 || errno == EINTR;
}

// Shows the wait once it has lasted long enough. Waits nest (a connection
// made again while a commit's answer is awaited): the outermost one is shown,
// with its text, from its start.
class Waiting {
public:
    Waiting(const Location& where, bool cancellable, QString text)
        : m_where(where), m_cancellable(cancellable), m_text(std::move(text)) {
        m_clock.start();
        if (!t_outer)
            t_outer = this;
    }
    ~Waiting() {
        if (t_outer != this)
            return;
        t_outer = nullptr;
        if (DatabaseWaitNotice* notice = m_shown ? databaseWaitNotice() : nullptr)
            notice->finished();
    }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;

    // The time to wait at most before calling tick() again.
    int sliceMs() const {
        const Waiting& w = *t_outer;
        if (w.m_shown)
            return 100;
        return int(std::clamp<qint64>(databaseWaitShownAfterMs() - w.m_clock.elapsed(), 1, 100));
    }
    // True when the user asked to stop what waits.
    bool tick() {
        Waiting& w = *t_outer;
        DatabaseWaitNotice* notice = databaseWaitNotice();
        if (!notice || w.m_clock.elapsed() < databaseWaitShownAfterMs())
            return false;
        w.m_shown = true;
        return notice->waiting(w.m_text.arg(m_where.display()), int(w.m_clock.elapsed()), m_cancellable);
    }
    qint64 elapsed() const { return m_clock.elapsed(); }

private:
    static inline thread_local Waiting* t_outer = nullptr;
    const Location& m_where;
    bool m_cancellable;
    QString m_text;
    bool m_shown = false;
    QElapsedTimer m_clock;
};

} // namespace lv::db
