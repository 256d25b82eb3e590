// Opening a connection to a database on a PostgreSQL server: its connection
// string and session settings, made step by step while the wait is shown,
// and the texts a user reads when the server cannot be reached or refuses
// the program.
#include "core/db/ServerNames.h"
#include "core/db/pg/PgPresence.h"
#include "core/db/pg/PgWaiting.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>

#include <libpq-fe.h>

#include <unistd.h>

namespace lv::db {

namespace {

// How long a connection is tried before the server counts as unreachable.
constexpr int kConnectSeconds = 10;

QString serverText(const QString& libpq) {
    QString t = libpq.trimmed();
    t.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return t;
}

// libpq's password file: PGPASSFILE, else ~/.pgpass.
QString passwordFile() {
    const QByteArray env = qgetenv("PGPASSFILE");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QDir::homePath() + QStringLiteral("/.pgpass");
}

// The first words of every text that says the server cannot be reached.
const QString kNoConnection = QStringLiteral("Нет связи с сервером базы данных:");

// Why libpq could not reach the server, in the programs' words: empty when it
// is none of the reasons known here (the server's own text then stands).
QString unreachableReason(const QString& libpq) {
    const QString t = libpq.toLower();
    if (t.contains(QLatin1String("shutting down")))
        return QStringLiteral("Сервер базы данных останавливается.");
    if (t.contains(QLatin1String("starting up")) || t.contains(QLatin1String("recovery mode")) ||
        t.contains(QLatin1String("not yet accepting connections")))
        return QStringLiteral("Сервер базы данных запускается и еще не принимает соединения.");
    if (t.contains(QLatin1String("connection refused")) || t.contains(QLatin1String("no such file or directory")))
        return QStringLiteral("Сервер базы данных не запущен или не принимает соединения по этому адресу.");
    if (t.contains(QLatin1String("timeout expired")) || t.contains(QLatin1String("timed out")))
        return QStringLiteral("Сервер базы данных не ответил за %1 секунд.").arg(kConnectSeconds);
    if (t.contains(QLatin1String("could not translate host name")))
        return QStringLiteral("Компьютер сервера с таким именем в сети не найден.");
    if (t.contains(QLatin1String("no route to host")) || t.contains(QLatin1String("network is unreachable")))
        return QStringLiteral("Компьютер сервера недоступен по сети.");
    return {};
}

// What a user reads when the server cannot be reached at all.
QString unreachableText(const Location& where, const QString& libpq) {
    const QString reason = unreachableReason(libpq);
    return kNoConnection + QLatin1Char('\r') + where.display() + QLatin1Char('\r') +
           (reason.isEmpty() ? QString() : reason + QLatin1Char('\r')) +
           QStringLiteral("Проверьте, что сервер работает и сеть в порядке, и повторите действие.") +
           (reason.isEmpty() ? QStringLiteral("\r\r") + serverText(libpq) : QString());
}

// A refusal by the server's access rules (pg_hba.conf), said as what it is:
// which user, database and computer the rules keep out, and the line that
// lets them in. Empty when the refusal is not one of those.
QString accessRulesRefusal(const Location& where, const QString& libpq, const QString& user) {
    const QString t = libpq.toLower();
    QString why;
    if (t.contains(QLatin1String("peer authentication failed")) ||
        t.contains(QLatin1String("ident authentication failed")))
        why = QStringLiteral("его правила доступа (файл pg_hba.conf) проверяют этот вход способом %1: он пускает "
                             "только того, чье имя пользователя на компьютере совпадает с именем на сервере")
                  .arg(t.contains(QLatin1String("peer")) ? QStringLiteral("peer") : QStringLiteral("ident"));
    else if (t.contains(QLatin1String("no pg_hba.conf entry")))
        why = QStringLiteral("в его правилах доступа (файл pg_hba.conf) нет строки, которая пускает такой вход");
    else if (t.contains(QLatin1String("pg_hba.conf rejects connection")))
        why = QStringLiteral("его правила доступа (файл pg_hba.conf) запрещают такой вход");
    else
        return {};
    // The client as the server saw it: its message names the address, or
    // "[local]" for a connection through the socket folder. Peer is only
    // ever checked there.
    static const QRegularExpression hostRe(QStringLiteral("host \"([^\"]*)\""));
    QString client = hostRe.match(libpq).captured(1);
    const bool local = client == QLatin1String("[local]") || t.contains(QLatin1String("peer")) ||
                       (client.isEmpty() && where.host.startsWith(QLatin1Char('/')));
    QString from, line;
    const QString db = where.name;
    // The line's names as the file reads them (a name with blanks or quotes
    // quoted), whatever the database and the user are called.
    const QString dbField = hbaField(db), userField = hbaField(user);
    if (local) {
        from = QStringLiteral("через сокет сервера на его компьютере");
        line = QStringLiteral("local %1 %2 scram-sha-256").arg(dbField, userField);
    } else if (!client.isEmpty()) {
        from = QStringLiteral("с адреса %1").arg(client);
        line = QStringLiteral("host %1 %2 %3/%4 scram-sha-256")
                   .arg(dbField, userField, client,
                        client.contains(QLatin1Char(':')) ? QStringLiteral("128") : QStringLiteral("32"));
    } else {
        from = QStringLiteral("с этого компьютера");
        line = QStringLiteral("host %1 %2 <адрес этого компьютера>/32 scram-sha-256").arg(dbField, userField);
    }
    return QStringLiteral("Сервер базы данных не пускает пользователя %1 к базе данных %2 %3: %4.\r"
                          "Администратор сервера добавляет в pg_hba.conf (выше строк, которые подходят к этому "
                          "входу) строку\r%5\rи перечитывает настройки сервера: SELECT pg_reload_conf(); или "
                          "pg_ctlcluster <версия> main reload.\rПароль пользователя задается в файле паролей %6.")
        .arg(user, db, from, why, line, QDir::toNativeSeparators(passwordFile()));
}

// What a user reads when the server does not let the program in. `user`:
// the name libpq logged in as (the one given, or its default). The server's
// own text is kept only where no sentence here says why.
DbError openFailure(const Location& where, const QString& libpq, const QString& user) {
    const QString t = libpq.toLower();
    if (const QString rules = accessRulesRefusal(where, libpq, user); !rules.isEmpty())
        return DbError(DbError::Kind::Refused, rules);
    if (t.contains(QLatin1String("password authentication failed")))
        return DbError(DbError::Kind::Refused,
                       QStringLiteral("Сервер базы данных отказал во входе: неверный пароль пользователя %1.\r"
                                      "Пароль задается в файле паролей %2.")
                           .arg(user, QDir::toNativeSeparators(passwordFile())));
    if (t.contains(QLatin1String("authentication failed")))
        return DbError(DbError::Kind::Refused,
                       QStringLiteral("Сервер базы данных отказал во входе пользователю %1: его не пропустил способ "
                                      "проверки, который задан для этого входа в правилах доступа сервера (файл "
                                      "pg_hba.conf).\r\r")
                               .arg(user) +
                           serverText(libpq));
    if (t.contains(QLatin1String("no password supplied"))) {
        const QFileInfo pass(passwordFile());
        if (pass.exists() && (pass.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                                    QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther)))
            return DbError(DbError::Kind::Refused,
                           QStringLiteral("Файл паролей %1 доступен другим пользователям компьютера, и библиотека "
                                          "сервера его не читает.\rРазрешите его только владельцу: chmod 600 %1")
                               .arg(QDir::toNativeSeparators(pass.absoluteFilePath())));
        return DbError(
            DbError::Kind::Refused,
            QStringLiteral("Сервер базы данных требует пароль пользователя %1, а в файле паролей %2 его нет.")
                .arg(user, QDir::toNativeSeparators(passwordFile())));
    }
    if (t.contains(QLatin1String("role")) && t.contains(QLatin1String("does not exist")))
        return DbError(DbError::Kind::Refused, QStringLiteral("На сервере нет пользователя %1.").arg(user));
    if (t.contains(QLatin1String("database")) && t.contains(QLatin1String("does not exist")))
        return DbError(DbError::Kind::Missing, QStringLiteral("На сервере нет базы данных %1.").arg(where.name));
    if (t.contains(QLatin1String("too many clients")) || t.contains(QLatin1String("remaining connection slots")))
        return DbError(DbError::Kind::Locked, QStringLiteral("Сервер базы данных не принимает больше соединений: "
                                                             "все его соединения заняты."));
    return DbError(DbError::Kind::Missing, unreachableText(where, libpq));
}

// The server's notices ("already exists, skipping") are for a console: a
// program of ours says what it has to say itself.
void quietNotices(PGconn* c) {
    PQsetNoticeProcessor(
        c, [](void*, const char*) {}, nullptr);
}

QString quotedOption(const QString& setting) {
    // libpq's "options": words split at spaces, a backslash keeps the next
    // character as it is.
    QString out;
    for (const QChar ch : setting) {
        if (ch.isSpace() || ch == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += ch;
    }
    return QStringLiteral("-c ") + out;
}

// The connection string of a connection: the database, the keepalives that
// end the wait on a broken network on both sides, the session's settings.
QByteArray conninfoFor(const Location& where, const QString& tag, const QStringList& settings) {
    QStringList options;
    for (const QString& s : settings)
        options << quotedOption(s);
    QString opts = options.join(QLatin1Char(' '));
    opts.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    opts.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return (where.conninfo() + QStringLiteral(" application_name='") + tag +
            QStringLiteral("' client_encoding=UTF8 keepalives=1 keepalives_idle=10 keepalives_interval=3 "
                           "keepalives_count=3 tcp_user_timeout=20000 options='") +
            opts + QLatin1Char('\''))
        .toUtf8();
}

// The settings every session of the programs starts with: times in the
// workstation's own zone, as the file gives them; a writer waits for the write
// lock as long as a writer waits for the file (then says the database is
// busy); the server notices a workstation whose network broke within seconds,
// so a transaction it left open (and the write lock) does not wait for hours.
// A statement kept prepared keeps the server's choice of plan: prepared anew
// every so many runs only where its best plan follows tables that may grow
// fast (Statement::setPlannedAgainAsTablesGrow), as planning a long statement
// afresh at every run costs more than running it.
// A setting a server may refuse and still be used without: a zone it does
// not know (it keeps its own).
const char* const kOptionalSettings[] = {"TimeZone"};

QStringList sessionSettings(const QStringList& leftOut) {
    QStringList s{QStringLiteral("lock_timeout=10s"), QStringLiteral("tcp_keepalives_idle=10"),
                  QStringLiteral("tcp_keepalives_interval=3"), QStringLiteral("tcp_keepalives_count=3")};
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    if (!leftOut.contains(QLatin1String("TimeZone")) && !zone.isEmpty())
        s << QStringLiteral("TimeZone=") + QString::fromUtf8(zone);
    return s;
}

// Connects without blocking the program for longer than it shows: the
// connection is made step by step, its socket waited on in slices. Null when
// the server refused one of the optional settings, named in `refused`.
PGconn* connectWaiting(const Location& where, const QByteArray& info, QString& refused) {
    refused.clear();
    PGconn* c = PQconnectStart(info.constData());
    if (!c)
        throw DbError(DbError::Kind::Missing, QStringLiteral("Нет памяти для соединения с сервером"));
    Waiting wait(where, false, QStringLiteral("Соединение с сервером базы данных:\r%1"));
    PostgresPollingStatusType st = PGRES_POLLING_WRITING;
    while (PQstatus(c) != CONNECTION_BAD && st != PGRES_POLLING_OK && st != PGRES_POLLING_FAILED) {
        if (wait.elapsed() > kConnectSeconds * 1000)
            break;
        const short events = st == PGRES_POLLING_READING ? POLLIN : POLLOUT;
        pollfd p{PQsocket(c), events, 0};
        const int n = ::poll(&p, 1, wait.sliceMs());
        wait.tick();
        if (n > 0)
            st = PQconnectPoll(c);
    }
    if (PQstatus(c) != CONNECTION_OK) {
        QString why = QString::fromUtf8(PQerrorMessage(c));
        if (why.trimmed().isEmpty())
            why = QStringLiteral("timeout expired");
        const QString user = QString::fromUtf8(PQuser(c));
        PQfinish(c);
        for (const char* name : kOptionalSettings)
            if (why.contains(QLatin1Char('"') + QLatin1String(name) + QLatin1Char('"')))
                refused = QLatin1String(name);
        if (!refused.isEmpty())
            return nullptr;
        throw openFailure(where, why, user.isEmpty() ? where.user : user);
    }
    quietNotices(c);
    return c;
}

} // namespace

PGconn* connectServer(const Location& where, const QString& tag, const QStringList& extra) {
    QStringList leftOut;
    for (;;) {
        QString refused;
        if (PGconn* c = connectWaiting(where, conninfoFor(where, tag, sessionSettings(leftOut) + extra), refused))
            return c;
        if (leftOut.contains(refused))
            throw openFailure(where, refused, where.user);
        leftOut << refused;
    }
}

QString programTag() {
    const QString app = QCoreApplication::applicationName();
    return (app.isEmpty() ? QStringLiteral("lv") : app).left(30) + QLatin1Char(':') + QString::number(::getpid());
}

} // namespace lv::db
