/*
 * Proposes the next document number, reference code or row number. Most are the largest stored
 * value plus one, read through maxPlusOne; NewDocNumber splits the same reading into building,
 * sending and taking. Invoice numbers are text, so they continue the latest sale's number by
 * incrementing its trailing digits. A document or reference kind that has no table here ends in a
 * db::DbError.
 */
#include "core/services/Numbering.h"

#include "core/db/Query.h"
#include "core/kinds/DocKinds.h"
#include "core/params/ParApl.h"

namespace lv {

namespace {

// MAX(column)+1 of a table, 1 when it holds no value.
// Asked for every new document, code and group: prepared once per connection.
QString maxSql(const QString& table, const QString& column, const QString& where = {}) {
    // The condition is appended as it stands, so it must bring its own leading blank.
    return QStringLiteral("SELECT MAX(%1) FROM %2").arg(column, table) + where;
}

int maxPlusOne(const QString& table, const QString& column, const QString& where = {}, db::Params params = {},
               db::Connection& c = db::current()) {
    const QVariant v = db::cachedScalar(maxSql(table, column, where), params, c);
    // MAX over no rows yields NULL, which counts as 0 and gives 1. Gaps are not filled: codes 1, 2
    // and 7 give 8.
    return (v.isValid() && !v.isNull() ? v.toInt() : 0) + 1;
}

// Being noreturn, it lets callers use it as a guard and go on without a fallback value.
[[noreturn]] void unknownKind(const QString& what, int kind) {
    throw db::DbError(db::DbError::Kind::Statement, QStringLiteral("Неизвестный вид %1: %2").arg(what).arg(kind));
}

} // namespace

NewDocNumber::NewDocNumber(int kind, db::Connection& c) {
    const QString table = GetDocTableName(kind);
    if (table.isEmpty())
        unknownKind(QStringLiteral("документа"), kind);
    if (kind == kind::ZakPro && GetParApl(par::ProdOrderNumbering, c).toInt() == 1) {
        // The year comes from this computer's clock. As MAX sees only rows from 1 January on, the
        // first order of a year gets 1 whatever last year reached.
        const QDateTime yearStart = db::dayStart(QDate(QDate::currentDate().year(), 1, 1));
        m_read = db::Read(c, maxSql(table, QStringLiteral("numdoc"), QStringLiteral(" WHERE dt_doc>=:pDateSTART")),
                          {{QStringLiteral(":pDateSTART"), yearStart}});
    } else {
        m_read = db::Read(c, maxSql(table, QStringLiteral("numdoc")));
    }
}

int NewDocNumber::take() {
    db::Rows q = m_read.take();
    const QVariant v = q->next() ? q->value(0) : QVariant();
    return (v.isValid() && !v.isNull() ? v.toInt() : 0) + 1;
}

int GetNewDocNumber(int kind, db::Connection& c) {
    return NewDocNumber(kind, c).take();
}

QString nextInvoiceNumberAfter(const QString& number) {
    // Looks for ASCII digits from the right, so "А-0099" splits into "А-" and "0099", while "12/А"
    // has no tail and becomes "12/А1".
    int tailStart = number.size();
    while (tailStart > 0 && number.at(tailStart - 1) >= QLatin1Char('0') &&
           number.at(tailStart - 1) <= QLatin1Char('9'))
        --tailStart;
    // Decimal increment of the digit run itself: the width is kept and any
    // length works (999 -> 1000, 0099 -> 0100).
    QString tail = number.mid(tailStart);
    int i = tail.size() - 1;
    // Trailing nines turn to zeros and the digit before them goes up: 0099 passes through 0000 to
    // 0100. If the index falls below 0, the tail was all nines or empty, and a leading 1 completes
    // it.
    while (i >= 0 && tail.at(i) == QLatin1Char('9'))
        tail[i--] = QLatin1Char('0');
    if (i >= 0)
        tail[i] = QChar(tail.at(i).unicode() + 1);
    else
        tail.prepend(QLatin1Char('1'));
    return number.left(tailStart) + tail;
}

QString GetNextInvoiceNumber(int year, db::Connection& c) {
    if (year == 0)
        year = QDate::currentDate().year();
    // The latest sale is found by date and then ID, because text order would put "9" after "10".
    // The date range includes the year's first moment and excludes the next year's.
    db::Query q(QStringLiteral("SELECT NumDocSF FROM tDocRaschod WHERE NumDocSF IS NOT NULL "
                               "AND LENGTH(TRIM(NumDocSF))>0 AND TRIM(NumDocSF)<>:pZero "
                               "AND dt_doc>=:pFrom AND dt_doc<:pTo ORDER BY dt_doc DESC, ID DESC LIMIT 1"),
                c);
    q.exec({{":pZero", QStringLiteral("0")},
            {":pFrom", db::dayStart(QDate(year, 1, 1))},
            {":pTo", db::dayStart(QDate(year + 1, 1, 1))}});
    if (!q.next())
        return QStringLiteral("1");
    // Without trimming, a blank after the digits would hide them and "15 " would become "15 1".
    return nextInvoiceNumberAfter(q.value(0).toString().trimmed());
}

int GetNewKod(int referenceKind, db::Connection& c) {
    QString table;
    switch (referenceKind) {
    case spr::Sklad:
        table = QStringLiteral("tSklad");
        break;
    case spr::OKEI:
        table = QStringLiteral("tOKEI");
        break;
    case spr::Tovar:
        table = QStringLiteral("tTovar");
        break;
    case spr::Kontra:
        table = QStringLiteral("tKontra");
        break;
    default:
        unknownKind(QStringLiteral("справочника"), referenceKind);
    }
    return maxPlusOne(table, QStringLiteral("kod"), {}, {}, c);
}

int GetNewGroupKod(int referenceKind, db::Connection& c) {
    // With other kinds refused here, the choice below can take anything but goods as
    // counterparties.
    if (referenceKind != spr::Tovar && referenceKind != spr::Kontra)
        unknownKind(QStringLiteral("справочника"), referenceKind);
    return maxPlusOne(referenceKind == spr::Tovar ? QStringLiteral("tGroupTovar") : QStringLiteral("tGroupKontra"),
                      QStringLiteral("kod"), {}, {}, c);
}

int GetNewValutaKod(db::Connection& c) {
    // An empty table proposes 1, which is raised to 3; a highest code of 7 gives 8.
    return std::max(3, maxPlusOne(QStringLiteral("tValuta"), QStringLiteral("Kod"), {}, {}, c));
}

int GetNewProdRowNum(int productID, db::Connection& c) {
    if (productID <= 0)
        return 1;
    return maxPlusOne(QStringLiteral("tPRMProdTab"), QStringLiteral("numPP"),
                      QStringLiteral(" WHERE id_product_bas=%1").arg(productID), {}, c);
}

int GetNewTmpSelectKod(db::Connection& c) {
    return maxPlusOne(QStringLiteral("tTmpSELECT"), QStringLiteral("kod"), {}, {}, c);
}

} // namespace lv
