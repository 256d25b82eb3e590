#include "core/posting/PostChecked.h"

#include "core/app/Access.h"
#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/kinds/DocKinds.h"
#include "core/kinds/Kinds.h"
#include "core/params/ParApl.h"
#include "core/posting/DocumentOrder.h"
#include "core/posting/GroupPosting.h"
#include "core/posting/PostingRun.h"
#include "core/services/EventLog.h"
#include "core/services/Locks.h"
#include "core/util/Format.h"
#include "core/util/Messages.h"

#include <optional>

namespace lv {

namespace {

// Rebuilds a balance register from its full-history twin: one opening row
// per key, price and VAT mode for what lies before the closing moment (rows
// summing to nothing left out), then every later movement as it is. The rows
// of the later movements that the register already holds in full are left
// where they stand: a server keeps a rewritten row's old version until it
// is vacuumed, and reads after a moment go exactly there, along the
// register's index by goods and date. Only what lies before the closing,
// and the later movements an earlier closing at a later day summed into its
// opening rows, are written again.
void rebuildBalanceRegister(const QString& history, const QString& balance, const QStringList& keys,
                            const QDateTime& closing, db::Connection& c) {
    const QString k = keys.join(QStringLiteral(", "));
    const QString rk = QStringLiteral("R.") + keys.join(QStringLiteral(", R."));
    const QString rest = QStringLiteral("kod_vid_doc, id_doc, kolvo, cena, summa, NDS_summa, NDSinSumma");
    const QString opening = QString::number(kind::Opening);
    // Where the register's own movements start: the day of the last closing's
    // opening rows (nothing before it but those rows).
    const QVariant detailedFrom =
        db::scalar(QStringLiteral("SELECT MAX(dt_record) FROM %1 WHERE kod_vid_doc=%2").arg(balance, opening), {}, c);
    db::exec(QStringLiteral("DELETE FROM %1 WHERE dt_record<:pDateDoc").arg(balance), {{":pDateDoc", closing}}, c);
    db::exec(QStringLiteral("DELETE FROM %1 WHERE kod_vid_doc=%2").arg(balance, opening), {}, c);
    const QString kolvo = db::roundSql(QStringLiteral("SUM(R.kolvo)"), 4, c);
    db::exec(
        QStringLiteral("INSERT INTO %1 (dt_record, %2, %3) SELECT :pDateREC, %4, %6, 0, %7, R.cena, %8, "
                       "SUM(R.NDS_summa), R.NDSinSumma FROM %5 R "
                       "WHERE R.dt_record<:pDateDoc GROUP BY %4, R.cena, R.NDSinSumma HAVING %7<>0")
            .arg(balance, k, rest, rk, history, opening, kolvo, db::roundSql(QStringLiteral("SUM(R.summa)"), 4, c)),
        {{":pDateREC", closing}, {":pDateDoc", closing}}, c);
    const QDateTime lastClosing = detailedFrom.isNull() ? QDateTime() : db::fromDbDateTime(detailedFrom);
    if (lastClosing.isValid() && lastClosing > closing)
        db::exec(QStringLiteral("INSERT INTO %1 (dt_record, %2, %3) SELECT dt_record, %2, %3 FROM %4 "
                                "WHERE dt_record>=:pDateDoc AND dt_record<:pDateLast ORDER BY ID")
                     .arg(balance, k, rest, history),
                 {{":pDateDoc", closing}, {":pDateLast", lastClosing}}, c);
}

bool isDocumentPosted(int kind, int id, db::Connection& c) {
    return db::scalar(QStringLiteral("SELECT fl_proved FROM %1 WHERE ID=:pID").arg(GetDocTableName(kind)),
                      {{":pID", id}}, c)
               .toInt() != 0;
}

// The posting itself, under the write lock (a transaction of `c`): nobody
// posts beside it from the moment the later documents were looked for.
// `marksTo` is the latest later current document, when there is one: the
// documents up to it are marked for posting again together with the posting.
bool postUnderLock(int kind, int id, bool mode, QString& message, const QDateTime& date,
                   const std::optional<QDateTime>& marksTo, db::Connection& c, posting::PostingReads* sent = nullptr) {
    // When the engine refuses and the document is as it was, the later
    // documents stay current, since nothing before them has changed.
    std::optional<db::Transaction> marks;
    if (marksTo) {
        marks.emplace(c);
        setDocumentsActual(false, date, *marksTo, c);
    }
    const bool wasPosted = marks && isDocumentPosted(kind, id, c);
    // What lies later was asked about and is marked, or was marked before.
    const bool result = posting::postDocument(kind, id, mode, posting::LaterMoves::Allowed, c, sent);
    message = lastError().left(250);
    if (marks) {
        // A document posted before and left unposted by a failed re-posting
        // has changed: the later ones do need posting again.
        if (result || wasPosted != isDocumentPosted(kind, id, c))
            marks->commit();
        else
            marks->rollback();
    }
    return result;
}

} // namespace

bool PostDocumentChecked(int kind, int id, bool mode, QString& message, const QDateTime& date, db::Connection& c) {
    return PostDocumentInOrder(kind, id, mode, message, date, OrderPolicy{}, c);
}

bool PostDocumentInOrder(int kind, int id, bool mode, QString& message, const QDateTime& date,
                         const OrderPolicy& policy, db::Connection& c) {
    const ParAplHeld held(c); // the closing date, asked by the checks and the posting alike
    // The questions wait for the user without the write lock, so another
    // program may post meanwhile: the order is held again under the lock,
    // and a later document posted since the question is met anew.
    DocumentOrder order(date, policy, c);
    for (;;) {
        if (!order.settle(message))
            return false;
        try {
            db::Transaction tr(c);
            std::optional<QDateTime> marksTo;
            if (!order.holdsUnderLock(marksTo))
                continue;
            const bool result = postUnderLock(kind, id, mode, message, date, marksTo, c);
            tr.commit();
            return result;
        } catch (const db::DbError& e) {
            message = e.text().left(250);
            return false;
        }
    }
}

std::optional<bool> PostDocumentUnasked(int kind, int id, QString& message, const QDateTime& date, db::Connection& c,
                                        const OrderPolicy& policy) {
    const ParAplHeld held(c); // the closing date, asked by the checks and the posting alike
    // Nothing is written before the posting: its first reads go with the
    // checks'.
    posting::PostingReads reads(kind, id, c);
    reads.send();
    message.clear();
    if (pastMovesBanned(date, message, c))
        return false;
    DocumentOrder order(date, policy, c);
    std::optional<QDateTime> marksTo;
    if (!order.settlesUnasked(marksTo))
        return std::nullopt;
    try {
        db::Transaction tr(c);
        const bool result = postUnderLock(kind, id, true, message, date, marksTo, c, &reads);
        // Nobody was asked: the documents this posting went ahead of wait for
        // the back office's group posting, and the log says why.
        if (result && marksTo)
            LogAction(action::GroupPosting, 0, repostingMarkedText(date, *marksTo) + QStringLiteral(" (без вопроса)"),
                      {}, c);
        tr.commit();
        return result;
    } catch (const db::DbError& e) {
        message = e.text().left(250);
        return false;
    }
}

void ClosePeriod(const QDate& date, db::Connection& c) {
    if (!gMonopol)
        return;
    setLastError(QString());
    // The parameters window that calls it is for levels 0 and 1; the date
    // decides what every user may still change.
    if (!mayDo(Guarded::ClosePeriod)) {
        setLastError(restrictedText());
        return;
    }
    if (db::scalar(QStringLiteral("SELECT 1 FROM tBlockingSprDoc WHERE kodTypeElementa=%1 LIMIT 1").arg(lock::Document),
                   {}, c)
            .isValid()) {
        setLastError(QStringLiteral("Необходимо закрыть все открытые документы\rперед изменением даты запрета "
                                    "редактирования документов!"));
        return;
    }

    const QDateTime closing = db::dayStart(date);
    QDateTime earliest;
    if (FindDocBeyondDate(false, earliest, closing, c) &&
        AskYesNo(groupPostingOffer(earliest, closing), MsgType::Warning)) {
        if (!RunGroupPosting(earliest, db::dayEnd(date))) {
            ShowMessage(QStringLiteral("Ошибка проведения в пакетной обработке.\rНовая дата запрета редактирования "
                                       "не установлена!"));
            return;
        }
        // Everything after the closing day must be posted again in order.
        for (const QString& t : postedHeaderTables())
            db::exec(QStringLiteral("UPDATE %1 SET fl_actual=0 WHERE dt_doc>:pDateROL").arg(t),
                     {{":pDateROL", db::dayEnd(date)}}, c);
    }

    // The rebuild and the new date are one unit: either both balance
    // registers are rebuilt and the date moves, or nothing changes.
    db::Transaction tr(c);
    rebuildBalanceRegister(QStringLiteral("tRegDvigTMC"), QStringLiteral("tRegDvigToROL"),
                           {QStringLiteral("num_part"), QStringLiteral("id_sklad"), QStringLiteral("id_tovar")},
                           closing, c);
    rebuildBalanceRegister(QStringLiteral("tPRMRegDvigProd"), QStringLiteral("tPRMRegDvigToROL"),
                           {QStringLiteral("id_sklad"), QStringLiteral("id_produkt")}, closing, c);
    SetParApl(par::DateZapret, closing, c);
    tr.commit();
}

} // namespace lv
