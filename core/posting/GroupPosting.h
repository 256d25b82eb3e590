#pragma once

#include "core/db/Database.h"
#include "core/work/WorkJob.h"

#include <QDateTime>

namespace lv {

// Header tables of the kinds that post, in the order the lists read them.
const QStringList& postedHeaderTables();

// Whether posted documents lie on the wrong side of a moment: later = true
// looks for current documents after it (found = the latest), later = false
// for documents that are not current before it (found = the earliest).
// Documents on or before the editing-ban day never count: they cannot be
// re-posted.
bool FindDocBeyondDate(bool later, QDateTime& found, const QDateTime& date, db::Connection& c = db::current());
// Whether either kind of document FindDocBeyondDate looks for lies there: one
// statement, kept prepared (a till asks it at every F9).
bool AnyDocBeyondDate(const QDateTime& date, db::Connection& c = db::current());

// Marks every document dated within [from, to] of every kind current or not.
void setDocumentsActual(bool actual, const QDateTime& from, const QDateTime& to, db::Connection& c = db::current());

// Re-posts, in date order, every posted document of a period, under the
// progress window. Refuses while another workstation runs one (application
// parameter 25). True when the run ended without an error or a cancel.
bool RunGroupPosting(const QDateTime& from, const QDateTime& to);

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
