#pragma once

#include "core/db/Database.h"
#include "core/posting/DocumentOrder.h"
#include "core/work/WorkJob.h"

#include <QDateTime>

namespace lv {

// The documents' order each posting keeps (postedHeaderTables,
// FindDocBeyondDate, AnyDocBeyondDate, setDocumentsActual) is in
// DocumentOrder.h.

// Re-posts, in date order, every posted document of a period, under the
// progress window. Refuses while another workstation runs one (application
// parameter 25). True when the run ended without an error or a cancel.
bool RunGroupPosting(const QDateTime& from, const QDateTime& to);
// The same, telling a refusal (another workstation's run, shown to the user)
// from a run that failed or was cancelled.
enum class GroupRun { Done, Failed, Busy };
GroupRun runGroupPostingFor(const QDateTime& from, const QDateTime& to);

// The worker of a group posting (runs on its own thread and connection).
class TThreadGroupProvDoc : public WorkJob {
public:
    TThreadGroupProvDoc(const QDateTime& from, const QDateTime& to) : m_from(from), m_to(to) {}
    void execute(WorkReporter& r) override;
    // The report step for a list of `count` documents.
    static int reportStep(int count);

protected:
    // Documents posted between commits (at a report step); 0: as many as
    // the engine keeps savepoints in one transaction well.
    int m_documentsPerCommit = 0;
    // Called after each commit of the run, before its next transaction.
    virtual void betweenCommits() {}

private:
    QDateTime m_from;
    QDateTime m_to;
};

} // namespace lv
