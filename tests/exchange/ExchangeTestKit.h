#pragma once

// Two databases of the programs side by side: the test folder's own (the
// shared connection, where documents are imported and posted) and a source
// database on a connection of its own, from which documents are exported.

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/app/UserRights.h"
#include "core/db/Query.h"
#include "core/exchange/ExchangeFile.h"
#include "core/exchange/ExportDocs.h"
#include "core/exchange/ImportDocs.h"
#include "core/services/Rights.h"
#include "tests/fixtures/Builders.h"
#include "tests/fixtures/TestDb.h"
#include "tests/fixtures/Users.h"

#include <QCryptographicHash>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace lv::test {

using namespace lv::exchange;

inline QByteArray fileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

class ExchangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        gUser.ID = 1;
        gUser.Level = 0;
        // The importing user may create what an import makes.
        resetRights();
        gRightsPost.fill(true);
        gRightsReal.fill(true);
        copyDeliveredDatabase(sourcePath());
        source = db::openSeparate(sourcePath());
        src = std::make_unique<Builder>(*source);
        // The importing user's defaults in the test folder's database.
        Builder here;
        homeSklad = here.warehouse(QStringLiteral("Основной склад"));
        homeKontra = here.counterparty(QStringLiteral("Поставщик по умолчанию"));
        homeBuyer = here.counterparty(QStringLiteral("Покупатель по умолчанию"));
        homeProect = here.project(QStringLiteral("Основной проект"));
        for (auto [code, value] : {std::pair{defopt::SkladPrichod, homeSklad},
                                   {defopt::SkladRaschod, homeSklad},
                                   {defopt::KontraPrichod, homeKontra},
                                   {defopt::KontraRaschod, homeBuyer},
                                   {defopt::ProectPrichod, homeProect},
                                   {defopt::ProectRaschod, homeProect}})
            setUserDefault(1, code, value);
    }
    void TearDown() override {
        src.reset();
        source.reset();
    }

    QString sourcePath() const { return folder.path() + QStringLiteral("source.db"); }
    QString exportFolder() const { return folder.path(); }
    QString exported() const { return exportFilePath(exportFolder()); }

    // Exports from the source database; the outcome must be a success.
    void exportKind(int kind, const QDate& begin, const QDate& end, QSet<int> ticked = {}, int priceType = 0) {
        ExportRequest r;
        r.kind = kind;
        r.begin = begin;
        r.end = end;
        r.ticked = std::move(ticked);
        r.priceType = priceType;
        r.folder = exportFolder();
        const ExportOutcome o = exportDocuments(r, *source);
        ASSERT_TRUE(o.ok) << o.message.toStdString();
        ASSERT_EQ(o.message, QStringLiteral("Данные успешно выгружены!"));
    }

    // Imports a file into the test folder's database.
    ImportResult importFile(const QString& path) {
        auto file = openForImport(path);
        return importDocuments(*file, fileChecksum(path), db::current());
    }

    // A value of the exported file.
    QVariant inFile(const QString& sql) {
        auto f = db::openSeparate(exported(), db::OpenMode::ReadOnly);
        return db::scalar(sql, {}, *f);
    }

    TestProgramFolder folder;
    std::unique_ptr<db::Connection> source;
    std::unique_ptr<Builder> src;
    int homeSklad = 0;
    int homeKontra = 0;
    int homeBuyer = 0;
    int homeProect = 0;
};

} // namespace lv::test
