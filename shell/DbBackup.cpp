#include "shell/DbBackup.h"

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/services/Compaction.h"
#include "core/util/Messages.h"
#include "shell/Login.h"

#include <QDir>
#include <QFileInfo>

namespace lv::shell {

namespace {
QString openedText() {
    return QStringLiteral("База данных открыта...");
}
QString closedText() {
    return QStringLiteral("База данных закрыта...");
}
QString openFailedText() {
    return QStringLiteral("Ошибка при открытии БД...!");
}
} // namespace

QString TDbBackup::stamp(const QDateTime& at) {
    const QDate d = at.date();
    const QTime t = at.time();
    return QStringLiteral("%1%2%3-%4%5-").arg(d.day()).arg(d.month()).arg(d.year()).arg(t.hour()).arg(t.minute());
}

bool TDbBackup::reopen() {
    try {
        db::openShared(databaseFilePath(), db::OpenMode::Exclusive);
        onStatus(openedText());
        return true;
    } catch (const db::DbError&) {
        ShowMessage(openFailedText());
        return false;
    }
}

QString TDbBackup::defaultArchiveFolder() {
    return PathApl + QStringLiteral("ArhDB/");
}

bool TDbBackup::chooseArchiveFolder() {
    if (PathArh.isEmpty())
        PathArh = defaultArchiveFolder();
    if (QFileInfo(PathArh).isDir())
        return true;
    // The program's own archive folder is simply made. A folder the shop
    // chose instead is never made up: it may be a drive not plugged in, and
    // copies made in its place would not be where anyone looks for them; the
    // user is asked where to put them.
    if (QDir::cleanPath(PathArh) == QDir::cleanPath(defaultArchiveFolder()) && QDir().mkpath(PathArh))
        return true;
    // The dialog starts where the copies belong: the archive folder, or as
    // near to it as there is a folder.
    QString start = QDir::cleanPath(PathArh);
    while (!QFileInfo(start).isDir()) {
        const QString parent = QFileInfo(start).absolutePath();
        if (parent == start)
            break;
        start = parent;
    }
    QString folder = messages().folderName(QStringLiteral("Выбор каталога"), start);
    if (folder.isEmpty())
        return false;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    PathArh = folder;
    return true;
}

QString TDbBackup::copiedText(const QString& target) {
    return QStringLiteral("БД СКОПИРОВАНА!\rКопия: ") + QDir::toNativeSeparators(target);
}

QString TDbBackup::serverCompactionText() {
    return QStringLiteral("Базу данных на сервере сжимает сам сервер (автоочистка): отдельно сжимать ее не нужно.");
}

QString TDbBackup::runOnServer() {
    // The connection stays open: its hold keeps every other program out for
    // as long as the dump runs, which reads the database over a connection
    // of its own.
    db::Connection& c = db::shared();
    const QString stampText = stamp(now());
    if (!chooseArchiveFolder())
        return {};
    const QString target = PathArh + stampText + c.location().name + QStringLiteral(".dump");
    const QString result = DumpServerDatabase(c, target, pgDumps());
    if (result != QLatin1String("ok") || !QFileInfo(target).isFile()) {
        ShowMessage(QStringLiteral("БД НЕ СКОПИРОВАНА!\r") + result);
        return {};
    }
    ShowMessage(copiedText(target) + QStringLiteral("\r") + serverCompactionText());
    if (AskDeleteYesNo(QStringLiteral("Очистить журнал событий?")))
        db::exec(QStringLiteral("DELETE FROM tListActionUsers"));
    return target;
}

QString TDbBackup::run() {
    if (db::hasShared() && db::shared().isServer())
        return runOnServer();
    const QString source = databaseFilePath();
    const db::FileClaim claim(source, db::OpenMode::Exclusive);
    db::closeShared();
    onStatus(closedText());

    const QString stampText = stamp(now());
    if (!chooseArchiveFolder()) {
        reopen();
        return {};
    }

    const QString target = PathArh + stampText + DBFName;
    const QString result = CompactDatabase(source, target);
    if (result != QLatin1String("ok") || !QFileInfo(target).isFile()) {
        // Nothing was copied: say so and offer nothing further.
        ShowMessage(QStringLiteral("БД НЕ СКОПИРОВАНА!\r") + result);
        reopen();
        return {};
    }

    if (AskYesNo(copiedText(target) + QStringLiteral("\rСжать рабочую БД?"), MsgType::Warning)) {
        bool compact = true;
        if (AskDeleteYesNo(QStringLiteral("Очистить журнал событий?"))) {
            compact = reopen();
            if (compact) {
                db::exec(QStringLiteral("DELETE FROM tListActionUsers"));
                db::closeShared();
                onStatus(closedText());
            }
        }
        if (compact) {
            const QString inPlace = CompactDatabase(source, QString());
            if (inPlace != QLatin1String("ok"))
                ShowMessage(QStringLiteral("Рабочая БД не сжата!\r") + inPlace);
        }
    }
    if (!db::hasShared())
        reopen();
    return target;
}

} // namespace lv::shell
