// The guarded posting entry, group posting and period closing.
#include "tests/fixtures/PostingFixture.h"

#include "core/params/ParApl.h"
#include "core/posting/GroupPosting.h"
#include "core/posting/PostChecked.h"
#include "core/stock/StockQueries.h"
#include "core/work/WorkJob.h"
#include "tests/fixtures/DbHolder.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/StatementPlans.h"

#include <QRandomGenerator>

#include <QThread>
#include <functional>
#include <set>
#include <tuple>
#include <utility>

namespace lv::test {
namespace {

const QString kBan =
    QStringLiteral("Установлен запрет на изменение движений!\rОбратитесь за помощью к администратору!");
const QString kSequence = QStringLiteral("Возможно нарушение последовательности!\rдокументов. Продолжить?");

class GuardedPostingTest : public PostingTest {
protected:
    MessageHook hook;

    bool checked(int kind, int id, bool mode, QString& message) {
        const QDateTime dt = db::fromDbDateTime(
            db::scalar(QStringLiteral("SELECT dt_doc FROM %1 WHERE ID=%2").arg(GetDocTableName(kind)).arg(id)));
        return PostDocumentChecked(kind, id, mode, message, dt);
    }
    int actual(int kind, int id) {
        return scalarInt(QStringLiteral("SELECT fl_actual FROM %1 WHERE ID=%2").arg(GetDocTableName(kind)).arg(id));
    }
    // A document stored as posted but with no register rows and not current,
    // as an out-of-order posting leaves the later ones.
    void markPostedNotCurrent(int kind, int id) {
        db::exec(
            QStringLiteral("UPDATE %1 SET fl_proved=1, fl_actual=0 WHERE ID=%2").arg(GetDocTableName(kind)).arg(id));
    }
};

TEST_F(GuardedPostingTest, ChangeBanHoldsBackOrdinaryUsersBeforeTheDayOfTheLastMovement) {
    mustPost(kind::Prichod, b.receipt(day(12), w1, supplier, {{goods, 10, 10}}));
    struct Case {
        int level;
        int p19;
        QDateTime date;
        bool banned;
    } cases[] = {
        {2, 1, day(10), true},  {3, 1, day(10), true},  {2, 0, day(10), false},
        {1, 1, day(10), false}, {0, 1, day(10), false}, {2, 1, day(12, 8), false}, // same day counts as not before
        {2, 1, day(13), false},
    };
    // Postings let through ahead of the current receipt ask about the
    // sequence of documents; they go on.
    hook.setDefaultAnswer(MsgResult::Yes);
    for (const Case& tc : cases) {
        SCOPED_TRACE(testing::Message() << "level " << tc.level << " p19 " << tc.p19 << " "
                                        << tc.date.toString().toStdString());
        gUser.Level = tc.level;
        SetParApl(par::BanDeleteDocs, tc.p19);
        const int bank = b.bankLine(tc.date, buyer, 100);
        QString message;
        const bool ok = checked(kind::VipBank, bank, true, message);
        if (tc.banned) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(message, kBan);
            EXPECT_FALSE(isPosted(kind::VipBank, bank));
        } else {
            EXPECT_TRUE(ok) << message.toStdString();
            EXPECT_NE(message, kBan);
        }
    }
}

TEST_F(GuardedPostingTest, PostingAheadOfACurrentLaterDocumentAsksFirst) {
    const int later = b.receipt(day(15), w1, supplier, {{goods, 10, 10}});
    mustPost(kind::Prichod, later);
    const int between = b.bankLine(day(12), buyer, 50);
    mustPost(kind::VipBank, between);
    const int bank = b.bankLine(day(10), buyer, 100);

    QString message = QStringLiteral("old");
    hook.answer(MsgResult::No);
    EXPECT_FALSE(checked(kind::VipBank, bank, true, message));
    EXPECT_EQ(message, QString());
    EXPECT_EQ(hook.last(), kSequence);
    EXPECT_FALSE(isPosted(kind::VipBank, bank));
    EXPECT_EQ(actual(kind::Prichod, later), 1);

    hook.answer(MsgResult::Yes);
    EXPECT_TRUE(checked(kind::VipBank, bank, true, message)) << message.toStdString();
    EXPECT_TRUE(isPosted(kind::VipBank, bank));
    EXPECT_EQ(actual(kind::VipBank, bank), 1);
    // Everything from the document's date to the latest current one is to be
    // posted again in order.
    EXPECT_EQ(actual(kind::Prichod, later), 0);
    EXPECT_EQ(actual(kind::VipBank, between), 0);
}

// Stands in for a user who takes a moment over the first question: meanwhile
// another program does its work. Answers and records through the hook.
class AnotherProgramMeanwhile final : public MessageService {
public:
    AnotherProgramMeanwhile(MessageService& hook, std::function<void()> work) : m_hook(hook), m_work(std::move(work)) {
        setMessageService(this);
    }
    ~AnotherProgramMeanwhile() override { setMessageService(&m_hook); }

