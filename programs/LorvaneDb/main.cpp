// The programs' database on a PostgreSQL server, from the command line, on
// the administrator's computer:
//   LorvaneDb create [options]
// creates the programs' tables, at the current structure version, and the
// rows every database starts with (the administrator "Admin" with an empty
// password, cash desk 1) in an empty database on the server;
//   LorvaneDb copy FILE [options]
// copies a shop's database file whole into an empty database on the server
// and checks the copy against the file;
//   LorvaneDb discounts [options]
// makes the shared discount database (its table of cards) in an empty
// database on the server, for application parameter 72;
//   LorvaneDb grant [options]
// gives the programs' role and the query editor's role their rights;
//   LorvaneDb upgrade [options]
// brings the structure of an older database to this version, as its owner;
//   LorvaneDb balances [FILE] [--rebuild] [options]
// compares the batches' kept balances with the movements, on the server or
// in a database file, names the batches that differ and, with --rebuild,
// rebuilds them from the movements; ends with code 1 when they differ and
// were not rebuilt;
//   LorvaneDb admin-sql [options]
// prints what the server's superuser runs in each database of the programs
// (core/db/admin/ServerAdminStep.h), once the server has each role named;
// grant, create, copy, upgrade and discounts say what of it is missing in
// the database they work on.
// Options: --host, --port, --db, --owner (the role the tool logs in as and
// that owns the tables; the programs' role when not given), --user (the
// programs' role), --query-user and --query-write-user (the query editor's,
// for users who may only read rows and for those who may change them). Create, copy and
// upgrade give the roles their rights. The server named in AplConf.ini (or
// AplConfK.ini) beside the tool is taken for what the options leave out. The
// password comes from libpq's password file. Every role named is checked
// against the server before anything is made or given, and written into
// SQL only quoted. Exit codes: core/app/LorvaneDbCall.h.
#include "core/app/Globals.h"
#include "core/app/LorvaneDbCall.h"
#include "core/content/DatabaseBuilder.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/SchemaBuilder.h"
#include "core/db/ServerNames.h"
#include "core/db/Transaction.h"
#include "core/db/admin/ServerAdminStep.h"
#include "core/db/admin/ServerCopy.h"
#include "core/db/admin/ServerRoles.h"
#include "core/params/ParApl.h"
#include "core/services/KeptBalancesCheck.h"
#include "core/services/Rights.h"
#include "core/services/SharedDiscounts.h"
#include "core/upgrade/Upgrade.h"
#include "core/util/Messages.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <iostream>
#include <string>

#include <unistd.h>

using namespace lv;

namespace {

void say(FILE* to, const QString& text) {
    QString t = text;
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    std::fprintf(to, "%s\n", t.toLocal8Bit().constData());
}

// The copy's progress on the terminal: one line rewritten in place, or a
// line per tenth when the output is a file.
class ProgressLine {
public:
    ProgressLine() : m_tty(::isatty(STDOUT_FILENO) == 1) {}

    void show(const db::ServerCopyProgress& p) {
        using Stage = db::ServerCopyProgress::Stage;
        switch (p.stage) {
        case Stage::Structure:
            say(stdout, QStringLiteral("Создание таблиц..."));
            return;
        case Stage::Rows: {
            const int percent = p.total > 0 ? int(p.done * 100 / p.total) : 100;
            if (m_tty) {
                m_open = true;
                std::fprintf(stdout, "\rПеренос строк: %3d%% (%lld из %lld) %-24s", percent,
                             static_cast<long long>(p.done), static_cast<long long>(p.total),
                             p.table.toLocal8Bit().constData());
                std::fflush(stdout);
            } else if (percent / 10 != m_tenth) {
                m_tenth = percent / 10;
                say(stdout, QStringLiteral("Перенос строк: %1% (%2 из %3)").arg(percent).arg(p.done).arg(p.total));
            }
            return;
        }
        case Stage::Check:
            end();
            say(stdout, QStringLiteral("Сверка копии с файлом..."));
            return;
        case Stage::Done:
            return;
        }
    }

