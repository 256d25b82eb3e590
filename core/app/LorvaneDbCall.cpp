/*
 * Turns the server tool's command line into a LorvaneDbCall, or into one whose refusal says why it
 * cannot run. readLorvaneDbCall goes in a fixed order: the command word, the settings file read
 * into the program-wide settings, the options written over those, then the checks. The location
 * and the roles are derived from the settings only after that, which is why an option wins over
 * the file. The program-wide settings stay changed after the call.
 */
#include "core/app/LorvaneDbCall.h"

#include "core/app/AplConf.h"
#include "core/db/Location.h"
#include "core/util/IniFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace lv {

namespace {

QString usage() {
    return QStringLiteral(
        "Использование:\n"
        "  LorvaneDb create [параметры]\n"
        "    создает базу данных программы в пустой базе данных на сервере PostgreSQL;\n"
        "  LorvaneDb copy ФАЙЛ [параметры]\n"
        "    переносит файл базы данных магазина целиком в пустую базу данных на сервере и сверяет копию с "
        "файлом;\n"
        "  LorvaneDb discounts [параметры]\n"
        "    создает общую базу дисконтных карт в пустой базе данных на сервере;\n"
        "  LorvaneDb grant [параметры]\n"
        "    дает пользователю программ и пользователю редактора запросов их права на таблицы базы;\n"
        "  LorvaneDb upgrade [параметры]\n"
        "    обновляет структуру базы данных на сервере до версии программы и дает права заново;\n"
        "  LorvaneDb balances [ФАЙЛ] [--rebuild] [параметры]\n"
        "    сверяет остатки партий с движениями в базе данных на сервере (или в файле базы данных ФАЙЛ) и называет "
        "партии, остатки которых не совпадают; с --rebuild пересчитывает их по движениям;\n"
        "  LorvaneDb admin-sql [параметры]\n"
        "    печатает команды, которые администратор сервера выполняет как его суперпользователь в каждой базе "
        "программ (psql -v ON_ERROR_STOP=1 -d БАЗА < ФАЙЛ): закрывает всем функции сервера, которые программам и "
        "редактору запросов не нужны, и задает пользователям редактора предел временных файлов; пользователи, "
        "которых он называет, уже должны быть на сервере.\n"
        "Параметры: --host сервер, --port порт, --db база, --owner владелец базы (под ним работает LorvaneDb; "
        "по умолчанию — пользователь программ), --user пользователь программ, --query-user и "
        "--query-write-user пользователи редактора запросов (для чтения и для изменения строк).\n"
        "Что не задано, берется из AplConf.ini рядом с программой.\n"
        "Код завершения: 0 — сделано; 1 — не сделано (ничего не создано и не дано); 2 — неверная командная строка; "
        "3 — сделано (база создана, права даны), но администратору сервера осталось то, что сказано выше (создать "
        "пользователя, выполнить свой шаг). LorvaneDb balances завершается с кодом 1 и тогда, когда остатки не "
        "совпадают.");
}

// A server's port: a whole number from 1 to 65535 (0 too where it stands for
// libpq's default). A port out of range would otherwise be taken for the
// default one, and the tool would make its tables on another server.
std::optional<int> portOf(const QString& text, bool zeroIsDefault) {
    const QString t = text.trimmed();
    // The length is tested before toInt: five digits reach 99999 at most, so the number cannot
    // overflow; "70000" passes here and fails the range test below. Comparing with '0' to '9' also
    // turns away a sign, an inner space and the digits of other scripts.
    if (t.isEmpty() || t.size() > 5 ||
        !std::all_of(t.begin(), t.end(), [](QChar ch) { return ch >= QLatin1Char('0') && ch <= QLatin1Char('9'); }))
        return std::nullopt;
    const int port = t.toInt();
    if (port > 65535 || (port == 0 && !zeroIsDefault))
        return std::nullopt;
    return port;
}

// Keeps a message short: a value of 41 characters or more is cut to its first 40 and three dots,
// one of exactly 40 is shown whole.
QString shown(const QString& value) {
    return value.size() > 40 ? value.left(40) + QStringLiteral("...") : value;
}

// Why a server's name (a role's, a database's) cannot be one, or empty: the
// server keeps at most 63 bytes of a name (it would work on another, cut
// one) and holds no control character in one.
QString badName(const QString& name) {
    // Counts UTF-8 bytes, not characters: a Cyrillic letter takes two, so 31 of them (62 bytes)
    // pass and 32 (64 bytes) do not.
    if (name.toUtf8().size() > 63)
        return QStringLiteral("длиннее 63 байт");
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QStringLiteral("с управляющим символом");
    return {};
}

// Puts '?' for each control character, so that a name refused by badName for a line break cannot
// split the message that quotes it.
QString printable(const QString& name) {
    QString out;
    for (const QChar c : name)
        out += c.unicode() < 0x20 || c.unicode() == 0x7F ? QChar(u'?') : c;
    return shown(out);
}

// Works on its own copy of the call and returns it with the reason set, so that a refusal is a
// single return statement. Fields filled before the refusal stay filled: a caller has to look at
// refusal first.
LorvaneDbCall refused(LorvaneDbCall call, const QString& why) {
    call.refusal = why;
    return call;
}

} // namespace