    void showMessage(const QString& text) override { m_hook.showMessage(text); }
    MsgResult messageDlg(const QString& text, MsgType type, MsgButtons buttons, const QString& caption) override {
        if (m_work)
            std::exchange(m_work, {})();
        return m_hook.messageDlg(text, type, buttons, caption);
    }
    std::optional<QString> inputQuery(const QString& caption, const QString& prompt, const QString& value) override {
        return m_hook.inputQuery(caption, prompt, value);
    }
    QString openFileName(const QString& caption, const QString& dir, const QString& filter) override {
        return m_hook.openFileName(caption, dir, filter);
    }
    QString saveFileName(const QString& caption, const QString& dir, const QString& filter) override {
        return m_hook.saveFileName(caption, dir, filter);
    }
    QString folderName(const QString& caption, const QString& dir) override { return m_hook.folderName(caption, dir); }

private:
    MessageService& m_hook;
    std::function<void()> m_work;
};

// Two programs on one database: this one posts a write-off of the 3rd on a
// connection of its own, and while its user answers a question the other
// posts a sale of the 6th that takes the same batch. The sale is later than
// anything the question was about: the write-off asks about it before it is
// posted ahead of it, and a "no" leaves the batch as the sale left it.
TEST_F(GuardedPostingTest, ALaterDocumentPostedWhileTheUserAnswersIsAskedAbout) {
    struct Case {
        const char* name;
        bool laterBefore;       // a current document after the 3rd before the question (else an earlier
                                // one not current, whose batch offer is the question)
        MsgResult secondAnswer; // to the question about the sale
    } cases[] = {
        {"sequence question, then the sale", true, MsgResult::No},
        {"batch offer, then the sale", false, MsgResult::No},
        {"batch offer, then the sale, posted anyway", false, MsgResult::Yes},
    };
    const int receipt = b.receipt(day(1), w1, supplier, {{goods, 10, 10}});
    mustPost(kind::Prichod, receipt);
    auto mine = db::openSeparate(folder.location());
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        const int writeOff = b.writeOff(day(3), w1, {{goods, 10}});
        const int sale = b.sale(day(6), w1, buyer, {{goods, 10, 30}});
        const int other = b.bankLine(tc.laterBefore ? day(4) : day(2), buyer, 10);
        mustPost(kind::VipBank, other);
        if (!tc.laterBefore)
            db::exec(QStringLiteral("UPDATE tDocVipBank SET fl_actual=0 WHERE ID=%1").arg(other));

        hook.clear();
        hook.answer(tc.laterBefore ? MsgResult::Yes : MsgResult::No).answer(tc.secondAnswer);
        QString message;
        bool ok = false;
        {
            AnotherProgramMeanwhile program(hook, [&] { mustPost(kind::Raschod, sale); });
            ok = PostDocumentChecked(kind::Spisan, writeOff, true, message, day(3), *mine);
        }
        const int questions = tc.laterBefore ? 2 : 1;
        ASSERT_EQ(hook.texts().count(kSequence), questions) << hook.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(hook.last(), kSequence);
        const double batchLeft =
            db::scalar(QStringLiteral("SELECT SUM(kolvo) FROM tRegDvigTMC WHERE id_tovar=%1").arg(goods)).toDouble();
        if (tc.secondAnswer == MsgResult::No) {
            EXPECT_FALSE(ok);
            EXPECT_FALSE(isPosted(kind::Spisan, writeOff));
            EXPECT_DOUBLE_EQ(batchLeft, 0);
            EXPECT_EQ(actual(kind::Raschod, sale), 1);
        } else {
            EXPECT_TRUE(ok) << message.toStdString();
            EXPECT_TRUE(isPosted(kind::Spisan, writeOff));
            // Posted ahead of the sale as the user chose: the sale is to be
            // posted again in order.
            EXPECT_EQ(actual(kind::Raschod, sale), 0);
        }
        EXPECT_EQ(mine->transactionDepth(), 0);
        for (const auto& [k, id] : {std::pair{kind::Spisan, writeOff}, {kind::Raschod, sale}, {kind::VipBank, other}})
            if (isPosted(k, id)) {
                ASSERT_TRUE(unpost(k, id)) << lastError().toStdString();
            }
    }
}

TEST_F(GuardedPostingTest, ARefusedPostingLeavesTheLaterDocumentsCurrent) {
    const int later = b.receipt(day(15), w1, supplier, {{goods, 10, 10}});
    mustPost(kind::Prichod, later);
    const int writeOff = b.writeOff(day(10), w1, {{goods, 3}}); // nothing in stock on the 10th
    QString message;
    hook.answer(MsgResult::Yes);
    EXPECT_FALSE(checked(kind::Spisan, writeOff, true, message));
    EXPECT_TRUE(message.contains(QStringLiteral("КОД ОШИБКИ: 002"))) << message.toStdString();
    EXPECT_EQ(hook.last(), kSequence);
    EXPECT_FALSE(isPosted(kind::Spisan, writeOff));
    EXPECT_EQ(actual(kind::Prichod, later), 1) << "nothing before the receipt changed";
}

