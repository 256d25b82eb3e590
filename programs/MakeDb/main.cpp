// Build tool: writes the delivered empty database, or (--exchange) the empty
// exchange file the export fills.
//   lv_makedb [--if-missing] [--exchange] <path>
#include "core/content/DatabaseBuilder.h"
#include "core/exchange/ExchangeFile.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // Both switches are taken out wherever they stand, even repeated, so exactly one argument, the
    // path, must remain. A mistyped switch beside a path makes two and ends with code 2.
    const bool ifMissing = args.removeAll(QStringLiteral("--if-missing")) > 0;
    const bool exchangeFile = args.removeAll(QStringLiteral("--exchange")) > 0;
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: lv_makedb [--if-missing] [--exchange] <path>\n");
        return 2;
    }
    const QString path = args.first();
    // A path that exists is not handed to either builder: with --if-missing that counts as
    // success, without it the tool ends with code 1.
    if (QFileInfo::exists(path)) {
        if (ifMissing)
            return 0;
        std::fprintf(stderr, "%s exists\n", qPrintable(path));
        return 1;
    }
    try {
        if (exchangeFile) {
            lv::exchange::ensureTemplate(path);
        } else {
            lv::content::createDeliveredDatabase(path);
        }
    } catch (const lv::db::DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