int serverPortOf(const db::Location& where) {
    if (where.port > 0)
        return where.port;
    bool ok = false;
    // ok is false when PGPORT is unset or not a number. A number out of range is passed over as
    // well: PGPORT=70000 gives 5432.
    const int env = qEnvironmentVariableIntValue("PGPORT", &ok);
    return ok && env > 0 && env <= 65535 ? env : 5432;
}

LorvaneDbCall readLorvaneDbCall(const QStringList& arguments, const QString& folder) {
    LorvaneDbCall call;
    QStringList args = arguments;
    const QString command = args.isEmpty() ? QString() : args.takeFirst();
    if (command == QLatin1String("copy")) {
        // The file has to follow the command at once; without this test "copy --db shop" would
        // take "--db" for the file's name.
        if (args.isEmpty() || args.first().startsWith(QLatin1String("--")))
            return refused(call, usage());
        call.command = LorvaneDbCall::Command::Copy;
        call.file = args.takeFirst();
    } else if (command == QLatin1String("create")) {
        call.command = LorvaneDbCall::Command::Create;
    } else if (command == QLatin1String("discounts")) {
        call.command = LorvaneDbCall::Command::Discounts;
    } else if (command == QLatin1String("grant")) {
        call.command = LorvaneDbCall::Command::Grant;
    } else if (command == QLatin1String("upgrade")) {
        call.command = LorvaneDbCall::Command::Upgrade;
    } else if (command == QLatin1String("admin-sql")) {
        call.command = LorvaneDbCall::Command::AdminSql;
    } else if (command == QLatin1String("balances")) {
        call.command = LorvaneDbCall::Command::Balances;
        // The file is optional here: a first word that starts with "--" is left for the option
        // loop, and the call is then about the server's database.
        if (!args.isEmpty() && !args.first().startsWith(QLatin1String("--")))
            call.file = args.takeFirst();
        // The one option without a value is taken out before the loop below, which reads strict
        // pairs. Left in "--rebuild --db shop", it would pair with "--db" and leave "shop" without
        // a partner.
        call.rebuild = args.removeAll(QStringLiteral("--rebuild")) > 0;
    } else {
        return refused(call, usage());
    }

    // Start values come first, so that nothing from an earlier reading shows through when neither
    // settings file exists.
    resetAplConf();
    QString settingsName;
    QString settingsPort;
    // The first file that exists is used alone: a key missing from AplConf.ini is not looked for
    // in AplConfK.ini.
    for (const char* name : {"AplConf.ini", "AplConfK.ini"}) {
        const QString path = QDir(folder).filePath(QLatin1String(name));
        if (!QFileInfo::exists(path))
            continue;
        const IniFile ini(path);
        ReadAplConf(ini);
        settingsName = QLatin1String(name);
        // The port is also kept as its raw text, for portOf to judge as written. The settings
        // routines give the default for a value that is not a number and cut a number that is too
        // wide, which would hide the mistake.
        settingsPort = ini.readString(QStringLiteral("ParamApl"), QStringLiteral("DBPort"), QString()).trimmed();
        break;
    }
    bool portGiven = false;
    QString owner;
    // Options come as pairs of key and value; a key with nothing after it gets the usage text. A
    // repeated option keeps its last value, and a value is taken as it stands even if it starts
    // with "--".
    for (int i = 0; i < args.size(); i += 2) {
        if (i + 1 >= args.size())
            return refused(call, usage());
        const QString& key = args[i];
        const QString& value = args[i + 1];
        if (key == QLatin1String("--host")) {
            DBServer = value;
        } else if (key == QLatin1String("--port")) {
            const std::optional<int> port = portOf(value, false);
            if (!port)
                return refused(call, QStringLiteral("Неверный порт сервера (--port): «%1». Порт — целое число от 1 "
                                                    "до 65535.")
                                         .arg(shown(value)));
            DBPort = *port;
            portGiven = true;
        } else if (key == QLatin1String("--db")) {
            DBName = value;
        } else if (key == QLatin1String("--user")) {
            DBUser = value;
        } else if (key == QLatin1String("--owner")) {
            // Held apart from the program-wide settings: it must replace only the tool's own
            // login, after the programs' roles have been worked out.
            owner = value;
        } else if (key == QLatin1String("--query-user")) {
            DBQueryUser = value;
        } else if (key == QLatin1String("--query-write-user")) {
            DBQueryWriteUser = value;
        } else {
            return refused(call, usage());
        }
    }
    // The file's port is judged only when it will be used, so a bad DBPort does not stop a call
    // that gives --port. A missing or empty key leaves DBPort as the settings reading set it.
    if (!portGiven && !settingsPort.isEmpty()) {
        const std::optional<int> port = portOf(settingsPort, true);
        if (!port)
            return refused(call, QStringLiteral("Неверный порт сервера в %1 (ключ DBPort раздела [ParamApl]): «%2». "
                                                "Порт — целое число от 1 до 65535 (0 — порт по умолчанию); "
                                                "исправьте его или задайте --port.")
                                     .arg(settingsName, shown(settingsPort)));
        DBPort = *port;
    }
    // A file is checked where it lies: no server is asked.
    if (call.command == LorvaneDbCall::Command::Balances && !call.file.isEmpty()) {
        // Returns before the server and name checks, so the three roles stay empty. The options
        // were still read: a bad port refuses this call too.
        call.where = db::Location::file(call.file);
        return call;
    }
    if (DBServer.trimmed().isEmpty() || DBName.trimmed().isEmpty())
        return refused(call, QStringLiteral("Не задан сервер или база данных (--host, --db или ключи DBServer и "
                                            "DBName раздела [ParamApl] в AplConf.ini)."));
    // The programs' location names their role and the editor's; the tool
    // itself logs in as the owner.
    const db::Location programs = databaseLocation();
    // The roles are taken from the programs' location before the owner replaces the user below.
    // Taken from call.where afterwards, they would follow --owner, and the rights meant for the
    // programs would name the owner instead.
    call.programs = db::loginRoleOf(programs);
    call.query = db::queryRoleOf(programs, false);
    call.queryWrite = db::queryRoleOf(programs, true);
    call.where = programs;
    if (!owner.isEmpty())
        call.where.user = owner;
    // The derived roles are checked along with the given ones, as a suffix can push a name over
    // the limit: a role of 60 bytes passes, but with "_query" after it has 66. The references
    // point into call, which outlives the loop.
    const struct {
        const QString& name;
        const char* what;
    } names[] = {{call.programs, "пользователь программ (--user, DBUser)"},
                 {call.where.user, "владелец базы данных (--owner)"},
                 {call.query, "пользователь редактора запросов (--query-user, DBQueryUser)"},
                 {call.queryWrite, "пользователь редактора запросов (--query-write-user, DBQueryWriteUser)"},
                 {call.where.name, "база данных (--db, DBName)"}};
    for (const auto& n : names)
        if (const QString why = badName(n.name); !why.isEmpty())
            return refused(call, QStringLiteral("Недопустимое имя: %1 «%2» %3. Такого имени на сервере быть не может.")
                                     .arg(QString::fromUtf8(n.what), printable(n.name), why));
    return call;
}

} // namespace lv
