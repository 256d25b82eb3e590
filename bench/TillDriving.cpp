#include "bench/TillDriving.h"

#include "core/app/AplConf.h"
#include "core/app/AplConfK.h"
#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/documents/TillSaleRecord.h"
#include "core/kinds/Kinds.h"
#include "core/posting/PostDocument.h"
#include "core/services/Rights.h"
#include "datakit/Users.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>

#include <fcntl.h>
#include <unistd.h>

#include <initializer_list>
#include <utility>

namespace lv::bench {

std::unique_ptr<cashdesk::TfrmKassa> openTill() {
    gLoginOK = true;
    auto till = std::make_unique<cashdesk::TfrmKassa>();
    // Over the settings file's defaults, read as the window was made.
    gTypeSkanerShtrih = 2;
    kSelSearch = 2;
    gAutoKassa = 0;
    fCalcSumSdacha = false;
    gQueryClose = false;
    till->resize(1024, 768);
    till->show();
    return till;
}

void scan(cashdesk::TfrmKassa& till, const QString& code) {
    till.searchEdit()->setText(code);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(till.searchEdit(), &enter);
}

void pressF9(cashdesk::TfrmKassa& till) {
    till.btnKassaClick();
    till.TimerProvDocTimer();
}

double timedF9(cashdesk::TfrmKassa& till) {
    QElapsedTimer t;
    t.start();
    pressF9(till);
    return t.nsecsElapsed() / 1e9;
}

bool sellRound(cashdesk::TfrmKassa& till, const std::function<void()>& enter, const std::function<double()>& pay,
               SaleRound& out, QString& error) {
    enter();
    till.btnNewSaveClick();
    const int stored = till.sale().id();
    settleLog();
    QElapsedTimer t;
    t.start();
    if (!PostDocument(kind::Raschod, stored, true)) {
        error = lastError();
        return false;
    }
    out.alone = t.nsecsElapsed() / 1e9;
    enter();
    settleLog();
    out.f9 = pay();
    if (!till.isReadOnly()) {
        error = QStringLiteral("F9 left the sale unposted");
        return false;
    }
    return true;
}

void setTillDefaults(int user, int sklad, int buyer, int project, int priceType) {
    for (const auto& [code, value] : std::initializer_list<std::pair<int, int>>{{defopt::SkladPrichod, sklad},
                                                                                {defopt::SkladRaschod, sklad},
                                                                                {defopt::KontraRaschod, buyer},
                                                                                {defopt::ProectRaschod, project},
                                                                                {defopt::TypeCenaRaschod, priceType}})
        test::setUserDefault(user, code, value);
}

void settleLog() {
    if (db::current().isServer())
        return;
    db::exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    // The first commit into an emptied log writes the log's header and syncs
    // it before its own rows: a till pays that once a checkpoint, not at
    // every sale. The log is begun again here by a write that changes
    // nothing (the file's own version number set to what it holds), so that
    // the measured commit pays for its own sync alone.
    const int version = db::scalar(QStringLiteral("PRAGMA user_version")).toInt();
    db::exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
    // What the benchmark wrote before without a sync (a shop of hundreds of
    // megabytes generated, a copy of it made) is written out by the system
    // later, whenever it chooses: a measured commit's sync would wait in the
    // disk's queue behind it, and the larger the shop the longer.
    // The file system is reached through the database's folder, never through
    // the database file: closing any descriptor of that file would drop every
    // lock this process holds on it, SQLite's shared one among them, and the
    // next program to close the database would take itself for its last user
    // and delete the log this one still writes.
    const QByteArray folder = QFile::encodeName(QFileInfo(db::current().path()).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

} // namespace lv::bench