TEST_F(GuardedPostingTest, AFailedRepostingThatUnpostsMarksTheLaterDocuments) {
    mustPost(kind::Prichod, b.receipt(day(5), w1, supplier, {{goods, 10, 10}}));
    const int writeOff = b.writeOff(day(10), w1, {{goods, 3}});
    mustPost(kind::Spisan, writeOff);
    const int later = b.receipt(day(15), w1, supplier, {{goods, 10, 10}});
    mustPost(kind::Prichod, later);
    db::exec(QStringLiteral("UPDATE tTabSpisanie SET kolvo=50 WHERE id_doc=%1").arg(writeOff));
    QString message;
    hook.answer(MsgResult::Yes);
    EXPECT_FALSE(checked(kind::Spisan, writeOff, true, message));
    EXPECT_FALSE(isPosted(kind::Spisan, writeOff)); // its movements are gone
    EXPECT_EQ(actual(kind::Prichod, later), 0) << "the receipt was posted on top of the old write-off";
}

TEST_F(GuardedPostingTest, EarlierDocumentsNotCurrentAreOfferedForReposting) {
    const int early = b.receipt(day(10), w1, supplier, {{goods, 10, 10}});
    mustPost(kind::Prichod, early);
    db::exec(QStringLiteral("UPDATE tDocPrichod SET fl_actual=0 WHERE ID=%1").arg(early));
    const int bank = b.bankLine(day(15), buyer, 100);

    QString message;
    hook.answer(MsgResult::No);
    EXPECT_TRUE(checked(kind::VipBank, bank, true, message)) << message.toStdString();
    EXPECT_EQ(hook.last(), QStringLiteral("Провести пакетную обработку документов?\rПериод: 10.03.2024 - 15.03.2024."));
    EXPECT_EQ(actual(kind::Prichod, early), 0); // only the document itself was posted

    hook.answer(MsgResult::Yes);
    EXPECT_TRUE(checked(kind::VipBank, bank, true, message)) << message.toStdString();
    EXPECT_EQ(actual(kind::Prichod, early), 1);
    EXPECT_EQ(values(QStringLiteral("tRegDvigTMC"), QStringLiteral("kolvo"), kind::Prichod, early),
              std::vector<double>{10});
}

// A caller with its own policy meets the documents' order without a
// question: a Yes posts ahead of the later documents and marks them, or
// posts the waiting ones again first; a No posts nothing ahead of later
// ones, or leaves the waiting ones waiting.
TEST_F(GuardedPostingTest, ACallersPolicyAnswersTheOrdersQuestionsUnasked) {
    const struct {
        const char* name;
        bool later; // a current document after (else one waiting before)
        OrderAnswer answer;
        bool posted;
        int otherCurrent; // the other document's fl_actual after
    } cases[] = {
        {"LaterYes", true, OrderAnswer::Yes, true, 0},
        {"LaterNo", true, OrderAnswer::No, false, 1},
        {"WaitingYes", false, OrderAnswer::Yes, true, 1},
        {"WaitingNo", false, OrderAnswer::No, true, 0},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        hook.clear();
        const int other = b.receipt(t.later ? day(20) : day(10), w1, supplier, {{goods, 10, 10}});
        mustPost(kind::Prichod, other);
        if (!t.later)
            db::exec(QStringLiteral("UPDATE tDocPrichod SET fl_actual=0 WHERE ID=%1").arg(other));
        const int bank = b.bankLine(day(15), buyer, 100);
        OrderPolicy policy;
        (t.later ? policy.later : policy.waiting) = t.answer;
        QString message;
        EXPECT_EQ(PostDocumentInOrder(kind::VipBank, bank, true, message, day(15), policy, c()), t.posted)
            << message.toStdString();
        if (!t.posted) {
            EXPECT_EQ(message, QString()); // nothing refused: the caller said No
        }
        EXPECT_EQ(isPosted(kind::VipBank, bank), t.posted);
        EXPECT_EQ(actual(kind::Prichod, other), t.otherCurrent);
        EXPECT_TRUE(hook.texts().empty());
        // The next case starts from documents all current and none later.
        ASSERT_TRUE(unpost(kind::Prichod, other));
        db::exec(QStringLiteral("UPDATE tDocPrichod SET fl_proved=0, fl_actual=1"));
        db::exec(QStringLiteral("UPDATE tDocVipBank SET fl_proved=0, fl_actual=1"));
    }
}

