#pragma once

#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/pg/PgConnection.h"
#include "tests/fixtures/TestDb.h"

#include <QRegularExpression>
#include <QString>

#include <functional>
#include <memory>

namespace lv::test {

// The program's server connection cut at the `nth` request it sends after the
// commit of its next transaction that writes a sale's header: its server
// process is ended from a second connection, and the end waited for.
// `unreachable`: the database then takes no new connection until the object
// goes away.
class CutAfterCommit {
public:
    CutAfterCommit(int nth, bool unreachable, const db::Location& where)
        : m_nth(nth), m_unreachable(unreachable), m_database(where.name), m_other(db::openSeparate(where)),
          m_backend(db::scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt()) {
        db::serverOf(db::current())->setRequestLog([this](const QString& sql) { sent(sql); });
    }
    ~CutAfterCommit() {
        if (db::PgConnection* server = db::serverOf(db::current()))
            server->setRequestLog({});
        if (m_fired && m_unreachable)
            allowConnections(true);
    }
    bool fired() const { return m_fired; }

private:
    void sent(const QString& sql) {
        if (m_after < 0) {
            static const QRegularExpression header(
                QStringLiteral("^(\\(queued\\) )?(INSERT INTO|UPDATE) tDocRaschod "));
            if (sql.startsWith(QLatin1String("BEGIN")))
                m_header = false;
            else if (sql.contains(header))
                m_header = true;
            else if (sql == QLatin1String("COMMIT") && m_header)
                m_after = 0;
            return;
        }
        if (m_fired || ++m_after != m_nth)
            return;
        m_fired = true;
        if (m_unreachable)
            allowConnections(false);
        db::exec(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(m_backend), {}, *m_other);
    }
    void allowConnections(bool allow) {
        serverAdminExec(QStringLiteral("ALTER DATABASE \"%1\" ALLOW_CONNECTIONS %2")
                            .arg(m_database, allow ? QStringLiteral("true") : QStringLiteral("false")));
    }

    const int m_nth;
    const bool m_unreachable;
    const QString m_database;
    std::unique_ptr<db::Connection> m_other;
    const int m_backend;
    bool m_header = false; // the transaction under way wrote a sale's header
    int m_after = -1;      // requests since its commit; -1 before it
    bool m_fired = false;
};

// Runs a handler as the application runs it: a database failure it lets out
// would be shown raw by the application's last resort. Its text, "" if none.
inline QString escapedFrom(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const db::DbError& e) {
        db::current().rollbackAll();
        return e.text();
    }
    return {};
}

// A word of the engine's English in a text shown.
inline bool engineWords(const QString& text) {
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]{4,}"));
    return text.contains(latin);
}

} // namespace lv::test
