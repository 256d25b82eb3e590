#include "core/db/sqlite/Compaction.h"

#include "core/db/Query.h"
#include "core/db/sqlite/SqliteConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace lv::db {

namespace {

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Puts a file's (or folder's) contents on disk before it replaces anything.
void syncToDisk(const QString& path) {
    const QByteArray p = QFile::encodeName(path);
    const int fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Removes a file when it exists; false when it stays.
bool removeIfExists(const QString& path) {
    return !QFileInfo::exists(path) || QFile::remove(path);
}

struct CompactionFailed {
    QString text;
};

[[noreturn]] void fail(const QString& text) {
    throw CompactionFailed{text};
}

// Writes the compacted copy of the open database into `copyPath` and checks
// that it reads as a sound database. The copy has the pages a new database
// gets: a shop's older file takes the smaller pages at its compaction.
void writeCheckedCopy(Connection& c, const QString& copyPath) {
    exec(QStringLiteral("PRAGMA page_size=%1").arg(kPageSize), {}, c);
    exec(QStringLiteral("VACUUM INTO :pFile"), {{":pFile", copyPath}}, c);
    exec(QStringLiteral("ATTACH DATABASE :pFile AS lvCompacted"), {{":pFile", copyPath}}, c);
    QString check;
    try {
        check = scalar(QStringLiteral("PRAGMA lvCompacted.quick_check"), {}, c).toString();
    } catch (...) {
        exec(QStringLiteral("DETACH DATABASE lvCompacted"), {}, c);
        throw;
    }
    exec(QStringLiteral("DETACH DATABASE lvCompacted"), {}, c);
    if (check != QLatin1String("ok"))
        fail(QStringLiteral("Сжатая копия базы данных повреждена: %1").arg(check));
    syncToDisk(copyPath);
}

// Gives the complete copy the target's name in one step.
void replaceWith(const QString& copyPath, const QString& target) {
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(copyPath).toStdString(), QFile::encodeName(target).toStdString(), ec);
    if (ec)
        fail(QStringLiteral("Не удалось заменить файл %1:\r%2")
                 .arg(native(target), QString::fromLocal8Bit(ec.message().c_str())));
    syncToDisk(QFileInfo(target).absolutePath());
}

void compactInPlace(const QString& source, const QString& folder) {
    if (isOpenInProcess(source))
        fail(QStringLiteral("База данных открыта! Перед сжатием закройте соединение с ней:\r%1").arg(native(source)));
    const QString copyPath = QDir(folder).filePath(kCompactTempName);
    // Exclusive: no other program may have the file open while it is replaced.
    auto c = openSeparate(source, OpenMode::Exclusive);
    if (!removeIfExists(copyPath))
        fail(QStringLiteral("Не удалось удалить файл %1").arg(native(copyPath)));
    try {
        writeCheckedCopy(*c, copyPath);
        // Leave no write-ahead log behind: one left beside the new file would
        // be replayed into it at the next open.
        const QString mode = scalar(QStringLiteral("PRAGMA journal_mode=DELETE"), {}, *c).toString();
        if (mode.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0 ||
            QFileInfo(source + QStringLiteral("-wal")).size() > 0)
            fail(QStringLiteral("Не удалось закрыть журнал базы данных: %1").arg(native(source)));
        replaceWith(copyPath, source);
    } catch (...) {
        QFile::remove(copyPath);
        throw;
    }
}

void compactInto(const QString& source, const QString& target) {
    if (isOpenInProcess(target))
        fail(QStringLiteral("Файл открыт программой: %1").arg(native(target)));
    const QString targetFolder = QFileInfo(target).absolutePath();
    if (!QFileInfo(targetFolder).isDir())
        fail(QStringLiteral("Папка не найдена: %1").arg(native(targetFolder)));
    QString copyPath;
    {
        // A unique empty file beside the target, so that the rename stays on
        // one file system.
        QTemporaryFile tmp(QDir(targetFolder).filePath(QStringLiteral("TMPfiles-XXXXXX.db")));
        tmp.setAutoRemove(false);
        if (!tmp.open())
            fail(
                QStringLiteral("Не удалось создать файл в папке %1:\r%2").arg(native(targetFolder), tmp.errorString()));
        copyPath = tmp.fileName();
    }
    try {
        QFile::remove(copyPath); // VACUUM INTO writes a new file
        auto c = openSeparate(source, OpenMode::Shared);
        writeCheckedCopy(*c, copyPath);
        c.reset();
        // A log of an older file under the target's name would be replayed
        // into the new one.
        for (const char* suffix : {"-wal", "-shm"})
            if (!removeIfExists(target + QLatin1String(suffix)))
                fail(QStringLiteral("Не удалось удалить файл %1").arg(native(target + QLatin1String(suffix))));
        replaceWith(copyPath, target);
    } catch (...) {
        QFile::remove(copyPath);
        throw;
    }
}

} // namespace

QString CompactDatabase(const QString& sourcePath, const QString& targetPath, const QString& workFolder) {
    try {
        if (!QFileInfo(sourcePath).isFile())
            return QStringLiteral("Файл базы данных не найден:\r%1").arg(native(sourcePath));
        const QString source = canonicalFilePath(sourcePath);
        const bool inPlace = targetPath.trimmed().isEmpty() || canonicalFilePath(targetPath) == source;
        if (inPlace) {
            const bool namesFolder = sourcePath.contains(QLatin1Char('/')) || sourcePath.contains(QLatin1Char('\\'));
            compactInPlace(source, namesFolder || workFolder.isEmpty() ? QFileInfo(source).absolutePath() : workFolder);
        } else {
            compactInto(source, QFileInfo(targetPath).absoluteFilePath());
        }
        return QStringLiteral("ok");
    } catch (const CompactionFailed& e) {
        return e.text;
    } catch (const DbError& e) {
        return e.text();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Ошибка при сжатии базы данных");
    }
}

void removeStaleCompactionCopy(const QString& databasePath) {
    const QString copy = QDir(QFileInfo(databasePath).absolutePath()).filePath(kCompactTempName);
    if (isOpenInProcess(copy))
        return;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(copy + QLatin1String(suffix));
}

} // namespace lv::db
