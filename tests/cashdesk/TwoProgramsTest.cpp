// The back office and a till program on one database at once: the till runs
// in a process of its own (lv_tillseller), this test program is the back
// office with its journal and its sale record on its own connection.
#include "core/app/Globals.h"
#include "core/app/UserRights.h"
#include "core/db/Query.h"
#include "core/documents/EditRules.h"
#include "core/documents/SaleRecord.h"
#include "core/kinds/Kinds.h"
#include "platform/PagedGrid.h"
#include "shell/Dispatch.h"
#include "shell/UnitGurnal.h"
#include "tests/cashdesk/TillProgram.h"
#include "tests/cashdesk/TillTestKit.h"

using namespace lv;
using namespace lv::test;

namespace {

int journalRow(shell::TfrmGurnal& journal, int id) {
    journal.RefreshGurnal();
    return journal.grid()->rows()->findRow({QStringLiteral("kod"), QStringLiteral("ID")}, {kind::Raschod, id});
}

TEST_F(TillTest, ATillProgramsSaleReachesTheJournalAndIsNotEditedWhileTheTillSavesIt) {
    gRightsReal = TRights{true, true, true, true, true, true};
    gDateFirst = QDateTime(QDate::currentDate(), QTime(0, 0));
    gDateEnd = gDateFirst.addDays(1);
    gSelectGurnal = 0x3FFF;
    shell::TfrmGurnal journal(spr::Gurnal);
    journal.OpenGurnal(spr::Gurnal);

    TillProgram till(QStringLiteral("hold"), folder.location().toText(), {kNailsCode, kPaintCode});
    ASSERT_EQ(till.next(), QStringLiteral("ready")) << till.boxes().toStdString();
    till.go();
    const QString saved = till.next();
    ASSERT_TRUE(saved.startsWith(QLatin1String("saved "))) << saved.toStdString() << till.boxes().toStdString();
    const int sale = saved.mid(6).toInt();
    ASSERT_GT(sale, 0);

    // The back office's journal lists the till's sale, unposted.
    const int row = journalRow(journal, sale);
    ASSERT_GE(row, 0);
    EXPECT_EQ(journal.grid()->rows()->value(row, QStringLiteral("fl_proved")).toInt(), 0);

    // While the till saves the sale, the back office opens it read-only and
    // its own save is refused.
    till.go();
    ASSERT_EQ(till.next(), QStringLiteral("saving"));
    {
        SaleRecord office;
        ASSERT_TRUE(office.load(sale));
        EXPECT_TRUE(office.isReadOnly());
        EXPECT_EQ(office.readOnlyReason(), ReadOnlyReason::LockedElsewhere);
        EXPECT_FALSE(office.save().ok());
        office.close();
    }
    till.go();
    ASSERT_EQ(till.next(), QStringLiteral("saved"));
    EXPECT_EQ(rowCount(QStringLiteral("tTabRaschod"), QStringLiteral("id_doc=%1").arg(sale)), 2);
    EXPECT_EQ(rowCount(QStringLiteral("tBlockingSprDoc")), 0) << "the till's lock ends with its save";

    // Once saved, the back office may open it for editing again; the till's
    // F9 then posts it and the journal shows it posted.
    {
        SaleRecord office;
        ASSERT_TRUE(office.load(sale));
        EXPECT_FALSE(office.isReadOnly());
        office.close();
    }
    till.go();
    EXPECT_EQ(till.next(), QStringLiteral("posted")) << till.boxes().toStdString();
    EXPECT_EQ(journal.grid()->rows()->value(journalRow(journal, sale), QStringLiteral("fl_proved")).toInt(), 1);
    EXPECT_DOUBLE_EQ(db::scalar(QStringLiteral("SELECT summadoc FROM tDocRaschod WHERE ID=%1").arg(sale)).toDouble(),
                     262.5);
    shell::clearWindowRegistry();
}

} // namespace