    // Ends a line rewritten in place, before anything else is said.
    void end() {
        if (m_open)
            std::fprintf(stdout, "\n");
        m_open = false;
    }

private:
    bool m_tty;
    bool m_open = false;
    int m_tenth = -1;
};

// What the structure upgrade says and asks, on the terminal. A question is
// answered at the terminal; without one its negative answer is taken, as
// the programs take it headless.
class ConsoleMessages : public MessageService {
public:
    void showMessage(const QString& text) override { say(stdout, text); }
    MsgResult messageDlg(const QString& text, MsgType type, MsgButtons buttons, const QString&) override {
        const bool question = buttons != MsgButtons::Ok;
        say(type == MsgType::Error || type == MsgType::Warning ? stderr : stdout, text);
        if (!question)
            return MsgResult::Ok;
        const MsgResult no = buttons == MsgButtons::OkCancel ? MsgResult::Cancel : MsgResult::No;
        if (::isatty(STDIN_FILENO) != 1) {
            say(stdout, QStringLiteral("(ответ: нет)"));
            return no;
        }
        std::fprintf(stdout, "[д/н] ");
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
        const QString answer = QString::fromLocal8Bit(line.c_str()).trimmed().toLower();
        if (answer.startsWith(QStringLiteral("д")) || answer.startsWith(QLatin1Char('y')))
            return buttons == MsgButtons::OkCancel ? MsgResult::Ok : MsgResult::Yes;
        return no;
    }
    std::optional<QString> inputQuery(const QString&, const QString&, const QString&) override { return std::nullopt; }
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString folderName(const QString&, const QString&) override { return {}; }
};

// Whether the tool's role owns the tables; said when it does not, with who
// `does` what was asked.
bool isOwner(db::Connection& c, const LorvaneDbCall& call, const QString& does) {
    if (db::ownsStructure(c))
        return true;
    say(stderr, QStringLiteral("Пользователь сервера %1 не владеет таблицами: %2.\r%3 владелец базы данных (--owner).")
                    .arg(db::loginRoleOf(call.where), call.where.display(), does));
    return false;
}

// The roles of the call as the owner's connection finds them on the server:
// the programs' role and, for the programs' database (`withQuery`), the
// query editor's that the server has; those it has not yet go to `missing`.
db::ServerRoles callRoles(db::Connection& c, const LorvaneDbCall& call, bool withQuery, QStringList& missing) {
    db::ServerRoles roles;
    roles.programs = call.programs;
    if (!withQuery)
        return roles;
    roles.hiddenFromQueries = queryEditorHiddenTables();
    for (const bool changes : {false, true}) {
        const QString& role = changes ? call.queryWrite : call.query;
        if (db::roleExists(c, role))
            (changes ? roles.queryWrite : roles.query) = role;
        else
            missing << role;
    }
    return roles;
}

// An editor's role the server has not yet, said with how to make it.
void sayEditorRoleMissing(const LorvaneDbCall& call, const QString& role) {
    say(stderr, QStringLiteral("На сервере нет пользователя %1 для редактора запросов (%2): редактор запросов не "
                               "откроется у таких пользователей, пока администратор сервера не создаст его "
                               "(createuser %3) и не запустит LorvaneDb grant.")
                    .arg(role,
                         role == call.queryWrite ? QStringLiteral("пользователи, которым разрешено изменять данные")
                                                 : QStringLiteral("пользователи, которым изменять данные запрещено"),
                         db::shellWord(role)));
}

// The roles checked before anything is made or given (a role the server does
// not have, an editor's role named as the programs' one, a superuser): true
// when they may be used; else said.
bool rolesFit(const LorvaneDbCall& call, bool withQuery) {
    try {
        auto c = db::openSeparate(call.where, db::OpenMode::ReadOnly);
        QStringList missing;
        db::checkServerRoles(*c, callRoles(*c, call, withQuery, missing));
    } catch (const db::DbError& e) {
        say(stderr, e.text());
        return false;
    }
    return true;
}

// Gives the programs' role (and, for the programs' database, the query
// editor's) their rights, as the owner, and says what of the server
// administrator's step is missing. Returns the tool's exit code: done, done
// with something left to the server's administrator, or failed (nothing
// given).
int grantRoles(const LorvaneDbCall& call, bool withQuery) {
    bool left = false;
    try {
        auto c = db::openSeparate(call.where, db::OpenMode::ReadOnly);
        if (!isOwner(*c, call, QStringLiteral("Права дает")))
            return kLorvaneDbFailed;
        const QString owner = db::scalar(QStringLiteral("SELECT current_user"), {}, *c).toString();
        QStringList missing;
        const db::ServerRoles roles = callRoles(*c, call, withQuery, missing);
        // A refused role gives nothing: said before what is missing.
        db::checkServerRoles(*c, roles);
        for (const QString& role : missing)
            sayEditorRoleMissing(call, role);
        left = !missing.isEmpty();
        const QStringList notDone = db::grantServerRoles(*c, roles);
        for (const QString& what : notDone)
            say(stderr, QStringLiteral("Не сделано: ") + what);
        left = left || !notDone.isEmpty();
        if (roles.programs == owner)
            say(stderr, QStringLiteral("Программы входят на сервер владельцем базы данных %1: с его паролем на "
                                       "рабочем месте можно изменить и удалить таблицы. Заведите программам "
                                       "своего пользователя (--user) и дайте ему права: LorvaneDb grant --owner %2 "
                                       "--user ПОЛЬЗОВАТЕЛЬ.")
                            .arg(owner, db::shellWord(owner)));
        else
            say(stdout, QStringLiteral("Права на строки таблиц даны пользователю программ %1.").arg(roles.programs));
        if (!roles.query.isEmpty())
            say(stdout,
                QStringLiteral("Права редактора запросов на чтение строк даны пользователю %1.").arg(roles.query));
        if (!roles.queryWrite.isEmpty())
            say(stdout, QStringLiteral("Права редактора запросов на чтение и изменение строк даны пользователю %1.")
                            .arg(roles.queryWrite));
        // Said, not refused: the owner writes through its own rights on the
        // programs' lock table.
        const QStringList stepMissing =
            db::ownersStepMissing(*c) +
            db::adminStepMissing(*c, call.programs, {call.query, call.queryWrite}, withQuery);
        for (const QString& what : stepMissing)
            say(stderr, QStringLiteral("Не сделано администратором сервера: ") + what);
        if (!stepMissing.isEmpty()) {
            left = true;
            say(stderr, QStringLiteral("Команды, которые администратор сервера выполняет для этой базы как "
                                       "суперпользователь сервера, печатает LorvaneDb admin-sql с теми же "
                                       "параметрами: LorvaneDb admin-sql ... > step.sql; sudo -u postgres psql -v "
                                       "ON_ERROR_STOP=1 -d %1 < step.sql")
                            .arg(db::shellWord(call.where.name)));
        }
    } catch (const db::DbError& e) {
        say(stderr, e.text());
        return kLorvaneDbFailed;
    }
    return left ? kLorvaneDbLeft : kLorvaneDbDone;
}

// What the server's superuser runs in the database for the call's roles,
// printed once the server has confirmed each of them.
int printAdminStep(const LorvaneDbCall& call) {
    try {
        auto c = db::openSeparate(call.where, db::OpenMode::ReadOnly);
        if (!isOwner(*c, call, QStringLiteral("Шаг администратора печатает")))
            return kLorvaneDbFailed;
        const QString owner = db::scalar(QStringLiteral("SELECT current_user"), {}, *c).toString();
        db::ServerRoles roles;
        roles.programs = call.programs;
        roles.query = call.query;
        roles.queryWrite = call.queryWrite;
        roles.hiddenFromQueries = queryEditorHiddenTables();
        db::checkServerRoles(*c, roles);
        std::fprintf(stdout, "%s",
                     db::adminStepSql(call.programs, owner, call.query, call.queryWrite).toUtf8().constData());
    } catch (const db::DbError& e) {
        say(stderr, e.text());
        return kLorvaneDbFailed;
    }
    return kLorvaneDbDone;
}

// The structure of an older database brought to this version, the database
// opened exclusively as its owner; then the rights again (new tables).
int upgradeStructure(const LorvaneDbCall& call) {
    if (!rolesFit(call, true))
        return kLorvaneDbFailed;
    try {
        auto c = db::openSeparate(call.where, db::OpenMode::Exclusive);
        if (!isOwner(*c, call, QStringLiteral("Структуру обновляет")))
            return kLorvaneDbFailed;
        if (isSharedDiscountDb(*c) && !db::tableNames(*c).contains(QStringLiteral("tParApl"), Qt::CaseInsensitive)) {
            // The shared discount cards have no structure version: only the
            // lock table their writers take, made by an earlier build without.
            db::Transaction tr(*c);
            db::createLockTable(*c);
            tr.commit();
            say(stdout, QStringLiteral("Общая база дисконтных карт готова для этой версии программ: %1.")
                            .arg(call.where.display()));
            c.reset();
            return grantRoles(call, false);
        }
        const int before = static_cast<int>(GetParApl(par::DbVersion, *c).toDouble());
        UpgradeDatabase(*c);
        const int after = static_cast<int>(GetParApl(par::DbVersion, *c).toDouble());
        if (after < db::schema::kVersion) {
            say(stderr, QStringLiteral("Структура базы данных не обновлена (версия %2, программе нужна %3): %1.")
                            .arg(call.where.display())
                            .arg(after)
                            .arg(db::schema::kVersion));
            return kLorvaneDbFailed;
        }
        say(stdout,
            before == after
                ? QStringLiteral("Структура базы данных уже версии %2: %1.").arg(call.where.display()).arg(after)
                : QStringLiteral("Структура базы данных обновлена до версии %2 (была %3): %1.")
                      .arg(call.where.display())
                      .arg(after)
                      .arg(before));
    } catch (const db::DbError& e) {
        say(stderr, e.text());
        return kLorvaneDbFailed;
    }
    return grantRoles(call, true);
}

// The kept balances checked, and rebuilt with --rebuild, under the
// programs' write lock: the programs may go on working meanwhile.
int checkBalances(const LorvaneDbCall& call) {
    try {
        auto c = db::openSeparate(call.where, db::OpenMode::Shared);
        // The balances of this program's structure: an older one has not
        // got them yet, and is said so rather than read.
        const int version = static_cast<int>(GetParApl(par::DbVersion, *c).toDouble());
        if (version < db::schema::kVersion) {
            say(stderr, db::olderStructureText(*c, version));
            return 1;
        }
        return CheckKeptBalances(call.rebuild ? BalanceRebuild::Always : BalanceRebuild::Never, *c) ? 0 : 1;
    } catch (const db::DbError& e) {
        say(stderr, e.text());
        return 1;
    }
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("LorvaneDb"));
    PathApl = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const LorvaneDbCall call = readLorvaneDbCall(app.arguments().mid(1), PathApl);
    if (!call.refusal.isEmpty()) {
        say(stderr, call.refusal);
        return kLorvaneDbRefused;
    }
    ConsoleMessages console;
    setMessageService(&console);
    const db::Location& where = call.where;
    switch (call.command) {
    case LorvaneDbCall::Command::Grant:
        return grantRoles(call, true);
    case LorvaneDbCall::Command::AdminSql:
        return printAdminStep(call);
    case LorvaneDbCall::Command::Upgrade:
        return upgradeStructure(call);
    case LorvaneDbCall::Command::Balances:
        return checkBalances(call);
    default:
        break;
    }
    // A database to make: its roles checked first, so that a wrong name
    // makes nothing; once it is made, what is left undone is said and the
    // code tells it (a script never takes a made database for a failure).
    const bool discounts = call.command == LorvaneDbCall::Command::Discounts;
    if (!rolesFit(call, !discounts))
        return kLorvaneDbFailed;
    const auto made = [&](int granted) { return granted == kLorvaneDbDone ? kLorvaneDbDone : kLorvaneDbLeft; };
    if (call.command == LorvaneDbCall::Command::Copy) {
        ProgressLine line;
        db::ServerCopyOptions options;
        options.progress = [&](const db::ServerCopyProgress& p) { line.show(p); };
        QElapsedTimer clock;
        clock.start();
        try {
            const db::ServerCopyResult r = db::copyFileToServer(call.file, where, options);
            say(stdout, r.text());
        } catch (const db::DbError& e) {
            line.end();
            say(stderr, e.text());
            return kLorvaneDbFailed;
        }
        say(stdout, QStringLiteral("Файл %1 перенесен: %2 (%3 с).")
                        .arg(call.file, where.display())
                        .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1));
        return made(grantRoles(call, true));
    }
    try {
        if (discounts)
            createSharedDiscountDb(where);
        else
            content::createServerDatabase(where);
    } catch (const db::DbError& e) {
        say(stderr, e.text());
        return kLorvaneDbFailed;
    }
    if (discounts) {
        // The tills log into it as the programs, never as its owner, at the
        // port the tool reached it at (libpq's default one when none is
        // given: a parameter naming port 0 would follow each till's own).
        db::Location forPrograms = where;
        forPrograms.user = call.programs;
        forPrograms.port = serverPortOf(where);
        forPrograms.queryUser.clear(); // no query editor works on the cards
        say(stdout,
            QStringLiteral("Общая база дисконтных карт создана: %1\nПараметр 72 (общая база дисконтных карт): %2")
                .arg(where.display(), forPrograms.toText()));
    } else
        say(stdout, QStringLiteral("База данных программы создана: %1").arg(where.display()));
    return made(grantRoles(call, !discounts));
}