// Before every posting: is a current posted document dated after its moment,
// or a posted one before it waiting to be posted again (after the editing-ban
// day)? Read by the documents' flags and dates from an index alone, so that
// the answer costs a till's F9 the same in a shop's tenth year as in its
// first.
TEST_F(GuardedPostingTest, TheDocumentOrderCheckFindsOnlyWhatItAsksAboutAlongTheFlagsIndex) {
    const struct {
        const char* what;
        QDateTime date;
        int proved, actual;
        bool found;
    } cases[] = {
        {"a current posted document after it", day(11), 1, 1, true},
        {"a posted document after it, not current", day(11), 1, 0, false},
        {"an unposted document after it", day(11), 0, 1, false},
        {"a posted document before it, not current", day(9), 1, 0, true},
        {"a current posted document before it", day(9), 1, 1, false},
        {"an unposted document before it", day(9), 0, 0, false},
        {"a posted document not current before the editing-ban day", day(3), 1, 0, false},
        {"a current posted document at the same moment", day(10), 1, 1, false},
    };
    SetParApl(par::DateZapret, day(5, 0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int bank = b.bankLine(c.date, buyer, 100);
        db::exec(QStringLiteral("UPDATE tDocVipBank SET fl_proved=%1, fl_actual=%2 WHERE ID=%3")
                     .arg(c.proved)
                     .arg(c.actual)
                     .arg(bank));
        EXPECT_EQ(AnyDocBeyondDate(day(10)), c.found);
        db::exec(QStringLiteral("DELETE FROM tDocVipBank WHERE ID=%1").arg(bank));
    }
    if (db::current().isServer())
        return; // the plan below is SQLite's
    StatementLog log(db::current(), [](const char* sql) { return strstr(sql, "fl_actual") != nullptr; });
    AnyDocBeyondDate(day(10));
    const QStringList plans = log.plans();
    ASSERT_EQ(plans.size(), 1);
    // Every posted document table, on both sides of the moment.
    EXPECT_EQ(plans[0].count(QStringLiteral("COVERING INDEX ix_")), 2 * int(postedHeaderTables().size()))
        << plans[0].toStdString();
    EXPECT_EQ(plans[0].count(QStringLiteral("_fl_proved_fl_actual_dt_doc (fl_proved=? AND fl_actual=? AND dt_doc")),
              2 * int(postedHeaderTables().size()))
        << plans[0].toStdString();
}

TEST_F(GuardedPostingTest, AFailingBatchKeepsTheDocumentUnposted) {
    const int broken = b.writeOff(day(10), w1, {{goods, 20}}); // nothing in stock
    markPostedNotCurrent(kind::Spisan, broken);
    const int bank = b.bankLine(day(15), buyer, 100);
    QString message;
    hook.answer(MsgResult::Yes);
    EXPECT_FALSE(checked(kind::VipBank, bank, true, message));
    EXPECT_EQ(message, QStringLiteral("Ошибка проведения в пакетной обработке!"));
    EXPECT_FALSE(isPosted(kind::VipBank, bank));
    EXPECT_FALSE(isPosted(kind::Spisan, broken));
    EXPECT_TRUE(hook.contains(QStringLiteral("ВНИМАНИЕ: Указанный документ распроведен!")));
    EXPECT_TRUE(hook.contains(QStringLiteral("КОД ОШИБКИ")));
}

// Another workstation's group posting refuses this one's, not the posting:
// the document is posted as after No, the waiting ones left waiting.
TEST_F(GuardedPostingTest, AGroupPostingRunningElsewhereFailsNoPosting) {
    const int waiting = b.bankLine(day(10), buyer, 50);
    mustPost(kind::VipBank, waiting);
    db::exec(QStringLiteral("UPDATE tDocVipBank SET fl_actual=0 WHERE ID=%1").arg(waiting));
    const int bank = b.bankLine(day(15), buyer, 100);
    SetParApl(par::GroupPostingRunning, 1);
    QString message;
    hook.answer(MsgResult::Yes);
    EXPECT_TRUE(checked(kind::VipBank, bank, true, message)) << message.toStdString();
    EXPECT_TRUE(hook.contains(QStringLiteral("Провести пакетную обработку документов?")));
    EXPECT_TRUE(hook.last().startsWith(QStringLiteral("Пакетная операция не завершена")));
    EXPECT_TRUE(isPosted(kind::VipBank, bank));
    EXPECT_EQ(actual(kind::VipBank, waiting), 0);
    EXPECT_EQ(GetParApl(par::GroupPostingRunning).toInt(), 1); // not ours to clear
}

// On the file each computer dates by its own clock: a posting made now
// follows a document another computer posted a moment "ahead" instead of
// going ahead of it; one dated seconds later is later indeed. A server's
// programs share its clock and date by it as it is.
TEST_F(GuardedPostingTest, APostingMadeNowFollowsWhatAnotherComputerPostedAMomentAhead) {
    const bool server = db::current().isServer();
    const QDateTime now = db::clockNow();
    const struct {
        const char* what;
        qint64 aheadMs;
        bool follows;
    } cases[] = {{"a moment ahead", 500, !server}, {"seconds ahead", 5000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int bank = b.bankLine(now.addMSecs(c.aheadMs), buyer, 100);
        mustPost(kind::VipBank, bank);
        const QDateTime stored =
            db::fromDbDateTime(db::scalar(QStringLiteral("SELECT dt_doc FROM tDocVipBank WHERE ID=%1").arg(bank)));
        EXPECT_EQ(datedAfterOthers(now), c.follows ? stored.addMSecs(1) : now);
        db::exec(QStringLiteral("DELETE FROM tDocVipBank WHERE ID=%1").arg(bank));
    }
}

TEST_F(GuardedPostingTest, EngineRefusalComesBackAsTheMessage) {
    const int w = b.writeOff(day(10), w1, {{goods, 3}});
    QString message;
    EXPECT_FALSE(checked(kind::Spisan, w, true, message));
    EXPECT_TRUE(message.contains(QStringLiteral("КОД ОШИБКИ: 002"))) << message.toStdString();
}

class GroupPostingTest : public GuardedPostingTest {};

TEST_F(GroupPostingTest, AShortageStopsTheRunAtThatDocument) {
    const int receipt = b.receipt(day(1), w1, supplier, {{goods, 10, 10}});
    const int first = b.writeOff(day(2), w1, {{goods, 3}});
    const int fourth = b.writeOff(day(4), w1, {{goods, 5}});
    for (auto [k, id] : {std::pair{kind::Prichod, receipt}, {kind::Spisan, first}, {kind::Spisan, fourth}})
        mustPost(k, id);
    const int third = b.writeOff(day(3), w1, {{goods, 20}});
    markPostedNotCurrent(kind::Spisan, third);
    const auto fourthRowsBefore = select(QStringLiteral("SELECT ID, kolvo FROM tRegDvigTMC WHERE kod_vid_doc=3 AND "
                                                        "id_doc=%1")
                                             .arg(fourth));

    EXPECT_FALSE(RunGroupPosting(day(1, 0), day(31)));
    EXPECT_EQ(gWorkErrors.load(), 1);
    EXPECT_FALSE(isPosted(kind::Spisan, third));
    EXPECT_TRUE(isPosted(kind::Spisan, first));
    // The fourth was not touched: its old rows stand as they were.
    EXPECT_EQ(select(QStringLiteral("SELECT ID, kolvo FROM tRegDvigTMC WHERE kod_vid_doc=3 AND id_doc=%1").arg(fourth)),
              fourthRowsBefore);
    EXPECT_TRUE(hook.contains(QStringLiteral("ВНИМАНИЕ: Указанный документ распроведен!")));
    // The flags of the run are cleared and the run is in the event log.
    EXPECT_EQ(GetParApl(par::GroupPostingRunning).toInt(), 0);
    EXPECT_FALSE(gGroupPosting.load());
    EXPECT_EQ(scalarInt(QStringLiteral("SELECT COUNT(*) FROM tListActionUsers WHERE kod_action=50")), 2);
    // No per-document event-log lines during the run.
    EXPECT_EQ(scalarInt(QStringLiteral("SELECT COUNT(*) FROM tListActionUsers WHERE kod_action=3 AND ID>("
                                       "SELECT MIN(ID) FROM tListActionUsers WHERE kod_action=50)")),
              0);
}

TEST_F(GroupPostingTest, RefusesWhileAnotherRunIsUnderWay) {
    SetParApl(par::GroupPostingRunning, 1);
    EXPECT_FALSE(RunGroupPosting(day(1), day(31)));
    EXPECT_EQ(hook.last(), QStringLiteral("Пакетная операция не завершена ...\rДождитесь завершения операции или\r"
                                          "запустите программу в монопольном режиме!"));
    EXPECT_EQ(GetParApl(par::GroupPostingRunning).toInt(), 1); // not ours to clear
}

// Two workstations that start a group posting at the same moment: the flag is
// taken in one step, so exactly one of them runs, every time.
TEST_F(GroupPostingTest, OfTwoProgramsStartingTogetherOnlyOneRuns) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        DbHolder first(QStringLiteral("group"), folder.location().toText());
        DbHolder second(QStringLiteral("group"), folder.location().toText());
        ASSERT_TRUE(first.ready() && second.ready()) << first.firstLine().toStdString();
        first.send("go");
        second.send("go");
        const QString a = first.nextLine();
        const QString b = second.nextLine();
        ASSERT_EQ(QStringList({a, b}).count(QStringLiteral("running")), 1)
            << a.toStdString() << " / " << b.toStdString();
        ASSERT_EQ(QStringList({a, b}).count(QStringLiteral("refused")), 1);
        DbHolder& winner = a == QLatin1String("running") ? first : second;
        // A third program (this one) is refused too while the run is under way.
        hook.clear();
        EXPECT_FALSE(RunGroupPosting(day(1), day(31)));
        EXPECT_TRUE(hook.last().startsWith(QStringLiteral("Пакетная операция не завершена")));
        winner.send("done");
        EXPECT_EQ(winner.nextLine(), QStringLiteral("ran"));
        EXPECT_EQ(GetParApl(par::GroupPostingRunning).toInt(), 0);
    }
    // With the flag's row missing, the first to start adds it.
    db::exec(QStringLiteral("DELETE FROM tParApl WHERE ParKod=25"));
    EXPECT_TRUE(RunGroupPosting(day(1), day(31)));
    EXPECT_EQ(GetParApl(par::GroupPostingRunning).toInt(), 0);
}

