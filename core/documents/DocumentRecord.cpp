#include "core/documents/DocumentRecord.h"

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/Transaction.h"
#include "core/documents/LineCheck.h"
#include "core/documents/SaleDiscount.h"
#include "core/kinds/Kinds.h"
#include "core/params/ParApl.h"
#include "core/posting/NumberGuard.h"
#include "core/posting/PostChecked.h"
#include "core/services/EventLog.h"
#include "core/services/Numbering.h"
#include "core/services/Prices.h"
#include "core/services/RecordLock.h"
#include "core/services/Rights.h"
#include "core/util/Format.h"

#include <QRandomGenerator>
#include <QScopeGuard>

#include <cmath>
#include <tuple>

namespace lv {

namespace {

// Columns of the header that the record keeps apart from the kind's values.
bool isOwnColumn(const QString& c) {
    static const QStringList own{
        QStringLiteral("ID"),          QStringLiteral("numdoc"),          QStringLiteral("dt_doc"),
        QStringLiteral("kod_vid_doc"), QStringLiteral("id_user_creater"), QStringLiteral("id_user"),
        QStringLiteral("fl_proved"),   QStringLiteral("fl_actual")};
    return own.contains(c, Qt::CaseInsensitive);
}

// Header columns the record and the kinds address by name, in the spelling
// they use: older tables spell some of them otherwise (tDocSchet's
// NDSinSumma), and the values are kept under one name whatever the table says.
QString canonicalColumn(const QString& c) {
    static const QStringList names{QStringLiteral("ndsInSumma"),  QStringLiteral("ndsSummaDoc"),
                                   QStringLiteral("id_typeCena"), QStringLiteral("summadoc"),
                                   QStringLiteral("typeDocOsn"),  QStringLiteral("id_DocOsn")};
    for (const QString& n : names)
        if (n.compare(c, Qt::CaseInsensitive) == 0)
            return n;
    return c;
}

// Whether the kind's header names a till (id_kassa): its name is then read
// with the header.
bool headerHasCashDesk(const QString& headerTable) {
    const db::schema::Table* t = db::schema::table(headerTable);
    if (!t)
        return false;
    for (const db::schema::Column& c : t->columnsAt(db::schema::kVersion))
        if (c.name.compare(QLatin1String("id_kassa"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

DocumentRecord::RandomSource& randomSource() {
    static DocumentRecord::RandomSource source;
    return source;
}

// A line saveWithLines stored cannot be kept: the save is refused.
struct LinesRefused {
    QString message;
};

SaveOutcome refused(const QString& message) {
    SaveOutcome o;
    o.status = SaveOutcome::Status::Refused;
    o.message = message;
    return o;
}

db::ColumnValues toColumns(const QVariantMap& m) {
    db::ColumnValues out;
    out.reserve(m.size());
    for (auto it = m.begin(); it != m.end(); ++it)
        out.emplace_back(it.key(), it.value());
    return out;
}

} // namespace

DocumentRecord::DocumentRecord(const DocSpec& entry, db::Connection& c)
    : m_spec(entry), m_c(c), m_lock(lock::Document, entry.kind, c) {}

DocumentRecord::~DocumentRecord() {
    try {
        releaseLock();
    } catch (const db::DbError&) {
        // At program end the connection may be gone; an exclusive start
        // empties the lock rows.
    }
}

DocumentRecord::RandomSource DocumentRecord::setRandomSource(RandomSource source) {
    RandomSource old = randomSource();
    randomSource() = std::move(source);
    return old;
}

// ---------------------------------------------------------------------------
// Opening

int DocumentRecord::drawTempId() const {
    const double r = randomSource() ? randomSource()() : QRandomGenerator::global()->generateDouble();
    const int id = -static_cast<int>(std::lround(r * 1000000.0));
    return id < 0 ? id : -1;
}

bool DocumentRecord::workRowsExist(int id) const {
    if (m_spec.lines != LineStore::WorkingCopy)
        return false;
    return db::scalar(QStringLiteral("SELECT 1 FROM %1 WHERE id_doc=%2 LIMIT 1").arg(m_spec.workTable).arg(id), {}, m_c)
        .isValid();
}

int DocumentRecord::freeTempId(int candidate) const {
    // Rows left by windows closed unsaved, or by another window now, keep
    // their number: a new document never joins them.
    for (int i = 0; i < 100 && workRowsExist(candidate); ++i)
        candidate = drawTempId();
    return candidate;
}

void DocumentRecord::startNew() {
    releaseLock();
    m_values.clear();
    m_refNames.clear();
    m_deleted.clear();
    m_id = m_spec.lines == LineStore::WorkingCopy ? freeTempId(drawTempId()) : -1;
    m_ownLines = false;
    m_storedLinesOnly = false;
    m_number = GetNewDocNumber(m_spec.kind, m_c);
    m_date = db::clockNow(m_c);
    m_userId = gUser.ID;
    m_posted = m_actual = m_needsRepost = false;
    m_reason = ReadOnlyReason::None;
    for (const RefField& r : m_spec.refs) {
        if (r.defaultCode <= 0)
            continue;
        const TElementRef d = GetDefOption(gUser.ID, r.defaultCode, m_c);
        m_values.insert(r.column, d.ID);
        if (d.ID > 0)
            m_refNames.insert(r.column, d.Name);
    }
    if (m_spec.priced) {
        const TElementRef t = GetDefOption(gUser.ID, m_spec.priceTypeDefault, m_c);
        m_values.insert(QStringLiteral("id_typeCena"), m_spec.priceTypeDefault > 0 ? t.ID : 0);
        if (t.ID > 0 && m_spec.priceTypeDefault > 0)
            m_refNames.insert(QStringLiteral("id_typeCena"), t.Name);
        m_values.insert(QStringLiteral("ndsInSumma"), 0);
        m_vatMode = GetParApl(par::UseNds, m_c).toInt() == 1 ? 1 : 0;
    }
    newDefaults();
    m_changed = false;
}

QString DocumentRecord::loadSql(QStringList& nameColumns) const {
    // The header, the names of its references, the till's name and the day
    // of the last movement (what may still be edited), in one statement: one
    // round trip to a server.
    QStringList reads{QStringLiteral("H.*")};
    const auto nameOf = [&](const QString& column, const QString& table) {
        nameColumns << column;
        reads << QStringLiteral("(SELECT name FROM %1 WHERE ID=H.%2)").arg(table, column);
    };
    for (const RefField& r : m_spec.refs)
        if (const QString table = refTable(r.refKind); !table.isEmpty())
            nameOf(r.column, table);
    if (m_spec.priced)
        nameOf(QStringLiteral("id_typeCena"), QStringLiteral("tTypeCena"));
    if (headerHasCashDesk(m_spec.headerTable()))
        nameOf(QStringLiteral("id_kassa"), QStringLiteral("tKassa"));
    reads << kLastMoveRead;
    return QStringLiteral("SELECT %1 FROM %2 H WHERE H.ID=:pID")
        .arg(reads.join(QStringLiteral(", ")), m_spec.headerTable());
}

db::Read DocumentRecord::loadRead(int id) const {
    QStringList nameColumns;
    return loadRead(id, nameColumns);
}

db::Read DocumentRecord::loadRead(int id, QStringList& nameColumns) const {
    return db::Read(m_c, loadSql(nameColumns), {{QStringLiteral(":pID"), id}});
}

bool DocumentRecord::load(int id, db::Read* sent) {
    releaseLock();
    m_values.clear();
    m_refNames.clear();
    m_deleted.clear();
    m_id = id;
    m_needsRepost = false;
    m_changed = false;
    m_storedLinesOnly = false;
    QStringList nameColumns;
    db::Read header = loadRead(id, nameColumns);
    QSqlRecord row;
    {
        db::Rows q = db::sentOr(sent, header).take();
        if (!q->next()) {
            m_reason = ReadOnlyReason::Missing;
            return false;
        }
        row = q->record();
    }
    const int own = row.count() - int(nameColumns.size()) - 1;
    const QDateTime lastMove = lastMoveDate(row.value(row.count() - 1));
    QMap<QString, QString> names;
    for (int i = 0; i < nameColumns.size(); ++i)
        names.insert(nameColumns[i], row.value(own + i).toString());
    for (int i = row.count() - 1; i >= own; --i)
        row.remove(i);
    for (int i = 0; i < row.count(); ++i)
        if (!isOwnColumn(row.fieldName(i)))
            m_values.insert(canonicalColumn(row.fieldName(i)), row.value(i));
    m_number = row.value(QStringLiteral("numdoc")).toInt();
    m_date = db::fromDbDateTime(row.value(QStringLiteral("dt_doc")));
    m_userId = row.value(QStringLiteral("id_user")).toInt();
    m_posted = row.value(QStringLiteral("fl_proved")).toInt() != 0;
    m_actual = row.value(QStringLiteral("fl_actual")).toInt() != 0;
    // A name only for a reference the document names (as each were read
    // alone); the till's is given to setCashDesk, which the kind calls.
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        if (m_values.value(it.key()).toInt() > 0 && it.key() != QLatin1String("id_kassa"))
            m_refNames.insert(it.key(), it.value());
    if (m_spec.priced)
        m_vatMode = m_values.value(QStringLiteral("ndsSummaDoc")).toDouble() > 0 ? 1 : 0;
    if (names.contains(QStringLiteral("id_kassa")))
        m_cashDeskRead = {m_values.value(QStringLiteral("id_kassa")).toInt(), names.value(QStringLiteral("id_kassa"))};
    loaded(row);
    m_cashDeskRead.reset();

    EditFacts f;
    f.docDate = m_date;
    f.banDate = GetDateZapret(m_c);
    f.lastMove = lastMove;
    f.userLevel = gUser.Level;
    f.banOnPastMovements = GetParApl(par::BanDeleteDocs, m_c).toInt() == 1;
    f.posted = m_posted;
    m_reason = editBlock(m_spec, f);
    if (m_reason == ReadOnlyReason::None)
        m_reason = kindBlock();
    if (m_reason == ReadOnlyReason::None && m_spec.lockWhileOpen && !takeLock())
        m_reason = ReadOnlyReason::LockedElsewhere;

    if (!isReadOnly() && m_spec.lines == LineStore::WorkingCopy) {
        db::Transaction tr(m_c);
        rebuildWorkingCopy();
        tr.commit();
    }
    if (m_spec.logOpenClose)
        LogAction(action::opened(m_spec.kind), m_number, logText(m_spec.logOpenText, QStringLiteral(" открыт")),
                  QString(), m_c);
    m_changed = false;
    return true;
}

// ---------------------------------------------------------------------------
// State

void DocumentRecord::setNumber(int number) {
    if (number != m_number)
        m_changed = true;
    m_number = number;
}

void DocumentRecord::setDate(const QDateTime& date) {
    if (date != m_date)
        m_changed = true;
    m_date = date;
}

void DocumentRecord::setValue(const QString& column, const QVariant& v) {
    const QVariant old = m_values.value(column);
    if (old.isNull() != v.isNull() || old != v)
        m_changed = true;
    m_values.insert(column, v);
}

void DocumentRecord::setRef(const QString& column, int id, const QString& name) {
    setValue(column, id);
    m_refNames.insert(column, id > 0 ? name : QString());
}

void DocumentRecord::setVatMode(int mode) {
    if (mode != m_vatMode)
        m_changed = true;
    m_vatMode = mode;
}

QString DocumentRecord::vatText() const {
    if (m_vatMode != 1)
        return QStringLiteral("без НДС");
    return vatInSum() == 1 ? QStringLiteral("НДС - в сумме") : QStringLiteral("НДС - сверху");
}

double DocumentRecord::vatOf(double summa, double rate) const {
    return vatOfSum(summa, rate, m_vatMode == 1, vatInSum() == 1);
}

void DocumentRecord::setCashDesk(int id) {
    if (id < 1)
        id = gDefKassa;
    // Loading the document read the name of the till it names.
    if (m_cashDeskRead && m_cashDeskRead->first == id) {
        setRef(QStringLiteral("id_kassa"), id, m_cashDeskRead->second);
        return;
    }
    setRef(QStringLiteral("id_kassa"), id,
           db::scalar(QStringLiteral("SELECT name FROM tKassa WHERE ID=%1").arg(id), {}, m_c).toString());
}

QString DocumentRecord::logText(const QString& text, const QString& word) const {
    return text + QString::number(m_number) + QStringLiteral(" от ") + formatDate(m_date) + word;
}

QString DocumentRecord::saveLogText(bool created) const {
    return logText(m_spec.logSaveText, created ? QStringLiteral(" СОЗДАН") : QStringLiteral(" сохранен"));
}

void DocumentRecord::checkLineNumbers(const db::ColumnValues& values) const {
    if (isReadOnly() || m_storedLinesOnly)
        throw db::DbError(db::DbError::Kind::Value, QStringLiteral("Документ открыт только для просмотра!"));
    if (!saneLineValues(values))
        throw db::DbError(db::DbError::Kind::Value, doctext::kBadNumber);
}

void DocumentRecord::checkLineValues(const db::ColumnValues& values) const {
    checkLineNumbers(values);
    if (const QString missing = missingLineItem(lineItemsOf(m_spec), values, m_c); !missing.isEmpty())
        throw db::DbError(db::DbError::Kind::Value, missing);
}

// ---------------------------------------------------------------------------
// Lock

bool DocumentRecord::takeLock() {
    return m_lock.take(m_id);
}

void DocumentRecord::releaseLock() {
    m_lock.release();
}

// ---------------------------------------------------------------------------
// Save and post

QString DocumentRecord::checkSave() const {
    if (!dayAfterBan(m_date, GetDateZapret(m_c)))
        return doctext::kBanDate;
    if (m_number < 0)
        return doctext::kRequired;
    for (const RefField& r : m_spec.refs)
        if (r.required && m_values.value(r.column).toInt() < 1)
            return doctext::kRequired;
    for (auto it = m_values.begin(); it != m_values.end(); ++it)
        if (!isSaneValue(it.key(), it.value()))
            return doctext::kBadNumber;
    // Every line, whoever wrote it: the window, the till, an import, a fill.
    if (m_spec.hasLines())
        if (QString fault = firstLineFault(linesTable(), m_id, lineItemsOf(m_spec), m_c); !fault.isEmpty())
            return fault;
    return validateKind();
}

SaveOutcome DocumentRecord::save() {
    return save(nullptr);
}

DocumentRecord::SaveReads DocumentRecord::saveReads() const {
    SaveReads r;
    if (isNew()) {
        r.number.emplace(m_spec.kind, m_c);
        r.header.emplace(m_spec.headerTable(), m_c);
    }
    if (m_spec.lines == LineStore::WorkingCopy && !m_copying && !m_linesAtOnce)
        r.totals = totalsRead();
    return r;
}

SaveOutcome DocumentRecord::save(const db::Transaction* callersUnit) {
    // The user's right is asked here, not only by the window that opened the
    // document: imports, copies and plug-ins save through the record too.
    if (const QString lacking = saveRightRefusal(m_spec, isNew()); !lacking.isEmpty())
        return refused(lacking);
    if (isReadOnly())
        return refused(QString());
    // Under the caller's write lock the write's own reads (the new number,
    // the header's ID, the totals) go with the checks' to a server.
    SaveReads reads = saveReads();
    if (callersUnit) {
        if (reads.number)
            reads.number->send();
        if (reads.header)
            reads.header->send();
        reads.totals.send();
    }
    if (const QString problem = checkSave(); !problem.isEmpty()) {
        if (problem == doctext::kBanDate)
            m_changed = true;
        return refused(problem);
    }
    // Unposting comes after every check, so that a refused save changes
    // nothing; it runs before the save's own transaction because the guarded
    // entry may ask questions and re-post earlier documents meanwhile.
    if (!isNew() && m_posted && m_spec.posting() && m_spec.unpostBeforeSave) {
        if (m_spec.rights && !(*m_spec.rights)[right::Unpost])
            return refused(doctext::kNoUnpostRight);
        QString message;
        if (!PostDocumentChecked(m_spec.kind, m_id, false, message, m_date, m_c))
            return refused(message);
        m_posted = false;
        m_needsRepost = true;
    }
    // The till's lock covers the save alone. Another program holding the
    // document, or having posted it since it was read here, keeps it: a save
    // now would overwrite its work.
    RecordLock saveLock(lock::Document, m_spec.kind, m_c);
    if (!m_spec.lockWhileOpen && !isNew()) {
        if (!saveLock.take(m_id))
            return refused(doctext::kLockedElsewhere);
        if (m_spec.postedReadOnly &&
            db::scalar(QStringLiteral("SELECT fl_proved FROM %1 WHERE ID=%2").arg(m_spec.headerTable()).arg(m_id), {},
                       m_c)
                    .toInt() != 0) {
            m_posted = true;
            m_reason = ReadOnlyReason::Posted;
            return refused(doctext::kPostedElsewhere);
        }
    }
    try {
        return write(m_needsRepost, reads, callersUnit);
    } catch (const LinesRefused& r) {
        return refused(r.message);
    } catch (const db::DbError& e) {
        // A unit of the caller's fails whole with the save: the caller hears
        // the database's own failure, its kind included (a broken
        // connection lost all of the unit, not only the save).
        if (callersUnit)
            throw;
        SaveOutcome o;
        o.status = SaveOutcome::Status::Failed;
        o.message = e.text();
        return o;
    }
}

SaveOutcome DocumentRecord::write(bool unposted, SaveReads& reads, const db::Transaction* callersUnit) {
    const bool created = isNew();
    QDateTime date = m_date;
    if (created && !m_datedAtPayment) {
        // Dated today: the moment of its first save, by the clock every
        // program of the database shares.
        if (const QDateTime now = db::clockNow(m_c); date.date() == now.date())
            date = now;
        else if (m_spec.backDatedTime.isValid())
            date.setTime(m_spec.backDatedTime);
    }
    QVariantMap header = m_values;
    const int tempId = m_id;
    int id = m_id;
    int number = m_number;

    db::Transaction tr(m_c);
    if (created)
        // Taken inside the transaction, which holds the write lock: no other
        // workstation takes the same number meanwhile.
        number = reads.number->take();
    // Lines stored at once need the header's ID first: what the header takes
    // from its lines is completed after them.
    if (!m_linesAtOnce)
        completeHeader(header, date, created, &reads.totals);
    db::ColumnValues row = toColumns(header);
    row.emplace_back(QStringLiteral("numdoc"), number);
    row.emplace_back(QStringLiteral("dt_doc"), date);
    if (created) {
        row.emplace_back(QStringLiteral("kod_vid_doc"), m_spec.kind);
        row.emplace_back(QStringLiteral("id_user_creater"), m_userId);
        row.emplace_back(QStringLiteral("id_user"), m_userId);
        row.emplace_back(QStringLiteral("fl_proved"), m_copying && m_posted ? 1 : 0);
        row.emplace_back(QStringLiteral("fl_actual"), !m_copying || m_actual ? 1 : 0);
        // A failed insert under an ID taken ahead fails the caller's unit
        // whole, as a failed save does.
        id = static_cast<int>(reads.header->insert(row));
    } else {
        row.emplace_back(QStringLiteral("id_user"), m_spec.saverBecomesUser ? gUser.ID : m_userId);
        db::updateRow(m_spec.headerTable(), id, row, m_c);
    }

    // The lines, the log line and the working copy's new state belong to
    // the same unit: a save that rolls back leaves none of them. The record
    // takes the new number, date and ID for the hooks meanwhile, and gives
    // them back when the unit fails.
    const int oldNumber = m_number;
    const QDateTime oldDate = m_date;
    m_number = number;
    m_date = date;
    m_id = id;
    try {
        // A document given all its lines at once has no working rows to
        // move.
        if (m_spec.lines == LineStore::WorkingCopy && !m_copying && !(m_linesAtOnce && !m_ownLines))
            writeLines(tempId, id, created, !m_linesAtOnce && !callersUnit);
        if (m_linesAtOnce) {
            if (QString fault = storeLinesAtOnce(id); !fault.isEmpty())
                throw LinesRefused{fault};
            completeHeader(header, date, created);
            db::updateRow(m_spec.headerTable(), id, toColumns(header), m_c);
        }
        LogAction(action::saved(m_spec.kind), number, saveLogText(created), QString(), m_c);
        // Inside a unit of the caller's that fails whole with it (a payment's
        // save and posting), the end of the write's savepoint does not wait
        // for the server: its writes go on with the posting's first read.
        if (callersUnit)
            tr.commitJoined();
        else
            tr.commit();
    } catch (...) {
        m_number = oldNumber;
        m_date = oldDate;
        m_id = tempId;
        m_storedLinesOnly = false;
        throw;
    }

    m_values = header;
    m_deleted.clear();
    m_changed = false;
    if (created) {
        m_actual = true;
        // From now on this window edits a stored document: it holds the lock
        // like any other it opened, so that no second window edits it too.
        if (m_spec.lockWhileOpen)
            takeLock();
    }
    SaveOutcome o;
    o.created = created;
    o.offerRepost = unposted && m_spec.posting();
    m_needsRepost = false;
    return o;
}

// The header's values that follow from its lines and the kind's rules.
void DocumentRecord::completeHeader(QVariantMap& header, const QDateTime& date, bool created, db::Read* sent) {
    if (m_copying)
        return;
    if (m_spec.priced && (m_spec.lines == LineStore::WorkingCopy || m_linesAtOnce)) {
        const LineTotals t = totals(sent);
        header.insert(QStringLiteral("summadoc"), t.summa);
        if (m_spec.lineColumns.contains(QStringLiteral("ndsSumma")))
            header.insert(QStringLiteral("ndsSummaDoc"), t.ndsSumma);
        // The kind's completion asks them again: given, not read again.
        m_writingTotals = t;
    }
    try {
        beforeWrite(header, date, created);
    } catch (...) {
        m_writingTotals.reset();
        throw;
    }
    m_writingTotals.reset();
}

void DocumentRecord::writeLines(int fromId, int id, bool created, bool rebuild) {
    const QString& work = m_spec.workTable;
    const QString lines = m_spec.lineTable();
    const QString cols = m_spec.lineColumns.join(QStringLiteral(", "));
    if (!created) {
        if (!m_deleted.isEmpty()) {
            QStringList ids;
            for (int d : m_deleted)
                ids << QString::number(d);
            db::send(QStringLiteral("DELETE FROM %1 WHERE id_doc=%2 AND ID IN (%3)")
                         .arg(lines)
                         .arg(id)
                         .arg(ids.join(QLatin1Char(','))),
                     {}, m_c);
        }
        QStringList w;
        for (const QString& c : m_spec.lineColumns)
            w << QStringLiteral("W.") + c;
        db::cachedSend(QStringLiteral("UPDATE %1 SET (%2) = (SELECT %3 FROM %4 W WHERE W.ID_Str_tab=%1.ID AND "
                                      "W.id_doc=:pID AND W.Modific<>0) WHERE id_doc=:pID AND ID IN (SELECT "
                                      "ID_Str_tab FROM %4 WHERE id_doc=:pID AND ID_Str_tab>0 AND Modific<>0)")
                           .arg(lines, cols, w.join(QStringLiteral(", ")), work),
                       {{":pID", id}}, m_c);
    }
    // New lines, in the order they were entered. Then the working copy is
    // built again from the stored lines, so that every working row knows the
    // line it became and the next save writes over it instead of adding it.
    // The numbers are bound, not written into the text: every save of the
    // kind runs the same statements, kept prepared by the connection.
    db::cachedSend(QStringLiteral("INSERT INTO %1 (id_doc, %2) SELECT CAST(:pID AS INTEGER), %2 FROM %3 WHERE "
                                  "id_doc=:pFrom AND ID_Str_tab<=0 ORDER BY ID")
                       .arg(lines, cols, work),
                   {{":pID", id}, {":pFrom", fromId}}, m_c);
    if (fromId != id)
        db::cachedSend(QStringLiteral("DELETE FROM %1 WHERE id_doc=:pID").arg(work), {{":pID", fromId}}, m_c);
    if (rebuild)
        rebuildWorkingCopy();
}

int DocumentRecord::saveCopyOf(int sourceId) {
    // A copy is a new document of the kind: it needs the right to create one.
    if (const QString lacking = saveRightRefusal(m_spec, true); !lacking.isEmpty())
        throw db::DbError(db::DbError::Kind::Value, lacking);
    db::Query q(QStringLiteral("SELECT * FROM %1 WHERE ID=%2").arg(m_spec.headerTable()).arg(sourceId), m_c);
    q.exec();
    if (!q.next())
        return 0;
    const QSqlRecord row = q.record();
    q.finish();
    releaseLock();
    m_values.clear();
    m_refNames.clear();
    m_deleted.clear();
    for (int i = 0; i < row.count(); ++i)
        if (!isOwnColumn(row.fieldName(i)))
            m_values.insert(canonicalColumn(row.fieldName(i)), row.value(i));
    m_id = -1;
    m_ownLines = false;
    m_storedLinesOnly = false;
    m_date = db::clockNow(m_c);
    m_userId = gUser.ID;
    m_posted = row.value(QStringLiteral("fl_proved")).toInt() != 0;
    m_actual = row.value(QStringLiteral("fl_actual")).toInt() != 0;
    m_needsRepost = false;
    m_reason = ReadOnlyReason::None;
    m_copying = true;
    try {
        SaveReads reads = saveReads();
        write(false, reads);
    } catch (...) {
        m_copying = false;
        throw;
    }
    m_copying = false;
    return m_id;
}

std::optional<PostOutcome> DocumentRecord::postRefusal(bool stored) const {
    PostOutcome o;
    o.refused = true;
    if (!m_spec.posting())
        return o;
    if ((stored && isNew()) || isReadOnly()) {
        o.message = stored && isNew() ? doctext::kSaveBeforePosting : QString();
        return o;
    }
    if (m_spec.rights && !(*m_spec.rights)[right::Post]) {
        o.message = doctext::kNoPostRight;
        return o;
    }
    return std::nullopt;
}

PostOutcome DocumentRecord::posted(bool ok, const QString& message) {
    m_posted = ok;
    if (ok) {
        m_actual = true;
        m_needsRepost = false;
    }
    PostOutcome o;
    o.ok = ok;
    o.message = message;
    return o;
}

PostOutcome DocumentRecord::post(const OrderPolicy& policy) {
    if (auto refusal = postRefusal(true))
        return *refusal;
    QString message;
    const bool ok = PostDocumentInOrder(m_spec.kind, m_id, true, message, m_date, policy, m_c);
    return posted(ok, message);
}

PostOutcome DocumentRecord::saveAndPostNow(SaveOutcome& saved, const OrderPolicy& policy) {
    saved = SaveOutcome{};
    saved.status = SaveOutcome::Status::Refused;
    if (m_posted) {
        PostOutcome o;
        o.refused = true;
        return o;
    }
    // Posting refused (no right): the document is still saved.
    if (auto refusal = postRefusal(false)) {
        saved = save();
        return *refusal;
    }
    std::optional<bool> ok;
    QString message;
    // The unit may be lost at its commit (the server gone, the disk full):
    // the record is then as it was before it, so that the next try stores the
    // document anew instead of writing over an ID that was never stored.
    const bool wasNew = isNew();
    const auto before = std::tuple(m_id, m_number, m_date, m_values, m_deleted, m_changed, m_actual, m_needsRepost,
                                   m_storedLinesOnly, m_ownLines);
    try {
        db::Transaction tr(m_c);
        // The write lock is held: later than every sale before it.
        // A sale paid for now is saved for the first time here: that save
        // keeps this moment, which follows what other computers posted.
        setDate(datedAfterOthers(db::clockNow(m_c), m_c));
        m_datedAtPayment = true;
        const auto datedOnce = qScopeGuard([this] { m_datedAtPayment = false; });
        // A failed save fails the whole unit: nothing of it is committed.
        saved = save(&tr);
        if (!saved.ok()) {
            PostOutcome o;
            o.refused = true;
            o.message = saved.message;
            return o;
        }
        // A failed posting rolled back its own writes: the save stays.
        ok = PostDocumentUnasked(m_spec.kind, m_id, message, m_date, m_c, policy);
        if (m_spec.lines == LineStore::WorkingCopy) {
            // A posted sale is closed: shown from its stored lines, it keeps
            // no working copy (thirty rows written and removed again for
            // nothing at every payment). One that stays open is edited in
            // its working copy, built again as any save builds it.
            if (ok && *ok) {
                dropWorkingCopy();
                m_storedLinesOnly = true;
            } else {
                rebuildWorkingCopy();
            }
        }
        tr.commit();
    } catch (...) {
        if (wasNew && m_spec.lockWhileOpen)
            releaseLock();
        std::tie(m_id, m_number, m_date, m_values, m_deleted, m_changed, m_actual, m_needsRepost, m_storedLinesOnly,
                 m_ownLines) = before;
        throw;
    }
    if (!ok)
        return post(policy);
    return posted(*ok, message);
}

void DocumentRecord::close() {
    if (m_spec.logOpenClose && m_id > 0 && m_reason != ReadOnlyReason::Missing)
        LogAction(action::closed(m_spec.kind), m_number, logText(m_spec.logCloseText, QStringLiteral(" закрыт")),
                  QString(), m_c);
    releaseLock();
}

QString DocumentRecord::printRefusal() const {
    switch (m_spec.printGate) {
    case PrintGate::Always:
        return {};
    case PrintGate::PostedOnly:
        return m_posted ? QString() : doctext::kNoUnpostedPrinting;
    case PrintGate::PostedOrAllowed:
        if (m_posted || GetDefOption(gUser.ID, defopt::PrintUnposted, m_c).ID == 1)
            return {};
        return doctext::kNoUnpostedPrinting;
    case PrintGate::SavedOnly:
        return m_changed || isNew() ? doctext::kSaveBeforePrinting : QString();
    }
    return {};
}

} // namespace lv
