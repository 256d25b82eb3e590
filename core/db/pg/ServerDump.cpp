#include "core/db/pg/ServerDump.h"

#include "core/db/Query.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>

namespace lv {

namespace {

// The major version of a version number: 15 of 150012, 9.6 of 90624.
int majorOf(int versionNum) {
    return versionNum >= 100000 ? versionNum / 10000 * 10000 : versionNum / 100 * 100;
}

QString versionText(int versionNum) {
    return versionNum >= 100000 ? QString::number(versionNum / 10000)
                                : QStringLiteral("%1.%2").arg(versionNum / 10000).arg(versionNum / 100 % 100);
}

} // namespace

QStringList installedPgDumps() {
    QStringList out;
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
    for (const QString& v : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString p = root.filePath(v + QStringLiteral("/bin/pg_dump"));
        if (QFileInfo(p).isExecutable())
            out << p;
    }
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("pg_dump"));
    if (!onPath.isEmpty() && !out.contains(QFileInfo(onPath).canonicalFilePath()))
        out << onPath;
    return out;
}

int pgToolVersion(const QString& program) {
    QProcess p;
    p.start(program, {QStringLiteral("--version")});
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        return 0;
    }
    // "pg_dump (PostgreSQL) 15.12 (Debian 15.12-0+deb12u2)", "pg_dump (PostgreSQL) 9.6.24"
    static const QRegularExpression re(QStringLiteral("\\(PostgreSQL\\)\\s+(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const QRegularExpressionMatch m = re.match(QString::fromUtf8(p.readAllStandardOutput()));
    if (!m.hasMatch())
        return 0;
    const int a = m.captured(1).toInt();
    const int b = m.captured(2).toInt();
    const int c = m.captured(3).toInt();
    return a >= 10 ? a * 10000 + b : a * 10000 + b * 100 + c;
}

QString choosePgDump(int serverVersionNum, const QStringList& candidates, QString* why) {
    QString best;
    int bestVersion = 0;
    QStringList older;
    for (const QString& program : candidates) {
        const int v = pgToolVersion(program);
        if (v == 0)
            continue;
        if (majorOf(v) < majorOf(serverVersionNum)) {
            older << QStringLiteral("%1 (%2)").arg(QDir::toNativeSeparators(program), versionText(v));
            continue;
        }
        if (v > bestVersion) {
            best = program;
            bestVersion = v;
        }
    }
    if (best.isEmpty() && why) {
        *why = QStringLiteral("Не найдена программа pg_dump версии %1 или новее (версия сервера базы данных: %1).\r"
                              "Установите ее: пакет postgresql-client-%1.")
                   .arg(versionText(serverVersionNum));
        if (!older.isEmpty())
            *why += QStringLiteral("\rНайдены только более старые: %1.").arg(older.join(QStringLiteral(", ")));
    }
    return best;
}

QString DumpServerDatabase(db::Connection& c, const QString& target, const QStringList& candidates) {
    if (!c.isServer())
        return QStringLiteral("База данных не на сервере.");
    int serverVersion = 0;
    try {
        serverVersion = db::scalar(QStringLiteral("SHOW server_version_num"), {}, c).toInt();
    } catch (const db::DbError& e) {
        return e.text();
    }
    QString why;
    const QString program = choosePgDump(serverVersion, candidates, &why);
    if (program.isEmpty())
        return why;

    // The archive is written beside its place and takes the name once whole:
    // a failed dump never leaves a broken archive under a backup's name, nor
    // takes the name from a good one of the same minute.
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    // The database named as libpq reads a connection string, each value
    // quoted: a name that looked like one of its options stays a name.
    // The programs keep no large objects: one another role left behind
    // (unreadable by the programs' role) must not stop the backup.
    const QStringList args{QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                           QStringLiteral("--no-blobs"), QStringLiteral("--file=") + part,
                           QStringLiteral("--dbname=") + c.location().conninfo()};

    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, args);
    const bool finished = p.waitForStarted() && p.waitForFinished(-1);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    if (!finished || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !QFileInfo(part).isFile()) {
        QFile::remove(part);
        if (!finished)
            return QStringLiteral("Программа %1 не запустилась: %2")
                .arg(QDir::toNativeSeparators(program), p.errorString());
        return err.isEmpty() ? QStringLiteral("Программа %1 завершилась с ошибкой (код %2).")
                                   .arg(QDir::toNativeSeparators(program))
                                   .arg(p.exitCode())
                             : err;
    }
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(part);
        return QStringLiteral("Не удалось записать архив:\r%1").arg(QDir::toNativeSeparators(target));
    }
    return QStringLiteral("ok");
}

} // namespace lv