TEST_F(GroupPostingTest, AnEmptyPeriodSucceedsAndMarksThePeriodCurrent) {
    const int unposted = b.receipt(day(5), w1, supplier, {{goods, 1, 1}});
    EXPECT_TRUE(RunGroupPosting(day(1, 0), day(31)));
    EXPECT_EQ(actual(kind::Prichod, unposted), 1);
    EXPECT_FALSE(isPosted(kind::Prichod, unposted));
    EXPECT_EQ(scalarInt(QStringLiteral("SELECT COUNT(*) FROM tListActionUsers WHERE kod_action=0 AND kod_INT=1 AND "
                                       "ActionStr='Пакетное перепроведение'")),
              1);
}

namespace {
// Stands in for the window: the user presses "Прервать" at the second report.
class CancelAtSecondReport final : public WorkReporter {
public:
    void setRange(int) override {}
    bool report(int, const QString&, const QString&) override { return ++m_reports < 2; }
    void showMessage(const QString&) override {}
    int m_reports = 0;
};
} // namespace

TEST_F(GroupPostingTest, CancelStopsTheRunWithoutMarkingThePeriod) {
    for (int d = 1; d <= 12; ++d)
        mustPost(kind::VipBank, b.bankLine(day(d), buyer, 10));
    const int last = b.bankLine(day(20), buyer, 10);
    mustPost(kind::VipBank, last);
    db::exec(QStringLiteral("UPDATE tDocVipBank SET fl_actual=0"));
    setJobRunner([](WorkJob& job, const QString&) {
        CancelAtSecondReport r;
        QThread* t = QThread::create([&] { job.run(r); });
        t->start();
        t->wait();
        delete t;
    });
    const bool ok = RunGroupPosting(day(1, 0), day(31));
    setJobRunner({});
    EXPECT_FALSE(ok);
    EXPECT_EQ(lastError(), QStringLiteral("Прервано пользователем!"));
    EXPECT_EQ(actual(kind::VipBank, last), 0);
    EXPECT_EQ(GetParApl(par::GroupPostingRunning).toInt(), 0);
}

