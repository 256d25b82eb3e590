#pragma once

// Two databases of the programs side by side: the test folder's own (the
// shared connection, where documents are imported and posted) and a source
// database on a connection of its own, from which documents are exported.

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/app/UserRights.h"
#include "core/db/Query.h"
#include "core/db/RowWriter.h"
#include "core/exchange/ExchangeFile.h"
#include "core/exchange/ExportDocs.h"
#include "core/exchange/ImportDocs.h"
#include "core/services/Rights.h"
#include "datakit/Builders.h"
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

// The first row of the table with that name, 0 when there is none.
inline int idByName(const QString& table, const QString& name) {
    return db::scalar(QStringLiteral("SELECT ID FROM %1 WHERE name=:pName").arg(table), {{":pName", name}}).toInt();
}

// An exchange file written by hand, as another program or a person could
// write one: rows with whatever values a test gives.
class HandFile {
public:
    explicit HandFile(QString path) : m_path(std::move(path)) {
        QFile::remove(m_path);
        createExchangeFile(m_path);
        m_c = db::openSeparate(m_path);
    }
    int row(const QString& table, const db::ColumnValues& values) {
        return static_cast<int>(db::insertRow(table, values, *m_c));
    }
    db::Connection& connection() { return *m_c; }
    // The file as an export leaves it: closed, no journal beside it.
    const QString& done() {
        if (m_c) {
            db::exec(QStringLiteral("PRAGMA journal_mode=DELETE"), {}, *m_c);
            m_c.reset();
        }
        return m_path;
    }

private:
    QString m_path;
    std::unique_ptr<db::Connection> m_c;
};

class ExchangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        gUser.ID = 1;
        gUser.Level = 0;
        // The importing user may create what an import makes.
        resetRights();
        gRightsPost.fill(true);
        gRightsReal.fill(true);
        // The other shop's database, on the same engine as this one's.
        source = db::openSeparate(sourceDb.location());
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
        ASSERT_EQ(o.message, exportedMessage(o.leftOut));
        leftOut = o.leftOut;
    }
    static QString exportedMessage(const QStringList& leftOut) {
        if (leftOut.isEmpty())
            return QStringLiteral("Данные успешно выгружены!");
        return QStringLiteral("Данные успешно выгружены!\rСтроки изделий не выгружаются (изделие есть только в этой "
                              "базе), пропущены:\r") +
               leftOut.join(QLatin1Char('\r'));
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
    FreshDatabase sourceDb;
    std::unique_ptr<db::Connection> source;
    std::unique_ptr<Builder> src;
    int homeSklad = 0;
    int homeKontra = 0;
    int homeBuyer = 0;
    int homeProect = 0;
    QStringList leftOut; // of the last export
};

} // namespace lv::test
