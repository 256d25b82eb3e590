#pragma once

// The order of documents: postings follow the documents' dates, so that
// every batch walk reads the stock its date had. Every F9 and every posting
// asks it here, through one entry (DocumentOrder) with its caller's policy:
// the ban on changing past movements, the documents posted after the
// posting's date, the documents before it waiting to be posted again; and
// what it reads for that: the editing-ban date, the last movement's moment,
// the posted documents' flags.

#include "core/db/Database.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace lv {

// Header tables of the kinds that post, in the order the lists read them.
const QStringList& postedHeaderTables();

// The earliest date-time, read for an empty register.
QDateTime zeroDateTime();
// Moment of the last goods movement (the latest dt_record of the goods
// register); zeroDateTime() when the register is empty.
QDateTime GetLastMoveDate(db::Connection& c = db::current());
// The same as a column of another statement, and that column's value read
// as GetLastMoveDate gives it.
extern const QString kLastMoveRead;
QDateTime lastMoveDate(const QVariant& latest);

// The editing-ban date (application parameter 4). A database without it gets
// 01.01.1980 00:00 stored and returned.
QDateTime GetDateZapret(db::Connection& c = db::current());
// The first moment after the editing-ban day: nothing before it can change.
QDateTime afterBanDay(db::Connection& c = db::current());

// Whether posted documents lie on the wrong side of a moment: later = true
// looks for current documents after it (found = the latest), later = false
// for documents that are not current before it (found = the earliest).
// Documents on or before the editing-ban day never count: they cannot be
// re-posted.
bool FindDocBeyondDate(bool later, QDateTime& found, const QDateTime& date, db::Connection& c = db::current());
// Whether either kind of document FindDocBeyondDate looks for lies there: one
// statement, kept prepared (a till asks it at every F9).
bool AnyDocBeyondDate(const QDateTime& date, db::Connection& c = db::current());

// The moment a posting made now is dated at, under the write lock: `now`, or
// on the file, where each computer dates by its own clock and separate
// computers' clocks differ by some milliseconds, a millisecond after the
// latest current posted document when that lies at most two seconds ahead
// (another till's sale of a moment ago), so that the posting follows it
// instead of going ahead of it and marking it to be posted again. A server's
// programs share its clock and take `now` as it is.
QDateTime datedAfterOthers(const QDateTime& now, db::Connection& c = db::current());

// Marks every document dated within [from, to] of every kind current or not.
void setDocumentsActual(bool actual, const QDateTime& from, const QDateTime& to, db::Connection& c = db::current());

// Ordinary users (above level 1) may not change what lies before the day of
// the last movement while the database forbids it (application parameter
// 19): true, with the refusal in `message`, for such a posting at `date`.
bool pastMovesBanned(const QDateTime& date, QString& message, db::Connection& c = db::current());

// The offer to post a period again as a group posting.
QString groupPostingOffer(const QDateTime& from, const QDateTime& to);
// The event log's words for documents of [from, to] marked to be posted again.
QString repostingMarkedText(const QDateTime& from, const QDateTime& to);

// How a posting meets what the order asks of it.
enum class OrderAnswer {
    Ask, // the user is asked
    Yes, // as the user's Yes, unasked
    No,  // as the user's No, unasked
};
struct OrderPolicy {
    // Current documents dated after the posting: Yes posts it ahead of them
    // and marks them, and those in between, to be posted again; No posts
    // nothing.
    OrderAnswer later = OrderAnswer::Ask;
    // Documents before it waiting to be posted again: Yes posts them again
    // first, as a group posting (a failure of it posts nothing); No leaves
    // them waiting.
    OrderAnswer waiting = OrderAnswer::Ask;
};

// The order one posting (or unposting) at a date keeps, met as its caller's
// policy says: settled before the write lock, where the user may be asked,
// and held under it, where what another program posted meanwhile is seen.
class DocumentOrder {
public:
    DocumentOrder(const QDateTime& date, OrderPolicy policy, db::Connection& c);

    // Before the write lock: the ban on changing past movements (whatever
    // the policy), then the later and the waiting documents as the policy
    // meets them. False when the posting must not go on: `message` says why
    // (empty when the user said No).
    bool settle(QString& message);
    // Under the write lock: false when a later document was posted since
    // the posting settled with one it may go ahead of (settle again: the
    // user is asked about it); else true, with the latest later document in
    // `marksTo` (none: nothing to mark).
    bool holdsUnderLock(std::optional<QDateTime>& marksTo);
    // Under the write lock, for a posting nobody is asked about at all (a
    // till's sale, posted in the unit that saves it): true when the policy
    // meets unasked whatever lies beyond the date, with the latest later
    // document in `marksTo` as holdsUnderLock gives it; false when a question
    // would be due (the caller then goes through settle and holdsUnderLock).
    // The ban on changing past movements is its caller's.
    bool settlesUnasked(std::optional<QDateTime>& marksTo);

private:
    QDateTime m_date;
    OrderPolicy m_policy;
    db::Connection& m_c;
    std::optional<QDateTime> m_agreed; // the latest later document the posting may go ahead of
    bool m_waitingMet = false;
};

} // namespace lv
