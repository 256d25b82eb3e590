// What the front asks of the file: its connections, its dialect, a new
// file, the query editor's connection and the backup by compaction.
#include "core/db/sqlite/FileWing.h"

#include "core/db/StatementGuard.h"
#include "core/db/sqlite/Compaction.h"
#include "core/db/sqlite/SqliteConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lv::db {

namespace {

// The file is compacted into its copy, and in place, with no connection of
// this program open on it; the claim keeps every other program out from the
// moment the backup begins (while this program still has it open) to its end.
class FileBackup final : public Backup {
public:
    explicit FileBackup(const QString& path) : m_path(path), m_claim(path, OpenMode::Exclusive) {}

    bool closesDatabase() const override { return true; }
    QString copyName() const override { return QFileInfo(m_path).fileName(); }
    QString copyTo(const QString& target) override { return CompactDatabase(m_path, target); }
    bool compactsInPlace() const override { return true; }
    QString compactInPlace() override { return CompactDatabase(m_path); }

private:
    QString m_path;
    FileClaim m_claim;
};

class FileWing final : public EngineWing {
public:
    const Dialect& dialect() const override { return fileDialect(); }
    std::unique_ptr<ConnectionBackend> connect(Connection& front) const override {
        return std::make_unique<SqliteConnection>(front);
    }
    bool readableByQt() const override { return true; }
    std::unique_ptr<Connection> openEmpty(const Location& where) const override {
        if (QFileInfo::exists(where.path))
            throw DbError(DbError::Kind::Statement,
                          QStringLiteral("Файл уже существует:\r%1").arg(QDir::toNativeSeparators(where.path)));
        createEmptyFile(where.path);
        try {
            return openSeparate(where, OpenMode::Exclusive);
        } catch (...) {
            QFile::remove(where.path);
            throw;
        }
    }
    std::unique_ptr<Connection> openGuarded(const Location& where, OpenMode mode,
                                            GuardedConnection::State* state) const override {
        return openGuardedFile(where, mode, state);
    }
    QString refusalText(const QString& engineText, const Location&) const override {
        // The engine's word for a statement the user stopped.
        return engineText.trimmed() == QLatin1String("interrupted") ? statementStoppedText() : engineText;
    }
    std::unique_ptr<Backup> backup(Connection& c, const BackupOptions&) const override {
        return std::make_unique<FileBackup>(c.path());
    }
    void removeStaleCompactionFiles(Connection& c) const override { removeStaleCompactionCopy(c.path()); }
};

} // namespace

const EngineWing& fileWing() {
    static const FileWing wing;
    return wing;
}

} // namespace lv::db
