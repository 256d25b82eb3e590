#include "core/services/SharedDiscounts.h"

#include "core/app/StartValues.h"
#include "core/db/Query.h"
#include "core/params/ParApl.h"
#include "core/util/Messages.h"

#include <QFileInfo>

namespace lv {

QString sharedDiscountDbMessage() {
    return QStringLiteral("Ошибка при доступе к базе данных скидок!");
}

bool isSharedDiscountDb(db::Connection& c) {
    const QStringList columns = db::columnNames(QStringLiteral("tDiskont"), c);
    for (const char* col : {"ID", "NumCard", "Procent", "Koment", "dt_card", "sum_start", "napominanie", "KontraName"})
        if (!columns.contains(QLatin1String(col), Qt::CaseInsensitive))
            return false;
    return true;
}

void closeSharedDiscountDb() {
    setDiscountConnection(nullptr);
    gShareDK = false;
}

bool openSharedDiscountDb(db::Connection& main) {
    closeSharedDiscountDb();
    QString path = GetParApl(par::SharedDiscountDb, main).toString().trimmed();
    if (path.isEmpty() || path == QLatin1String("0"))
        return false;
    // A configured file that cannot be reached is said: the shop would
    // otherwise sell without the shared cards and not know it.
    if (!QFileInfo(path).isFile()) {
        ShowMessage(sharedDiscountDbMessage());
        return false;
    }
    try {
        auto c = db::openSeparate(path, db::OpenMode::Shared);
        if (!isSharedDiscountDb(*c)) {
            ShowMessage(sharedDiscountDbMessage());
            return false;
        }
        setDiscountConnection(std::move(c));
    } catch (const db::DbError&) {
        ShowMessage(sharedDiscountDbMessage());
        return false;
    }
    gShareDK = true;
    return true;
}

void createSharedDiscountDb(const QString& path) {
    if (QFileInfo::exists(path))
        throw db::DbError(db::DbError::Kind::Statement, QStringLiteral("Файл уже существует:\r%1").arg(path));
    db::createEmptyFile(path);
    auto c = db::openSeparate(path, db::OpenMode::Shared);
    db::exec(QStringLiteral("CREATE TABLE tDiskont (ID INTEGER PRIMARY KEY AUTOINCREMENT, NumCard TEXT, Procent REAL, "
                            "Koment TEXT, dt_card TEXT, sum_start REAL, napominanie INTEGER, KontraName TEXT)"),
             {}, *c);
    db::exec(QStringLiteral("CREATE INDEX ix_tDiskont_NumCard ON tDiskont (NumCard)"), {}, *c);
}

} // namespace lv
