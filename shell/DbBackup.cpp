#include "shell/DbBackup.h"

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/db/Backup.h"
#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/util/Messages.h"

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
        db::openShared(m_where, db::OpenMode::Exclusive);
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

QString TDbBackup::run() {
    if (!db::hasShared())
        return {};
    m_where = db::shared().location();
    // The backup's claim keeps every other program out from here to its end,
    // also while the database is closed for its copy.
    const std::unique_ptr<db::Backup> backup = db::backupOf(db::shared(), {copyPrograms});
    if (backup->closesDatabase()) {
        db::closeShared();
        onStatus(closedText());
    }
    const auto reopenIfClosed = [this] { return db::hasShared() || reopen(); };

    const QString stampText = stamp(now());
    if (!chooseArchiveFolder()) {
        reopenIfClosed();
        return {};
    }

    const QString target = PathArh + stampText + backup->copyName();
    const QString result = backup->copyTo(target);
    if (result != QLatin1String("ok") || !QFileInfo(target).isFile()) {
        // Nothing was copied: say so and offer nothing further.
        ShowMessage(QStringLiteral("БД НЕ СКОПИРОВАНА!\r") + result);
        reopenIfClosed();
        return {};
    }

    if (!backup->compactsInPlace()) {
        ShowMessage(copiedText(target) + QStringLiteral("\r") + serverCompactionText());
        if (AskDeleteYesNo(QStringLiteral("Очистить журнал событий?")) && reopenIfClosed())
            db::exec(QStringLiteral("DELETE FROM tListActionUsers"));
        reopenIfClosed();
        return target;
    }
    if (AskYesNo(copiedText(target) + QStringLiteral("\rСжать рабочую БД?"), MsgType::Warning)) {
        bool compact = true;
        if (AskDeleteYesNo(QStringLiteral("Очистить журнал событий?"))) {
            compact = reopenIfClosed();
            if (compact) {
                db::exec(QStringLiteral("DELETE FROM tListActionUsers"));
                db::closeShared();
                onStatus(closedText());
            }
        }
        if (compact) {
            const QString inPlace = backup->compactInPlace();
            if (inPlace != QLatin1String("ok"))
                ShowMessage(QStringLiteral("Рабочая БД не сжата!\r") + inPlace);
        }
    }
    reopenIfClosed();
    return target;
}

} // namespace lv::shell
