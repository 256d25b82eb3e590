// A cashier at a till of its own: the cash desk's till window in a process of
// its own on a database that other programs use at the same time, for the
// tests and benchmarks of several programs on one database. The workstation
// is a fresh folder with its own "AplConfK.ini" (keyboard scanner, barcode
// search, no fiscal printing, no change calculator, no close question); the
// cashier logs in as the login window logs in. Every box the till shows is
// printed ("said <text>"), every question too ("asked <text>") and answered
// Yes, as a cashier in a hurry answers; texts are on one line, "\r" as "|".
//
//   lv_tillseller sell <db> <login> <password> <seconds> <lines> <pace-ms> [seed]
//     Sells until <seconds> have passed: every sale is <lines> barcodes of
//     goods that were ever in stock, typed by the scanner <pace-ms> apart,
//     then F9.
//     Prints "sold <id> <microseconds from F9 to posted> <the moment it was
//     posted, milliseconds since the epoch>" for every posted
//     sale, "unposted <id>" for a sale that F9 left unposted, "done" at the end.
//
//   lv_tillseller hold <db> <login> <password> <code>...
//     One sale in steps, each after a line of standard input: prints "ready"
//     once logged in; then "saved <id>" once the first code is sold and saved;
//     then the other codes are scanned and saved, and the save stops with its
//     lock on the sale taken, before its transaction, printing "saving"; it
//     goes on at the next line ("saved"); then F9 ("posted" or "unposted").
//
//   lv_tillseller idle <db> <login> <password> <code>...
//     Sales with a pause before F9, each after a line of standard input:
//     prints "ready" once logged in; then for each line the codes are
//     scanned ("scanned"), the till waits for the next line doing nothing,
//     and F9 ("posted <id>" or "unposted <id>").
#include "cashdesk/UnitKassa.h"
#include "core/app/Globals.h"
#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/util/Messages.h"
#include "platform/Application.h"
#include "shell/Login.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <vector>

namespace {

using namespace lv;

void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

bool waitForLine() {
    char buf[64];
    return std::fgets(buf, sizeof buf, stdin) != nullptr;
}

QString oneLine(QString text) {
    return text.replace(QLatin1Char('\r'), QLatin1Char('|')).replace(QLatin1Char('\n'), QLatin1Char('|'));
}

// The cashier: reads every box aloud and answers Yes.
class Cashier final : public MessageService {
public:
    void showMessage(const QString& text) override { say(QStringLiteral("said ") + oneLine(text)); }
    MsgResult messageDlg(const QString& text, MsgType, MsgButtons buttons, const QString&) override {
        if (buttons == MsgButtons::Ok) {
            showMessage(text);
            return MsgResult::Ok;
        }
        say(QStringLiteral("asked ") + oneLine(text));
        return MsgResult::Yes;
    }
    std::optional<QString> inputQuery(const QString&, const QString& prompt, const QString&) override {
        say(QStringLiteral("asked ") + oneLine(prompt));
        return std::nullopt;
    }
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString folderName(const QString&, const QString&) override { return {}; }
};

// The workstation's settings file, naming the shared database (a file, or a
// server's database as db::Location::toText writes it).
void writeWorkstation(const QString& folder, const QString& dbText) {
    const db::Location where = db::Location::fromText(dbText);
    const QFileInfo db(where.path);
    QFile f(folder + QStringLiteral("/AplConfK.ini"));
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write the workstation's settings");
    const QString base = where.isServer()
                             ? QStringLiteral("DBServer=%1\nDBPort=%2\nDBName=%3\nDBUser=%4\n")
                                   .arg(where.host, QString::number(where.port), where.name, where.user)
                             : QStringLiteral("PathBase=%1/\nDBFName=%2\n").arg(db.absolutePath(), db.fileName());
    f.write((QStringLiteral("[ParamApl]\n") + base +
             QStringLiteral("gQueryClose=0\n[ParamWork]\ngTypeSkanerShtrih=2\nkSelSearch=2\n"
                            "[ParamKassa]\ngAutoKassa=0\nfCalcSumSdacha=0\n"))
                .toUtf8());
}

// The keyboard scanner: the code and Enter into the search line.
void scan(cashdesk::TfrmKassa& till, const QString& code) {
    till.searchEdit()->setText(code);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(till.searchEdit(), &enter);
}

// What the till does when the cashier presses a key: what it throws is
// caught as the program's event loop catches it (an open transaction rolled
// back, the message shown), since these calls come straight from here, not
// through the loop. False when it threw.
template <typename F> bool asTheTill(F&& f) {
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        ui::Application::reportException(e);
    }
    return false;
}

