// The programs' database on a PostgreSQL server, from the command line:
//   LorvaneDb create [--host H] [--port N] [--db NAME] [--user U]
// creates the programs' tables, at the current structure version, and the
// rows every database starts with (the administrator "Admin" with an empty
// password, cash desk 1) in an empty database on the server;
//   LorvaneDb copy FILE [--host H] [--port N] [--db NAME] [--user U]
// copies a shop's database file whole into an empty database on the server
// and checks the copy against the file;
//   LorvaneDb discounts [--host H] [--port N] [--db NAME] [--user U]
// makes the shared discount database (its table of cards) in an empty
// database on the server, for application parameter 72. The server named in AplConf.ini (or
// AplConfK.ini) beside the tool is taken for what the options leave out. The
// password comes from libpq's password file.
#include "core/app/Globals.h"
#include "core/app/LorvaneDbCall.h"
#include "core/db/DatabaseBuilder.h"
#include "core/db/ServerCopy.h"
#include "core/services/SharedDiscounts.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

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

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("LorvaneDb"));
    PathApl = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const LorvaneDbCall call = readLorvaneDbCall(app.arguments().mid(1), PathApl);
    if (!call.refusal.isEmpty()) {
        say(stderr, call.refusal);
        return 2;
    }
    const db::Location& where = call.where;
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
            return 1;
        }
        say(stdout, QStringLiteral("Файл %1 перенесен: %2 (%3 с).")
                        .arg(call.file, where.display())
                        .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1));
        return 0;
    }
    const bool discounts = call.command == LorvaneDbCall::Command::Discounts;
    try {
        if (discounts)
            createSharedDiscountDb(where);
        else
            db::createServerDatabase(where);
    } catch (const db::DbError& e) {
        say(stderr, e.text());
        return 1;
    }
    if (discounts)
        say(stdout,
            QStringLiteral("Общая база дисконтных карт создана: %1\nПараметр 72 (общая база дисконтных карт): %2")
                .arg(where.display(), where.toText()));
    else
        say(stdout, QStringLiteral("База данных программы создана: %1").arg(where.display()));
    return 0;
}
