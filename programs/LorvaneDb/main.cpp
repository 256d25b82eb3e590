// The programs' database on a PostgreSQL server, from the command line:
//   LorvaneDb create [--host H] [--port N] [--db NAME] [--user U]
// creates the programs' tables, at the current structure version, and the
// rows every database starts with (the administrator "Admin" with an empty
// password, cash desk 1) in an empty database on the server. The server
// named in AplConf.ini (or AplConfK.ini) beside the tool is taken for what the
// options leave out. The password comes from libpq's password file.
#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/db/DatabaseBuilder.h"
#include "core/util/IniFile.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

using namespace lv;

namespace {

void say(FILE* to, const QString& text) {
    QString t = text;
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    std::fprintf(to, "%s\n", t.toLocal8Bit().constData());
}

int usage() {
    say(stderr, QStringLiteral("Использование: LorvaneDb create [--host сервер] [--port порт] [--db база] [--user "
                               "пользователь]\nСоздает базу данных программы в пустой базе данных на сервере "
                               "PostgreSQL. Что не задано, берется из AplConf.ini рядом с программой."));
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("LorvaneDb"));
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.takeFirst() != QLatin1String("create"))
        return usage();

    PathApl = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    resetAplConf();
    for (const char* file : {"AplConf.ini", "AplConfK.ini"}) {
        const QString path = PathApl + QLatin1String(file);
        if (QFileInfo::exists(path)) {
            ReadAplConf(IniFile(path));
            break;
        }
    }
    for (int i = 0; i < args.size(); i += 2) {
        if (i + 1 >= args.size())
            return usage();
        const QString& key = args[i];
        const QString& value = args[i + 1];
        if (key == QLatin1String("--host"))
            DBServer = value;
        else if (key == QLatin1String("--port"))
            DBPort = value.toInt();
        else if (key == QLatin1String("--db"))
            DBName = value;
        else if (key == QLatin1String("--user"))
            DBUser = value;
        else
            return usage();
    }
    if (DBServer.trimmed().isEmpty() || DBName.trimmed().isEmpty()) {
        say(stderr, QStringLiteral("Не задан сервер или база данных (--host, --db или ключи DBServer и DBName "
                                   "раздела [ParamApl] в AplConf.ini)."));
        return 2;
    }
    const db::Location where = databaseLocation();
    try {
        db::createServerDatabase(where);
    } catch (const db::DbError& e) {
        say(stderr, e.text());
        return 1;
    }
    say(stdout, QStringLiteral("База данных программы создана: %1").arg(where.display()));
    return 0;
}