TEST_F(GroupPostingTest, NeverReachesBeforeTheBanDate) {
    const int old = b.bankLine(day(2), buyer, 10);
    const int fresh = b.bankLine(day(8), buyer, 10);
    mustPost(kind::VipBank, old);
    mustPost(kind::VipBank, fresh);
    db::exec(QStringLiteral("UPDATE tDocVipBank SET fl_actual=0"));
    SetParApl(par::DateZapret, day(5, 0));
    EXPECT_TRUE(RunGroupPosting(day(1, 0), day(31))) << lastError().toStdString();
    EXPECT_EQ(actual(kind::VipBank, fresh), 1);
    EXPECT_EQ(actual(kind::VipBank, old), 0);
}

TEST(GroupPostingStep, ReportsEveryStepDocuments) {
    EXPECT_EQ(TThreadGroupProvDoc::reportStep(30), 5);
    EXPECT_EQ(TThreadGroupProvDoc::reportStep(600), 12);
    EXPECT_EQ(TThreadGroupProvDoc::reportStep(2000), 19);
}

class PeriodClosingTest : public GuardedPostingTest {
protected:
    PeriodClosingTest() { gMonopol = true; }
    QDateTime banDate() { return GetParApl(par::DateZapret).toDateTime(); }
};

TEST_F(PeriodClosingTest, RebuildsTheBalanceRegisterAsOpeningRowsPlusLaterMovements) {
    const QDateTime march1(QDate(2024, 3, 1), QTime(9, 0));
    const int receipt = b.receipt(march1, w1, supplier, {{goods, 10, 10}}, {{"NumPart", 5}});
    mustPost(kind::Prichod, receipt);
    mustPost(kind::Spisan, b.writeOff(QDateTime(QDate(2024, 3, 15), QTime(9, 0)), w1, {{goods, 4}}));
    const QDateTime april2(QDate(2024, 4, 2), QTime(9, 0));
    const int after = b.writeOff(april2, w1, {{goods, 1}});
    mustPost(kind::Spisan, after);
    const int onTheDay = b.bankLine(QDateTime(QDate(2024, 4, 1), QTime(0, 0)), buyer, 5);
    mustPost(kind::VipBank, onTheDay);

    const QVariant laterRow = db::scalar(QStringLiteral("SELECT ID FROM tRegDvigToROL WHERE id_doc=%1").arg(after));

    ClosePeriod(QDate(2024, 4, 1));
    EXPECT_EQ(lastError(), QString());
    EXPECT_EQ(banDate(), QDateTime(QDate(2024, 4, 1), QTime(0, 0)));
    const auto rows = select(QStringLiteral("SELECT ID, dt_record, num_part, kod_vid_doc, id_doc, kolvo FROM "
                                            "tRegDvigToROL ORDER BY dt_record, ID"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(db::fromDbDateTime(rows[0]["dt_record"]), QDateTime(QDate(2024, 4, 1), QTime(0, 0)));
    EXPECT_EQ(rows[0]["num_part"].toInt(), 5);
    EXPECT_EQ(rows[0]["kod_vid_doc"].toInt(), 0);
    EXPECT_EQ(rows[0]["id_doc"].toInt(), 0);
    EXPECT_DOUBLE_EQ(rows[0]["kolvo"].toDouble(), 6);
    EXPECT_EQ(rows[1]["id_doc"].toInt(), after);
    EXPECT_DOUBLE_EQ(rows[1]["kolvo"].toDouble(), -1);
    // The later movement's row is left where it stood, not written again.
    EXPECT_EQ(rows[1]["ID"], laterRow);
    // The full history stays.
    EXPECT_EQ(scalarInt(QStringLiteral("SELECT COUNT(*) FROM tRegDvigTMC")), 3);
}

TEST_F(PeriodClosingTest, BatchesThatCameToZeroGetNoOpeningRow) {
    mustPost(kind::Prichod, b.receipt(day(1), w1, supplier, {{goods, 2, 10}}));
    mustPost(kind::Spisan, b.writeOff(day(2), w1, {{goods, 2}}));
    ClosePeriod(QDate(2024, 3, 20));
    EXPECT_EQ(scalarInt(QStringLiteral("SELECT COUNT(*) FROM tRegDvigToROL")), 0);
}

TEST_F(PeriodClosingTest, RefusedWhileADocumentIsOpenAndSilentWithoutExclusiveMode) {
    SetParApl(par::DateZapret, day(1, 0));
    db::exec(
        QStringLiteral("INSERT INTO tBlockingSprDoc (kodTypeElementa, kodTypeSprDoc, id_sprdoc) VALUES (0, 4, 7)"));
    ClosePeriod(QDate(2024, 3, 20));
    EXPECT_EQ(lastError(), QStringLiteral("Необходимо закрыть все открытые документы\rперед изменением даты запрета "
                                          "редактирования документов!"));
    EXPECT_EQ(banDate(), day(1, 0));

    db::exec(QStringLiteral("DELETE FROM tBlockingSprDoc"));
    gMonopol = false;
    setLastError(QStringLiteral("untouched"));
    ClosePeriod(QDate(2024, 3, 20));
    EXPECT_EQ(banDate(), day(1, 0));
    EXPECT_EQ(lastError(), QStringLiteral("untouched"));
    EXPECT_TRUE(hook.shown().empty());
}

TEST_F(PeriodClosingTest, AFailedRebuildLeavesTheRegistersAsTheyWere) {
    mustPost(kind::Prichod, b.receipt(day(1), w1, supplier, {{goods, 2, 10}}));
    mustPost(kind::Spisan, b.writeOff(day(3), w1, {{goods, 1}}));
    SetParApl(par::DateZapret, day(1, 0));
    db::exec(QStringLiteral("DROP TABLE tPRMRegDvigToROL")); // the product register's rebuild will fail
    EXPECT_THROW(ClosePeriod(QDate(2024, 3, 20)), db::DbError);
    EXPECT_EQ(scalarInt(QStringLiteral("SELECT COUNT(*) FROM tRegDvigToROL")), 2);
    EXPECT_EQ(banDate(), day(1, 0));
    EXPECT_EQ(c().transactionDepth(), 0);
}

// Closings at later and earlier days one after another: after each the
// balance register is what one closing at its day makes of the history,
// the movements a closing at a later day summed up brought back in full.
TEST_F(PeriodClosingTest, EachClosingLeavesTheRegisterAsTheHistoryAtItsDay) {
    const int other = b.goods(QStringLiteral("Шурупы"));
    for (int d = 1; d <= 28; ++d) {
        const QDateTime at(QDate(2024, 3, d), QTime(9 + d % 5, 0));
        mustPost(kind::Prichod, b.receipt(at, w1, supplier, {{d % 2 ? goods : other, 4.0 + d % 3, 10.0 + d % 4}}));
        if (d % 3 == 0)
            mustPost(kind::Spisan, b.writeOff(at.addSecs(60), w1, {{goods, 1.5}, {other, 1}}));
    }
    // The register's rows as the history's: the movements after the day
    // each as it stands, and before it their sums by batch and price.
    const auto movements = [&](const QString& table, const QString& where, const QDateTime& day) {
        std::multiset<std::tuple<QString, int, int, int, int, double, double>> out;
        db::Query q(QStringLiteral("SELECT dt_record, kod_vid_doc, id_doc, id_tovar, num_part, ROUND(kolvo, 4), "
                                   "ROUND(summa, 4) FROM %1 WHERE %2")
                        .arg(table, where),
                    c());
        if (where.contains(QLatin1String(":pDay")))
            q.bind(QStringLiteral(":pDay"), day);
        q.exec();
        while (q.next())
            out.insert({db::fromDbDateTime(q.value(0)).toString(Qt::ISODateWithMs), q.value(1).toInt(),
                        q.value(2).toInt(), q.value(3).toInt(), q.value(4).toInt(), q.value(5).toDouble(),
                        q.value(6).toDouble()});
        return out;
    };
    for (const int closingDay : {20, 10, 25, 5, 25}) {
        const QDateTime day(QDate(2024, 3, closingDay), QTime(0, 0));
        ClosePeriod(day.date());
        ASSERT_EQ(lastError(), QString()) << closingDay;
        EXPECT_EQ(movements(QStringLiteral("tRegDvigToROL"), QStringLiteral("kod_vid_doc<>0"), day),
                  movements(QStringLiteral("tRegDvigTMC"), QStringLiteral("dt_record>=:pDay"), day))
            << closingDay;
        EXPECT_EQ(movements(QStringLiteral("tRegDvigToROL"), QStringLiteral("kod_vid_doc=0 AND dt_record<>:pDay"), day)
                      .size(),
                  0u)
            << closingDay;
        const QString opening =
            QStringLiteral("SELECT id_tovar, num_part, cena, ROUND(SUM(kolvo), 4) FROM %1 WHERE %2 GROUP BY id_tovar, "
                           "num_part, cena HAVING ROUND(SUM(kolvo), 4)<>0 ORDER BY id_tovar, num_part, cena");
        db::Query held(opening.arg(QStringLiteral("tRegDvigTMC"), QStringLiteral("dt_record<:pDay")), c());
        held.bind(QStringLiteral(":pDay"), day);
        held.exec();
        db::Query opened(opening.arg(QStringLiteral("tRegDvigToROL"), QStringLiteral("kod_vid_doc=0")), c());
        opened.exec();
        while (held.next()) {
            ASSERT_TRUE(opened.next()) << closingDay;
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(held.value(i).toDouble(), opened.value(i).toDouble()) << closingDay << " column " << i;
        }
        EXPECT_FALSE(opened.next()) << closingDay;
    }
}

TEST_F(PeriodClosingTest, StockOnLaterDatesIsTheSameAfterClosing) {
    // A quarter of receipts, transfers, write-offs and sales over two
    // warehouses, three goods and many batches.
    QRandomGenerator rnd(20240301);
    const int g[] = {goods, b.goods(QStringLiteral("Шурупы")), b.goods(QStringLiteral("Болты"))};
    for (int d = 0; d < 90; ++d) {
        const QDateTime at(QDate(2024, 1, 1).addDays(d), QTime(9 + d % 8, 0));
        mustPost(kind::Prichod, b.receipt(at, w1, supplier, {{g[d % 3], double(5 + rnd.bounded(20)), 10.0 + d % 7}}));
        if (d % 3 == 1)
            mustPost(kind::Perem, b.transfer(at.addSecs(60), w1, w2, {{g[d % 3], 2}}));
        if (d % 4 == 2)
            mustPost(kind::Spisan, b.writeOff(at.addSecs(120), w1, {{g[d % 3], 1.5}}));
        if (d % 5 == 3)
            mustPost(kind::Raschod, b.sale(at.addSecs(180), w1, buyer, {{g[d % 3], 1.25, 30}}));
    }
    const QDate checks[] = {QDate(2024, 2, 15), QDate(2024, 2, 16), QDate(2024, 3, 1), QDate(2024, 3, 31)};
    std::map<QString, double> before;
    for (const QDate& d : checks)
        for (int tovar : g)
            for (int sklad : {w1, w2})
                before[QStringLiteral("%1/%2/%3").arg(d.toString()).arg(tovar).arg(sklad)] =
                    GetStockQty(tovar, sklad, db::dayEnd(d), c());
    const int snapshotBefore = FillOstTMP(0, 0, db::dayEnd(QDate(2024, 3, 31)), c());

    ClosePeriod(QDate(2024, 2, 15));
    EXPECT_EQ(lastError(), QString());
    EXPECT_GT(scalarInt(QStringLiteral("SELECT COUNT(*) FROM tRegDvigToROL WHERE kod_vid_doc=0")), 0);
    for (const auto& [key, qty] : before) {
        const QStringList k = key.split(QLatin1Char('/'));
        EXPECT_NEAR(GetStockQty(k[1].toInt(), k[2].toInt(), db::dayEnd(QDate::fromString(k[0])), c()), qty, 1e-9)
            << key.toStdString();
    }
    const int snapshotAfter = FillOstTMP(0, 0, db::dayEnd(QDate(2024, 3, 31)), c());
    const QString sums = QStringLiteral("SELECT ROUND(SUM(kolvo), 4), ROUND(SUM(summa), 4) FROM tOstTMP WHERE kod=%1");
    EXPECT_EQ(select(sums.arg(snapshotBefore)), select(sums.arg(snapshotAfter)));
}

} // namespace
} // namespace lv::test
