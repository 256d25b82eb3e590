/*
 * Builds and translates the description of one database, either a local file or a PostgreSQL
 * database. The engine field picks the branch in each translation: a file is reduced to its path,
 * while a server is spelled from host, port, name and user. Identity rests on the key, connecting
 * on the conninfo string, and handing a location to another program on the toText and fromText
 * pair, which must change together. The role functions at the end derive the login for the query
 * editor from the same fields.
 */
#include "core/db/Location.h"

#include <QDir>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

namespace lv::db {

namespace {

// A value of a libpq connection string: quoted, with ' and \ escaped.
QString conninfoValue(const QString& v) {
    // The quotes keep spaces and empty values intact: o'k becomes 'o\'k'.
    QString out = QStringLiteral("'");
    for (const QChar ch : v) {
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += ch;
    }
    return out + QLatin1Char('\'');
}

} // namespace

QString canonicalFilePath(const QString& path) {
    const QFileInfo fi(path);
    const QString c = fi.canonicalFilePath();
    return c.isEmpty() ? fi.absoluteFilePath() : c;
}

Location Location::file(const QString& path) {
    Location l;
    l.engine = Engine::SQLite;
    l.path = path;
    return l;
}

Location Location::server(const QString& host, int port, const QString& name, const QString& user) {
    Location l;
    l.engine = Engine::PostgreSQL;
    l.host = host;
    l.port = port;
    l.name = name;
    l.user = user;
    return l;
}

QString Location::key() const {
    if (!isServer())
        return canonicalFilePath(path);
    // The query roles are left out, so locations differing only in them compare equal, while a
    // different login user makes a different key.
    return QStringLiteral("postgresql://%1@%2:%3/%4").arg(user, host, QString::number(port), name);
}

QString Location::display() const {
    if (!isServer())
        return QDir::toNativeSeparators(path);
    QString where = host.isEmpty() ? QStringLiteral("localhost") : host;
    if (port > 0)
        where += QLatin1Char(':') + QString::number(port);
    return QStringLiteral("база %1 на сервере %2").arg(name, where);
}

QString Location::displayShort() const {
    return isServer() ? QStringLiteral("Сервер: %1").arg(name)
                      : QStringLiteral("База: %1").arg(QFileInfo(path).fileName());
}

Location Location::canonical() const {
    return isServer() ? *this : file(canonicalFilePath(path));
}

QString Location::conninfo() const {
    QStringList parts;
    // An empty host, a zero port or an empty user is omitted, so libpq applies its own default.
    if (!host.isEmpty())
        parts << QStringLiteral("host=") + conninfoValue(host);
    if (port > 0)
        parts << QStringLiteral("port=") + QString::number(port);
    parts << QStringLiteral("dbname=") + conninfoValue(name);
    if (!user.isEmpty())
        parts << QStringLiteral("user=") + conninfoValue(user);
    return parts.join(QLatin1Char(' '));
}

QString Location::toText() const {
    if (!isServer())
        return path;
    QStringList parts{QStringLiteral("postgresql"), host, QString::number(port), name, user};
    // An empty queryUser is still written when queryWriteUser follows, because fromText tells the
    // two apart by position: "postgresql|h|0|shop|u||w" has seven parts.
    if (!queryUser.isEmpty() || !queryWriteUser.isEmpty())
        parts << queryUser;
    if (!queryWriteUser.isEmpty())
        parts << queryWriteUser;
    return parts.join(QLatin1Char('|'));
}

Location Location::fromText(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('|'));
    // Text that does not have five to seven parts starting with "postgresql" is taken whole as a
    // file path.
    if (parts.size() >= 5 && parts.size() <= 7 && parts[0] == QLatin1String("postgresql")) {
        Location l = server(parts[1], parts[2].toInt(), parts[3], parts[4]);
        if (parts.size() >= 6)
            l.queryUser = parts[5];
        if (parts.size() == 7)
            l.queryWriteUser = parts[6];
        return l;
    }
    return file(text);
}

bool Location::missing() const {
    return !isServer() && !QFileInfo(path).isFile();
}

QString loginRoleOf(const Location& where) {
    if (!where.user.isEmpty())
        return where.user;
    const QByteArray env = qgetenv("PGUSER");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    // The name is copied at once, since getpwuid's result may be overwritten by a later call; an
    // account without an entry yields an empty role.
    if (const passwd* pw = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return {};
}

QString queryRoleOf(const Location& where, bool changes) {
    const QString& named = changes ? where.queryWriteUser : where.queryUser;
    if (!named.isEmpty())
        return named;
    return loginRoleOf(where) + (changes ? QStringLiteral("_query_write") : QStringLiteral("_query"));
}

Location queryLocationOf(const Location& where, bool changes) {
    Location l = where;
    l.user = queryRoleOf(where, changes);
    // The chosen role is now the login itself, so toText of the result gives just five parts.
    l.queryUser.clear();
    l.queryWriteUser.clear();
    return l;
}

} // namespace lv::db
