// The table of document kinds held against the delivered database: every
// table and column an entry names exists (the kinds' own tables among them),
// and the entries and the posting engine agree on each kind's tables.
#include "core/documents/DocSpec.h"

#include "core/db/Query.h"
#include "core/kinds/DocKinds.h"
#include "core/kinds/Kinds.h"
#include "core/posting/GroupPosting.h"
#include "tests/fixtures/TestDb.h"

#include <gtest/gtest.h>

namespace lv::test {
namespace {

// Walks the document kinds from kind::First to kind::Last and compares each entry with the
// database schema and with what the posting engine answers for the same kind. The test hands an
// entry to expectEntry, which gathers the columns that its header, line table, working table and
// reference books must have and passes them to expectColumns. The fixture's folder supplies the
// connection whose schema is read; no document is stored.
class DocSpecTest : public ::testing::Test {
protected:
    TestProgramFolder folder;

    // The ASSERT leaves just this helper when the table is absent, so the caller goes on to its
    // other tables. A missing column is reported by name and the rest are still checked.
    void expectColumns(const QString& table, const QStringList& columns) {
        SCOPED_TRACE(table.toStdString());
        const QStringList present = db::columnNames(table, folder.connection());
        ASSERT_FALSE(present.isEmpty()) << "no such table";
        for (const QString& c : columns)
            EXPECT_TRUE(present.contains(c, Qt::CaseInsensitive)) << c.toStdString();
    }
    void expectEntry(const DocSpec& s) {
        SCOPED_TRACE(s.name.toStdString());
        QStringList header{QStringLiteral("ID"),          QStringLiteral("numdoc"),          QStringLiteral("dt_doc"),
                           QStringLiteral("kod_vid_doc"), QStringLiteral("id_user_creater"), QStringLiteral("id_user"),
                           QStringLiteral("fl_proved"),   QStringLiteral("fl_actual")};
        for (const RefField& r : s.refs)
            header << r.column;
        if (s.priced)
            header << QStringLiteral("summadoc") << QStringLiteral("ndsSummaDoc") << QStringLiteral("id_typeCena")
                   << QStringLiteral("ndsInSumma");
        expectColumns(s.headerTable(), header);
        // Both checks are equivalences: a line table named by an entry without lines fails, and so
        // does a working table named without LineStore::WorkingCopy.
        EXPECT_EQ(s.hasLines(), !s.lineTable().isEmpty());
        EXPECT_EQ(s.lines == LineStore::WorkingCopy, !s.workTable.isEmpty());
        if (s.hasLines())
            expectColumns(s.lineTable(), QStringList{QStringLiteral("ID"), QStringLiteral("id_doc")} + s.lineColumns);
        if (s.lines == LineStore::WorkingCopy)
            expectColumns(s.workTable, QStringList{QStringLiteral("ID"), QStringLiteral("id_doc"),
                                                   QStringLiteral("ID_Str_tab"), QStringLiteral("Modific")} +
                                           s.lineColumns);
        // A reference kind for which refTable gives an empty name has no book to look into, so
        // just its header column is checked.
        for (const RefField& r : s.refs)
            if (const QString book = refTable(r.refKind); !book.isEmpty())
                expectColumns(book, {QStringLiteral("ID"), QStringLiteral("name")});
    }
};

TEST_F(DocSpecTest, EveryKindsEntryNamesTablesAndColumnsThatExist) {
    for (int k = kind::First; k <= kind::Last; ++k) {
        const DocSpec& s = docSpec(k);
        EXPECT_EQ(s.kind, k);
        expectEntry(s);
        // The entry and the posting engine name the same tables and posting.
        EXPECT_EQ(GetDocTableName(k), s.headerTable());
        EXPECT_EQ(GetDocTabTableName(k), s.lineTable());
        EXPECT_EQ(isPostingKind(k), s.posting());
        EXPECT_EQ(postedHeaderTables().contains(s.headerTable()), s.posting()) << k;
        EXPECT_EQ(s.logSaveCode(), action::saved(k));
    }
    // The till sale has an entry of its own outside the loop, and it is held against the schema
    // alone.
    expectEntry(tillSaleSpec());
    // One past the last kind must throw rather than give some other kind's entry.
    EXPECT_THROW(docSpec(kind::Last + 1), std::out_of_range);
    EXPECT_EQ(GetDocTableName(kind::Opening), QString());
    EXPECT_FALSE(isPostingKind(kind::PP) || isPostingKind(kind::Schet) || isPostingKind(kind::SakPost));
}

} // namespace
} // namespace lv::test
