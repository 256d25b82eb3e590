/*
 * Compacts a database by having SQLite write a fresh copy with VACUUM INTO. For an in-place run
 * the copy is then renamed over the source, so the source stays as it was until the copy is
 * complete.
 */
#include "shell/PendingCore.h"

#include "core/db/Database.h"
#include "core/db/Query.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lv::pending {

QString CompactDatabase(const QString& source, const QString& target) {
    const bool inPlace = target.isEmpty();
    const QString to = inPlace ? QFileInfo(source).absolutePath() + QStringLiteral("/TMPfiles.db") : target;
    try {
        // VACUUM INTO refuses a target that already has content, so a leftover from an earlier run
        // must go first.
        QFile::remove(to);
        {
            // The inner block ends the connection's life before the rename below replaces the file
            // it had open.
            auto c = db::openSeparate(source, db::OpenMode::Shared);
            db::exec(QStringLiteral("VACUUM INTO :pFile"), {{":pFile", to}}, *c);
        }
        if (!QFileInfo(to).isFile())
            return QStringLiteral("Файл не создан: ") + to;
        if (inPlace && std::rename(QFile::encodeName(to).constData(), QFile::encodeName(source).constData()) != 0)
            return QStringLiteral("Не удалось заменить файл базы данных");
        return QStringLiteral("ok");
    } catch (const db::DbError& e) {
        QFile::remove(to);
        return e.text();
    }
}

} // namespace lv::pending
