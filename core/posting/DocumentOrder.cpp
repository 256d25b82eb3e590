#include "core/posting/DocumentOrder.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/kinds/DocKinds.h"
#include "core/params/ParApl.h"
#include "core/posting/GroupPosting.h"
#include "core/util/Format.h"
#include "core/util/Messages.h"

namespace lv {

const QStringList& postedHeaderTables() {
    // Read from the kinds' entries, so a kind that posts is never left out of
    // the re-posting and the look for later documents.
    static const QStringList t = [] {
        QStringList out;
        for (int k = kind::First; k <= kind::Last; ++k)
            if (isPostingKind(k))
                out << GetDocTableName(k);
        return out;
    }();
    return t;
}

QDateTime zeroDateTime() {
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

const QString kLastMoveRead = QStringLiteral("(SELECT MAX(dt_record) FROM tRegDvigTMC)");

QDateTime lastMoveDate(const QVariant& latest) {
    const QDateTime dt = db::fromDbDateTime(latest);
    return dt.isValid() ? dt : zeroDateTime();
}

QDateTime GetLastMoveDate(db::Connection& c) {
    db::Query q(QStringLiteral("SELECT ") + kLastMoveRead, c);
    q.exec();
    if (!q.next())
        return db::clockNow(c);
    return lastMoveDate(q.value(0));
}

QDateTime GetDateZapret(db::Connection& c) {
    const QVariant v = GetParApl(par::DateZapret, c);
    if (gParAplMissing) {
        const QDateTime d(QDate(1980, 1, 1), QTime(0, 0));
        SetParApl(par::DateZapret, d, c);
        return d;
    }
    const QDateTime dt = v.toDateTime();
    return dt.isValid() ? dt : QDateTime(QDate(1980, 1, 1), QTime(0, 0));
}

QDateTime afterBanDay(db::Connection& c) {
    return db::dayStart(GetDateZapret(c).date().addDays(1));
}

namespace {

// Per posted header table, its posted documents on one side of :pDate and
// after :pOpen: current ones after it (later), or not current before it.
// Each reads the index of the posted headers by flags and date alone.
QStringList beyondDateSelects(bool later, const QString& columns) {
    QStringList selects;
    for (const QString& t : postedHeaderTables())
        selects << QStringLiteral("SELECT %4 FROM %1 WHERE dt_doc %2 :pDate AND dt_doc >= :pOpen AND fl_proved=1 AND "
                                  "fl_actual=%3")
                       .arg(t, later ? QStringLiteral(">") : QStringLiteral("<"),
                            later ? QStringLiteral("1") : QStringLiteral("0"), columns);
    return selects;
}

} // namespace

bool AnyDocBeyondDate(const QDateTime& date, db::Connection& c) {
    static const QString sql = [] {
        const QString one = QStringLiteral("1");
        return (beyondDateSelects(true, one) + beyondDateSelects(false, one)).join(QStringLiteral(" UNION ALL ")) +
               QStringLiteral(" LIMIT 1");
    }();
    db::CachedQuery q(sql, c);
    q->exec({{":pDate", date}, {":pOpen", afterBanDay(c)}});
    return q->next();
}

bool FindDocBeyondDate(bool later, QDateTime& found, const QDateTime& date, db::Connection& c) {
    const QStringList selects = beyondDateSelects(later, QStringLiteral("dt_doc, ID, kod_vid_doc, numdoc"));
    db::Query q(selects.join(QStringLiteral(" UNION ")) + QStringLiteral(" ORDER BY dt_doc") +
                    (later ? QStringLiteral(" DESC") : QString()) + QStringLiteral(" LIMIT 1"),
                c);
    q.exec({{":pDate", date}, {":pOpen", afterBanDay(c)}});
    if (!q.next())
        return false;
    found = db::fromDbDateTime(q.value(0));
    return true;
}

QDateTime datedAfterOthers(const QDateTime& now, db::Connection& c) {
    constexpr qint64 kClockSkewMs = 2000;
    QDateTime latest;
    if (c.dialect().oneClockForAll() || !AnyDocBeyondDate(now, c) || !FindDocBeyondDate(true, latest, now, c) ||
        now.msecsTo(latest) > kClockSkewMs)
        return now;
    return latest.addMSecs(1);
}

void setDocumentsActual(bool actual, const QDateTime& from, const QDateTime& to, db::Connection& c) {
    for (int kind = kind::First; kind <= kind::Last; ++kind) {
        const QString table = GetDocTableName(kind);
        if (table.isEmpty())
            continue;
        db::exec(QStringLiteral("UPDATE %1 SET fl_actual=%2 WHERE dt_doc BETWEEN :pDateBeg AND :pDateEnd")
                     .arg(table)
                     .arg(actual ? 1 : 0),
                 {{":pDateBeg", from}, {":pDateEnd", to}}, c);
    }
}

bool pastMovesBanned(const QDateTime& date, QString& message, db::Connection& c) {
    if (gUser.Level > 1 && GetParApl(par::BanDeleteDocs, c).toInt() == 1 && date.date() < GetLastMoveDate(c).date()) {
        message = QStringLiteral("Установлен запрет на изменение движений!\rОбратитесь за помощью к администратору!");
        return true;
    }
    return false;
}

QString groupPostingOffer(const QDateTime& from, const QDateTime& to) {
    return QStringLiteral("Провести пакетную обработку документов?\rПериод: ") + formatDate(from) +
           QStringLiteral(" - ") + formatDate(to) + QLatin1Char('.');
}

QString repostingMarkedText(const QDateTime& from, const QDateTime& to) {
    return QStringLiteral("Отмечены для перепроведения: ") + formatDateTime(from) + QLatin1Char('-') +
           formatDateTime(to);
}

DocumentOrder::DocumentOrder(const QDateTime& date, OrderPolicy policy, db::Connection& c)
    : m_date(date), m_policy(policy), m_c(c) {}

bool DocumentOrder::settle(QString& message) {
    message.clear();
    if (pastMovesBanned(m_date, message, m_c))
        return false;
    QDateTime found;
    if (FindDocBeyondDate(true, found, m_date, m_c)) {
        if (m_agreed && found <= *m_agreed)
            return true;
        const bool yes = m_policy.later == OrderAnswer::Yes ||
                         (m_policy.later == OrderAnswer::Ask &&
                          AskYesNo(QStringLiteral("Возможно нарушение последовательности!\rдокументов. Продолжить?"),
                                   MsgType::Warning));
        if (!yes)
            return false;
        m_agreed = found;
        return true;
    }
    // The waiting documents are met once: posted again or left, they are
    // not offered again to the same posting.
    if (m_waitingMet || m_policy.waiting == OrderAnswer::No || !FindDocBeyondDate(false, found, m_date, m_c))
        return true;
    m_waitingMet = true;
    const bool yes =
        m_policy.waiting == OrderAnswer::Yes || AskYesNo(groupPostingOffer(found, m_date), MsgType::Warning);
    // Another workstation's group posting refuses this one (the user was
    // told so) but not the posting itself: it goes on as after No, the
    // waiting documents left to a group posting of their own.
    if (yes && runGroupPostingFor(found, m_date) == GroupRun::Failed) {
        message = QStringLiteral("Ошибка проведения в пакетной обработке!");
        return false;
    }
    return true;
}

bool DocumentOrder::holdsUnderLock(std::optional<QDateTime>& marksTo) {
    marksTo.reset();
    QDateTime later;
    if (!FindDocBeyondDate(true, later, m_date, m_c))
        return true;
    // Posted by another program since the posting settled: met again as the
    // policy meets it, which for a posting that asks is a question.
    if (!m_agreed || later > *m_agreed) {
        if (m_policy.later != OrderAnswer::Yes)
            return false;
        m_agreed = later;
    }
    marksTo = later;
    return true;
}

bool DocumentOrder::settlesUnasked(std::optional<QDateTime>& marksTo) {
    marksTo.reset();
    if (!AnyDocBeyondDate(m_date, m_c))
        return true;
    QDateTime found;
    // As settle meets them: a posting that goes ahead of later documents
    // marks them, and those before it, to be posted again; it is not then
    // offered the waiting ones.
    if (FindDocBeyondDate(true, found, m_date, m_c)) {
        if (m_policy.later != OrderAnswer::Yes)
            return false;
        m_agreed = found;
        marksTo = found;
        return true;
    }
    return m_policy.waiting == OrderAnswer::No;
}

} // namespace lv
