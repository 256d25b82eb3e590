/*
 * Unposts or deletes a stored document on a user's order, reporting a refusal as a text in the
 * result. Deletion reads the header, asks the user, checks rights and bans, takes the record lock,
 * unposts if needed, and then removes the rows and writes the event log in one transaction.
 * Unposting alone uses the same header reader, rights lookup and lock. The header read at the
 * start supplies the date for the ban check and the posting entry, and the number and date for the
 * log.
 */
#include "core/documents/DeleteDocument.h"

#include "core/app/Globals.h"
#include "core/app/UserRights.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/documents/DocSpec.h"
#include "core/documents/EditRules.h"
#include "core/kinds/DocKinds.h"
#include "core/kinds/Kinds.h"
#include "core/params/ParApl.h"
#include "core/posting/PostChecked.h"
#include "core/posting/PostDocument.h"
#include "core/production/ProdOrderWriter.h"
#include "core/services/EventLog.h"
#include "core/services/RecordLock.h"
#include "core/services/Rights.h"
#include "core/util/Format.h"
#include "core/util/Messages.h"

namespace lv {

namespace {

// Caps both the reason typed by the user and the whole event-log detail, in characters.
constexpr int kTextLimit = 250;

// What the later steps need of the document once its row is gone. The other fields mean something
// only when found is true.
struct StoredHeader {
    bool found = false;
    int number = 0;
    QDateTime date;
    bool posted = false;
    int batch = 0; // receipts: their batch number
};

// A kind without a table and an ID without a row both come back with found false. NumPart is put
// into the query for receipts only, so it may be read only under the same condition.
StoredHeader readHeader(int kind, int id, db::Connection& c) {
    StoredHeader h;
    const QString table = GetDocTableName(kind);
    if (table.isEmpty())
        return h;
    db::Query q(QStringLiteral("SELECT numdoc, dt_doc, fl_proved%1 FROM %2 WHERE ID=%3")
                    .arg(kind == kind::Prichod ? QStringLiteral(", NumPart") : QString(), table)
                    .arg(id),
                c);
    q.exec();
    if (!q.next())
        return h;
    h.found = true;
    h.number = q.toInt("numdoc");
    h.date = q.toDateTime("dt_doc");
    h.posted = q.toInt("fl_proved") == 1;
    if (kind == kind::Prichod)
        h.batch = q.toInt("NumPart");
    return h;
}

// Null for a number that is no document kind; the callers then skip the per-kind right and rely on
// the journal-wide flag alone.
const TRights* rightsOf(int kind) {
    return kind::isDocKind(kind) ? docSpec(kind).rights : nullptr;
}

// Lines of the kinds whose line table holds goods: the part of the event-log
// detail that lists them ("код-колво-цена").
bool hasGoodsLines(int kind) {
    // Production orders and disassemblies are left out here, and deleteRows clears their lines in
    // branches of its own.
    return kind::isDocKind(kind) && kind != kind::ZakPro && kind != kind::DisasPRM &&
           !GetDocTabTableName(kind).isEmpty();
}

// For these three kinds the detail shows price 0, and the query does not touch a cena column in
// their line tables.
bool hasPrice(int kind) {
    return kind != kind::Perem && kind != kind::Spisan && kind != kind::SakPost;
}

// " -> строк: 2<>код-колво-цена<>(12-3-45,5#13-1-7#)" for the lines about to go.
QString linesDetail(int kind, int id, db::Connection& c) {
    const QString lines = GetDocTabTableName(kind);
    // The left join keeps lines whose goods are gone; they are listed with an empty code, as
    // "-3-45#".
    db::Query q(QStringLiteral("SELECT G.kod, L.kolvo, %1 AS cena FROM %2 L LEFT JOIN tTovar G ON G.ID=L.id_tovar "
                               "WHERE L.id_doc=%3 ORDER BY L.ID")
                    .arg(hasPrice(kind) ? QStringLiteral("L.cena") : QStringLiteral("0"), lines)
                    .arg(id),
                c);
    q.exec();
    QString rows;
    int count = 0;
    while (q.next()) {
        ++count;
        rows += q.value(0).toString() + QLatin1Char('-') + formatNumber(q.value(1).toDouble()) + QLatin1Char('-') +
                formatNumber(q.value(2).toDouble()) + QLatin1Char('#');
        if (rows.size() > kTextLimit)
            break; // the detail keeps 250 characters; the count is read apart
    }
    if (count == 0)
        return {};
    // The loop may have stopped early, so its count can be too low. If 400 lines pass the limit at
    // the 25th, count is 25 here and the query corrects it to 400.
    if (rows.size() > kTextLimit)
        count = db::scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id_doc=%2").arg(lines).arg(id), {}, c).toInt();
    return QStringLiteral(" -> строк: ") + QString::number(count) + QStringLiteral("<>код-колво-цена<>(") + rows +
           QLatin1Char(')');
}

// A production order whose items another document took (a sale, an invoice,
// a return from a buyer as produced items, or a disassembly) stays: those
// lines would point at nothing.
bool orderItemsUsed(int id, db::Connection& c) {
    const QString items = QStringLiteral("(SELECT ID FROM tPRMDocSakTab WHERE id_doc=%1)").arg(id);
    // The vid_tov=1 condition matters because in other lines id_tovar is a goods ID, which may
    // happen to equal the ID of an order line.
    for (const char* t : {"tTabRaschod", "tTabSchet", "tTabVozwrat"}) {
        const QString sql =
            QStringLiteral("SELECT 1 FROM %1 WHERE vid_tov=1 AND id_tovar IN %2 LIMIT 1").arg(QLatin1String(t), items);
        // Validity is the test: a query that finds no row yields an invalid value.
        if (db::scalar(sql, {}, c).isValid())
            return true;
    }
    // Disassembly lines name the order line in id_prod, so there is no vid_tov to check.
    return db::scalar(QStringLiteral("SELECT 1 FROM tTabDisasPRM WHERE id_prod IN %1 LIMIT 1").arg(items), {}, c)
        .isValid();
}

// Runs inside the caller's transaction and opens none itself. The head row goes last, after
// everything that refers to it by id_doc.
void deleteRows(int kind, int id, const StoredHeader& h, db::Connection& c) {
    const auto run = [&c](const QString& sql) { db::exec(sql, {}, c); };
    // Whatever the registers may still hold of it goes with it.
    if (isPostingKind(kind))
        UnpostDocument(kind, id, c);
    if (hasGoodsLines(kind))
        run(QStringLiteral("DELETE FROM %1 WHERE id_doc=%2").arg(GetDocTabTableName(kind)).arg(id));
    if (const QString work = docSpec(kind).workTable; !work.isEmpty())
        run(QStringLiteral("DELETE FROM %1 WHERE id_doc=%2").arg(work).arg(id));
    // If receipts 5 and 9 both name batch 12, deleting 5 keeps the batch and deleting 9 afterwards
    // removes it. ID<>%2 is needed because this receipt's own head is still in the table at this
    // point.
    if (kind == kind::Prichod && h.batch > 0)
        // The batch is the receipt's own; one another receipt names stays.
        run(QStringLiteral("DELETE FROM tPart WHERE NumPart=%1 AND NOT EXISTS "
                           "(SELECT 1 FROM tDocPrichod WHERE NumPart=%1 AND ID<>%2)")
                .arg(h.batch)
                .arg(id));
    if (kind == kind::ZakPro) {
        // removeOrderLines takes the text that follows IN, so a single ID is passed in
        // parentheses, as "(17)".
        ProdOrderWriter(c).removeOrderLines(QStringLiteral("(%1)").arg(id));
    }
    if (kind == kind::DisasPRM)
        run(QStringLiteral("DELETE FROM tTabDisasPRM WHERE id_doc=%1").arg(id));
    run(QStringLiteral("DELETE FROM %1 WHERE ID=%2").arg(GetDocTableName(kind)).arg(id));
}

QString kindName(int kind, db::Connection& c) {
    return db::scalar(QStringLiteral("SELECT name FROM tVidDoc WHERE kod=%1").arg(kind), {}, c).toString();
}

} // namespace

// Both the journal-wide flag and the kind's own unpost right are needed, and they are checked
// before anything is read. A kind that is not posted gives a default result without a text.
DocOrderResult UnpostStoredDocument(int kind, int id, db::Connection& c) {
    const TRights* rights = rightsOf(kind);
    if (!gEnUnpostGurnal || (rights && !(*rights)[right::Unpost]))
        return {false, deltext::kNoUnpostRight};
    if (!isPostingKind(kind))
        return {};
    const StoredHeader h = readHeader(kind, id, c);
    if (!h.found)
        return {false, deltext::kNotFound};
    // A document open in a window stays as that window shows it.
    RecordLock lock(lock::Document, kind, c);
    if (!lock.take(id))
        return {false, deltext::kInUse};
    QString message;
    // The false argument asks for unposting; the stored date goes along with it. The message may
    // be empty when the user declined a question.
    if (!PostDocumentChecked(kind, id, false, message, h.date, c))
        return {false, message};
    return {true, {}};
}

// The order of steps matters: the questions and refusals come first, while nothing has been
// changed, then the lock, then unposting, and the rows last. A user may therefore confirm and give
// a reason and still be refused.
DocOrderResult DeleteDocument(int kind, int id, db::Connection& c) {
    const StoredHeader h = readHeader(kind, id, c);
    if (!h.found)
        return {false, deltext::kNotFound};

    if (!AskDeleteYesNo(deltext::kAsk))
        return {};
    QString detail;
    // With this parameter at 1 a reason is compulsory: cancelling the prompt or entering only
    // blanks ends the deletion without a message.
    if (GetParApl(par::AskDeleteReason, c).toInt() == 1) {
        const std::optional<QString> reason = InputQuery(deltext::kReasonCaption, deltext::kReasonPrompt);
        if (!reason || reason->trimmed().isEmpty())
            return {};
        detail = reason->left(kTextLimit);
    }

    // The general ban binds users whose Level is above 1; those at 1 or below pass on to the
    // checks that follow.
    if (gUser.Level > 1 && GetParApl(par::BanDeleteDocs, c).toInt() == 1)
        return {false, deltext::kBanned};
    if (!gEnDelGurnal)
        return {false, deltext::kNoJournalRight};
    if (const TRights* rights = rightsOf(kind); rights && !(*rights)[right::Delete])
        return {false, deltext::kNoKindRight};
    if (!dayAfterBan(h.date, GetDateZapret(c)))
        return {false, deltext::kBanDate};
    // Must be settled before unposting, so that an order which has to stay is left as it was.
    if (kind == kind::ZakPro && orderItemsUsed(id, c))
        return {false, deltext::kOrderUsed};

    // Held from here to the end: nobody opens the document while it goes.
    RecordLock lock(lock::Document, kind, c);
    if (!lock.take(id))
        return {false, deltext::kInUse};

    // Works before the transaction below begins, so it is not part of what that transaction
    // commits. h.posted keeps its old value afterwards.
    if (h.posted && isPostingKind(kind)) {
        QString message;
        if (!PostDocumentChecked(kind, id, false, message, h.date, c)) {
            if (message.isEmpty())
                return {}; // a question of the posting entry was declined
            return {false, deltext::kUnpostFailed + message};
        }
    }

    try {
        db::Transaction tr(c);
        // The lines must be read before deleteRows removes them. The reason stands first and the
        // cut is at the end, so a reason of 240 characters leaves 10 for the list of lines.
        if (hasGoodsLines(kind))
            detail = (detail + linesDetail(kind, id, c)).left(kTextLimit);
        deleteRows(kind, id, h, c);
        // Logged on the same connection before the commit, so the log entry and the deletion take
        // effect together. The text is built from the header read at the start, since the row no
        // longer exists.
        LogAction(action::deleted(kind), h.number,
                  QStringLiteral("Документ ") + kindName(kind, c) + QStringLiteral(" №") + QString::number(h.number) +
                      QStringLiteral(" от ") + formatDate(h.date) + QStringLiteral(" удален"),
                  detail, c);
        tr.commit();
    } catch (const db::DbError& e) {
        return {false, deltext::kFailed + QLatin1Char('\r') + e.text()};
    }
    return {true, {}};
}

} // namespace lv
