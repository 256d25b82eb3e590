/*
 * Copies a file in pieces through QSaveFile, so that the target name changes hands only at the
 * final commit. A missing source or a short copy returns false, while failures to open or write
 * throw; leaving without a commit discards the partial copy.
 */
#include "core/services/FileCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace lv {

bool CopyFileChecked(const QString& sourcePath, const QString& targetPath) {
    if (targetPath.isEmpty() || !QFileInfo(sourcePath).isFile())
        return false;
    QFile in(sourcePath);
    if (!in.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Не удалось открыть файл %1:\r%2")
                            .arg(QDir::toNativeSeparators(sourcePath), in.errorString()));
    QSaveFile out(targetPath);
    if (!out.open(QIODevice::WriteOnly))
        throw FileError(QStringLiteral("Не удалось создать файл %1:\r%2")
                            .arg(QDir::toNativeSeparators(targetPath), out.errorString()));
    const qint64 size = in.size();
    qint64 copied = 0;
    QByteArray buffer;
    // Pieces are up to 1 MiB. An empty result means either the end of the file or a read error,
    // which is why the bytes are counted and compared with the size afterwards.
    while (!(buffer = in.read(1 << 20)).isEmpty()) {
        if (out.write(buffer) != buffer.size())
            throw FileError(QStringLiteral("Ошибка записи в файл %1:\r%2")
                                .arg(QDir::toNativeSeparators(targetPath), out.errorString()));
        copied += buffer.size();
    }
    if (copied != size) {
        out.cancelWriting();
        return false;
    }
    if (!out.commit())
        throw FileError(QStringLiteral("Ошибка записи в файл %1:\r%2")
                            .arg(QDir::toNativeSeparators(targetPath), out.errorString()));
    return true;
}

} // namespace lv