// F9 as the cashier presses it, the posting run at once instead of from the
// window's timer; true when the sale is posted.
bool pressF9(cashdesk::TfrmKassa& till) {
    if (!asTheTill([&] { till.btnKassaClick(); }) || !till.waitPanel()->isVisible())
        return false;
    return asTheTill([&] { till.TimerProvDocTimer(); }) && till.isReadOnly();
}

void sell(cashdesk::TfrmKassa& till, double seconds, int lines, int paceMs, quint32 seed) {
    std::vector<QString> codes;
    db::Query q(QStringLiteral("SELECT T.shtrich FROM tTovar T WHERE T.shtrich<>'' AND EXISTS (SELECT 1 FROM "
                               "tRegDvigToROL R WHERE R.id_tovar=T.ID) ORDER BY T.ID"));
    q.exec();
    while (q.next())
        codes.push_back(q.value(0).toString());
    if (codes.empty())
        qFatal("no goods with a barcode in stock");
    QRandomGenerator random(seed);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < seconds * 1000) {
        for (int i = 0; i < lines; ++i) {
            scan(till, codes[random.bounded(int(codes.size()))]);
            QThread::msleep(paceMs);
        }
        QElapsedTimer f9;
        f9.start();
        const bool posted = pressF9(till);
        const qint64 us = f9.nsecsElapsed() / 1000;
        say(posted
                ? QStringLiteral("sold %1 %2 %3").arg(till.sale().id()).arg(us).arg(QDateTime::currentMSecsSinceEpoch())
                : QStringLiteral("unposted %1").arg(till.sale().id()));
    }
}

// The save stops where it holds the sale's lock and is about to open its
// transaction: the first transaction begun after it was armed. No write of
// the database is held meanwhile, so the other program goes on working.
bool g_holdArmed = false;

void holdBeforeTransaction() {
    if (g_holdArmed) {
        g_holdArmed = false;
        say(QStringLiteral("saving"));
        waitForLine();
    }
}

void hold(cashdesk::TfrmKassa& till, const QStringList& codes) {
    if (codes.isEmpty() || !waitForLine())
        return;
    scan(till, codes.first());
    asTheTill([&] { till.btnNewSaveClick(); });
    say(QStringLiteral("saved %1").arg(till.sale().id()));
    if (!waitForLine())
        return;
    for (const QString& code : codes.mid(1))
        scan(till, code);
    db::setTransactionBeginHook(holdBeforeTransaction);
    g_holdArmed = true;
    asTheTill([&] { till.btnNewSaveClick(); });
    db::setTransactionBeginHook({});
    say(till.isSaved() ? QStringLiteral("saved") : QStringLiteral("unsaved"));
    if (!waitForLine())
        return;
    say(pressF9(till) ? QStringLiteral("posted") : QStringLiteral("unposted"));
}

void idle(cashdesk::TfrmKassa& till, const QStringList& codes) {
    while (waitForLine()) {
        for (const QString& code : codes)
            scan(till, code);
        say(QStringLiteral("scanned"));
        if (!waitForLine())
            return;
        const bool posted = pressF9(till);
        say(QStringLiteral("%1 %2")
                .arg(posted ? QLatin1String("posted") : QLatin1String("unposted"))
                .arg(till.sale().id()));
    }
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    lv::ui::Application app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const bool selling = args.size() >= 8 && args[1] == QLatin1String("sell");
    const bool holding = args.size() >= 5 && args[1] == QLatin1String("hold");
    const bool idling = args.size() >= 5 && args[1] == QLatin1String("idle");
    if (!selling && !holding && !idling) {
        std::fprintf(stderr, "usage: lv_tillseller sell|hold|idle <db> <login> <password> ...\n");
        return 2;
    }
    Cashier cashier;
    setMessageService(&cashier);
    QTemporaryDir workstation;
    writeWorkstation(workstation.path(), args[2]);
    PathApl = workstation.path() + QLatin1Char('/');

    {
        cashdesk::TfrmKassa till;
        if (!shell::CheckPass(args[3], args[4], false)) {
            say(QStringLiteral("refused"));
            return 1;
        }
        gLoginOK = true;
        till.show();
        say(QStringLiteral("ready"));
        if (selling)
            sell(till, args[5].toDouble(), args[6].toInt(), args[7].toInt(), args.size() > 8 ? args[8].toUInt() : 1);
        else if (holding)
            hold(till, args.mid(5));
        else
            idle(till, args.mid(5));
        till.close();
    }
    setMessageService(nullptr);
    say(QStringLiteral("done"));
    return 0;
}
