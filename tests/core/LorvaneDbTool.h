#pragma once

// The server tool LorvaneDb run as a user runs it, for the tests of its
// commands.
#include "core/db/Location.h"
#include "tests/fixtures/TestDb.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace lv::test {

struct ToolRun {
    int code = -1;
    QString out, err;
};

inline ToolRun runTool(const QStringList& args) {
    QProcess tool;
    tool.start(QStringLiteral(LV_LORVANEDB), args);
    ToolRun r;
    if (!tool.waitForFinished(120000))
        return r;
    r.code = tool.exitCode();
    r.out = QString::fromLocal8Bit(tool.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(tool.readAllStandardError());
    return r;
}

inline QStringList serverOptions(const db::Location& where) {
    // The test server listens on libpq's default port in its own folder.
    return {"--host", where.host, "--port", QString::number(where.port > 0 ? where.port : 5432), "--db", where.name};
}

inline void makeRole(const QString& role) {
    serverAdminExec(QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%1') "
                                   "THEN CREATE ROLE %1 LOGIN; END IF; END $$")
                        .arg(role));
}

// The options that work on `asOwner`'s database as its owner for the
// programs' role lv_tool_programs; the role and its editor's two are made
// when the server has none.
inline QStringList toolOptions(const db::Location& asOwner) {
    makeRole(QStringLiteral("lv_tool_programs"));
    makeRole(QStringLiteral("lv_tool_programs_query"));
    makeRole(QStringLiteral("lv_tool_programs_query_write"));
    return serverOptions(asOwner) + QStringList{"--owner", asOwner.user, "--user", "lv_tool_programs"};
}

} // namespace lv::test
