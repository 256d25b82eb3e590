/*
 * Exports transfers, stock balances, sales or a summary of sales into an exchange file and copies
 * it to the chosen folder. exportDocuments() uses the template as its working file: it makes sure
 * the template exists, has fillExchangeFile() empty and refill it, closes it and then copies it.
 * Writer does the filling, documents and lines first, because the goods and buyers to send are
 * found by reading back what those rows name. Transfers and balances are written as receipts, so
 * the other side receives them as incoming goods. Lines of made items stay behind and are gathered
 * as texts for the final message.
 */
#include "core/exchange/ExportDocs.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/db/RowWriter.h"
#include "core/db/Transaction.h"
#include "core/exchange/ExchangeFile.h"
#include "core/services/FileCopy.h"
#include "core/services/Prices.h"
#include "core/services/Rights.h"
#include "core/util/Format.h"
#include "core/util/Rounding.h"

#include <QDir>
#include <QSqlRecord>

namespace lv::exchange {

namespace {

// Fills one exchange file from one request. It keeps references to the request and both
// connections, so all three must outlive it.
class Writer {
public:
    Writer(const ExportRequest& r, db::Connection& file, db::Connection& base)
        : m_r(r), m_file(file), m_base(base), m_from(db::dayStart(r.begin)), m_to(db::periodEnd(r.end)) {
        // A price type of 0 or below in the request means the current user's default one for
        // receipts. Only transfers and balances use it; sales keep the prices on their lines.
        m_priceType = r.priceType > 0 ? r.priceType : GetDefOption(gUser.ID, defopt::TypeCenaPrichod, base).ID;
    }

    // The sales' lines of made items the file does not carry.
    const QStringList& leftOut() const { return m_leftOut; }

    // Documents come before goods() and counterparties(), which read their IDs from the file:
    // called earlier they would find no lines and send no goods. The summary sale needs no
    // counterparties, as its one document names buyer 0. Warehouses, cash desks and projects go
    // whole for every kind.
    void run() {
        switch (m_r.kind) {
        case ExportTransfers:
            transfers();
            goods(QStringLiteral("tTabPrichod"));
            break;
        case ExportSummarySale:
            summarySale();
            goods(QStringLiteral("tTabRaschod"));
            break;
        case ExportSales:
            sales();
            goods(QStringLiteral("tTabRaschod"));
            counterparties();
            break;
        case ExportBalances:
            balances();
            goods(QStringLiteral("tTabPrichod"));
            break;
        default:
            break;
        }
        copyAll(QStringLiteral("tSklad"));
        copyAll(QStringLiteral("tKassa"));
        copyAll(QStringLiteral("tProect"));
    }

private:
    // Inserts a row of the file; the values are the table's columns in order
    // (from `first`), every one bound.
    void put(const QString& table, const QVariantList& values) {
        const ExchangeTable* t = exchangeTable(table);
        db::ColumnValues row;
        // A list shorter than the table leaves the last columns out of the insert: the receipt
        // headers give 10 values for 11 columns, so id_kassa is not set.
        for (int i = 0; i < values.size() && i < t->columns.size(); ++i)
            row.emplace_back(t->columns[i], values[i]);
        db::insertRow(table, row, m_file);
    }

    // A source row copied under the file table's columns.
    void copyRow(const QString& table, const QSqlRecord& src, const db::ColumnValues& fixed = {}) {
        // Fixed values win over the source row's own. A column the source row lacks is left out
        // rather than failing, so the two tables need not match fully.
        const ExchangeTable* t = exchangeTable(table);
        db::ColumnValues row = fixed;
        for (const QString& c : t->columns) {
            bool isFixed = false;
            for (const auto& f : fixed)
                isFixed = isFixed || f.first == c;
            if (!isFixed && src.indexOf(c) >= 0)
                row.emplace_back(c, src.value(c));
        }
        db::insertRow(table, row, m_file);
    }

    void copyAll(const QString& table, const db::ColumnValues& fixed = {}) {
        db::Query q(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(table), m_base);
        q.exec();
        while (q.next())
            copyRow(table, q.record(), fixed);
    }

    double price(int goods, const QDateTime& at) const { return GetPrice(goods, m_priceType, at, m_base); }

    void receiptLine(int id, int docId, int goods, double kolvo, const QDateTime& at) {
        const double cena = price(goods, at);
        // The sum is rounded to two places: 0.125 units at 99.90 make 12.4875, stored as 12.49.
        // Both VAT columns are 0.
        put(QStringLiteral("tTabPrichod"), {id, docId, goods, kolvo, cena, roundTo(kolvo * cena, 2), 0.0, 0.0});
    }

    void transfers() {
        db::Query q(QStringLiteral("SELECT ID, numdoc, dt_doc, id_sklad_In, id_proect, koment FROM tDocPerem "
                                   "WHERE dt_doc>=:pDateBeg AND dt_doc<:pDateEnd ORDER BY dt_doc, ID"),
                    m_base);
        q.exec({{":pDateBeg", m_from}, {":pDateEnd", m_to}});
        while (q.next()) {
            const int id = q.value(0).toInt();
            // The period narrows the query, but a transfer goes only if it is also ticked in the
            // request.
            if (!m_r.ticked.contains(id))
                continue;
            const QDateTime at = db::fromDbDateTime(q.value(2));
            // The transfer becomes a receipt of kind 1 under its own ID, with the receiving
            // warehouse as its warehouse and no counterparty. The header's sums stay 0; the
            // amounts are on the lines.
            put(QStringLiteral("tDocPrichod"),
                {id, q.value(1), at, 0.0, 0.0, 1, 0, q.value(3), q.value(4), q.value(5).toString()});
            db::Query l(QStringLiteral("SELECT ID, id_tovar, kolvo FROM tTabPerem WHERE id_doc=%1 ORDER BY ID").arg(id),
                        m_base);
            l.exec();
            // Lines keep their IDs and are priced at the transfer's own moment, since a transfer
            // line is read here without any price.
            while (l.next())
                receiptLine(l.value(0).toInt(), id, l.value(1).toInt(), l.value(2).toDouble(), at);
        }
    }

    // Sums every movement before the end of the period, whatever the period's start, and over all
    // warehouses together. The result is a single made-up receipt with ID 0, and the ticked
    // documents play no part.
    void balances() {
        db::Query q(QStringLiteral("SELECT id_tovar, SUM(kolvo) FROM tRegDvigTMC WHERE dt_record<:pDateEnd "
                                   "GROUP BY id_tovar ORDER BY id_tovar"),
                    m_base);
        q.exec({{":pDateEnd", m_to}});
        int k = 0;
        while (q.next()) {
            // Rounding comes before the test, so a remainder such as 0.00003 left by adding
            // fractions turns into 0 and is skipped, as a negative balance is.
            const double kolvo = roundTo(q.value(1).toDouble(), 4);
            if (kolvo <= 0)
                continue;
            // The header is written with the first line that qualifies, so a period without
            // positive balances leaves no empty document.
            if (k == 0)
                put(QStringLiteral("tDocPrichod"), {0, 0, db::dayStart(m_r.end), 0.0, 0.0, 1, 0, 0, 0,
                                                    QStringLiteral("Остатки на %1г.").arg(formatDate(m_r.end))});
            // Line IDs are numbered from 1, as a summed balance has no source line. The price is
            // the one at the start of the period's last day, the same moment the header carries.
            receiptLine(++k, 0, q.value(0).toInt(), kolvo, db::dayStart(m_r.end));
        }
    }

    void sales() {
        db::Query q(QStringLiteral("SELECT * FROM tDocRaschod WHERE dt_doc>=:pDateBeg AND dt_doc<:pDateEnd "
                                   "ORDER BY dt_doc, ID"),
                    m_base);
        q.exec({{":pDateBeg", m_from}, {":pDateEnd", m_to}});
        while (q.next()) {
            const int id = q.value(QStringLiteral("ID")).toInt();
            if (!m_r.ticked.contains(id))
                continue;
            // The header is copied with its own ID, which the lines below refer to through id_doc.
            copyRow(QStringLiteral("tDocRaschod"), q.record(), {{QStringLiteral("kod_vid_doc"), 4}});
            // Produced items are order lines of this database: only goods go.
            db::Query l(QStringLiteral("SELECT * FROM tTabRaschod WHERE id_doc=%1 AND vid_tov=0 ORDER BY ID").arg(id),
                        m_base);
            l.exec();
            while (l.next())
                copyRow(QStringLiteral("tTabRaschod"), l.record(), {{QStringLiteral("vid_tov"), 0}});
            noteMadeItems(QStringLiteral("T2.ID=%1").arg(id), {});
        }
    }

    // The lines of made items of the sales `where` selects (alias T2), told
    // per sale: what the file leaves out is said, never dropped unseen.
    void noteMadeItems(const QString& where, const db::Params& params) {
        // The condition is put into the text while its values are bound through params. The left
        // join keeps lines whose production-order line no longer exists.
        db::Query q(
            QStringLiteral("SELECT T2.ID, T2.numdoc, T2.dt_doc, TZP.name_prod, T1.id_tovar FROM tTabRaschod T1 JOIN "
                           "tDocRaschod T2 ON T1.id_doc=T2.ID LEFT JOIN tPRMDocSakTab TZP ON T1.id_tovar=TZP.ID "
                           "WHERE %1 AND T1.vid_tov<>0 ORDER BY T2.dt_doc, T2.ID, T1.ID")
                .arg(where),
            m_base);
        q.exec(params);
        int sale = 0;
        QStringList names;
        QString title;
        // Closes the sale gathered so far: one text per sale, its title followed by the item names
        // joined with commas.
        const auto flush = [&] {
            if (!names.isEmpty())
                m_leftOut << title + names.join(QStringLiteral(", "));
            names.clear();
        };
        while (q.next()) {
            // The sort by date and sale ID keeps a sale's lines together, so a new ID means the
            // last sale is complete. It must be flushed before the title is replaced, or its items
            // would appear under the next sale.
            if (q.value(0).toInt() != sale) {
                flush();
                sale = q.value(0).toInt();
                title = QStringLiteral("Реализация № %1 от %2: ")
                            .arg(q.value(1).toInt())
                            .arg(formatDate(db::fromDbDateTime(q.value(2)).date()));
            }
            // A line whose order line is gone is still told, by its number.
            names << (q.value(3).isNull() ? QStringLiteral("изделие %1").arg(q.value(4).toInt())
                                          : q.value(3).toString());
        }
        // The last sale has no following row to close it.
        flush();
    }

    // Adds up all sales of the period into one made-up sale with ID 0, without looking at the
    // ticked documents. Lines are grouped by goods and price: 2 and 3 units at 100 become one line
    // of 5, while 1 unit at 120 stays a line of its own.
    void summarySale() {
        db::Query q(
            QStringLiteral("SELECT T1.id_tovar, SUM(T1.kolvo), T1.cena, SUM(T1.summa) FROM tTabRaschod T1 "
                           "JOIN tDocRaschod T2 ON T1.id_doc=T2.ID WHERE T2.dt_doc>=:pDateBeg AND "
                           "T2.dt_doc<:pDateEnd AND T1.vid_tov=0 GROUP BY T1.id_tovar, T1.cena ORDER BY T1.id_tovar, "
                           "T1.cena"),
            m_base);
        q.exec({{":pDateBeg", m_from}, {":pDateEnd", m_to}});
        int k = 0;
        while (q.next()) {
            if (k == 0)
                put(QStringLiteral("tDocRaschod"),
                    {0, 0, db::dayStart(m_r.end), 0.0, 0.0, 4, 0, 0, 0,
                     QStringLiteral("Сводная реализация: %1-%2").arg(formatDate(m_r.begin), formatDate(m_r.end)),
                     QString(), 0.0, 0.0, 0.0, 0, QString(), 0});
            // The sum is the total of the source lines' sums, not quantity times price, so the
            // amounts agree with the sales even where a line was rounded or differs from that
            // product.
            put(QStringLiteral("tTabRaschod"),
                {++k, 0, q.value(0), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble(), 0.0, 0.0, 0});
        }
        // Called outside the loop, so made items are reported even when the period sold nothing
        // else.
        noteMadeItems(QStringLiteral("T2.dt_doc>=:pDateBeg AND T2.dt_doc<:pDateEnd"),
                      {{":pDateBeg", m_from}, {":pDateEnd", m_to}});
    }

    // The goods the file's lines name, once each, and every goods group and
    // unit of measure.
    void goods(const QString& lineTable) {
        db::Query ids(QStringLiteral("SELECT DISTINCT id_tovar FROM %1 ORDER BY id_tovar").arg(lineTable), m_file);
        ids.exec();
        QList<int> list;
        // The IDs are read to the end before the first row is inserted into the same file.
        while (ids.next())
            list << ids.value(0).toInt();
        // Goods missing from the database are skipped, though their lines stay in the file.
        for (int id : list)
            if (const auto row = db::firstRow(QStringLiteral("SELECT * FROM tTovar WHERE ID=%1").arg(id), {}, m_base))
                copyRow(QStringLiteral("tTovar"), *row, {{QStringLiteral("typefields"), 1}});
        copyAll(QStringLiteral("tGroupTovar"), {{QStringLiteral("typefields"), 0}});
        copyAll(QStringLiteral("tOKEI"));
    }

    // Every counterparty group, and the buyers the file's sales name.
    void counterparties() {
        copyAll(QStringLiteral("tGroupKontra"), {{QStringLiteral("typefields"), 0}});
        db::Query ids(QStringLiteral("SELECT DISTINCT id_kontra FROM tDocRaschod ORDER BY id_kontra"), m_file);
        ids.exec();
        QList<int> list;
        while (ids.next())
            list << ids.value(0).toInt();
        // Buyer 0 or a deleted buyer finds no row and adds none.
        for (int id : list)
            if (const auto row = db::firstRow(QStringLiteral("SELECT * FROM tKontra WHERE ID=%1").arg(id), {}, m_base))
                copyRow(QStringLiteral("tKontra"), *row);
    }

    const ExportRequest& m_r;
    db::Connection& m_file;
    db::Connection& m_base;
    // The period takes in m_from and stops short of m_to: the queries compare with >= and <.
    QDateTime m_from;
    QDateTime m_to;
    int m_priceType = 0;
    QStringList m_leftOut;
};

// "Данные успешно выгружены!" and the lines of made items left out.
QString exportedText(const QStringList& leftOut) {
    QString text = QStringLiteral("Данные успешно выгружены!");
    if (leftOut.isEmpty())
        return text;
    constexpr int kShown = 10;
    text += QStringLiteral("\rСтроки изделий не выгружаются (изделие есть только в этой базе), пропущены:\r") +
            leftOut.mid(0, kShown).join(QLatin1Char('\r'));
    // Entries are sales, not single lines: with 13 of them the first 10 are listed and the last
    // row says 3 more.
    if (leftOut.size() > kShown)
        text += QStringLiteral("\r… и еще %1").arg(leftOut.size() - kShown);
    return text;
}

} // namespace

QString exportFilePath(const QString& folder) {
    QString f = folder;
    // Either slash at the end is accepted. An empty folder gives the bare file name, which is
    // relative to the current directory.
    if (!f.isEmpty() && !f.endsWith(QLatin1Char('/')) && !f.endsWith(QLatin1Char('\\')))
        f += QLatin1Char('/');
    return f + kExportFileName;
}

QStringList fillExchangeFile(const ExportRequest& r, db::Connection& file, db::Connection& base) {
    db::Transaction tr(file);
    // The old rows must go first: the new ones bring their source IDs, or 0 for a made-up
    // document, and would clash with them on the primary key.
    emptyExchangeFile(file);
    Writer w(r, file, base);
    w.run();
    tr.commit();
    return w.leftOut();
}

ExportOutcome exportDocuments(const ExportRequest& r, db::Connection& base) {
    const QString path = templatePath();
    std::unique_ptr<db::Connection> file;
    try {
        // Failing to make the template and failing to open it give the same message.
        ensureTemplate(path);
        file = db::openSeparate(path);
    } catch (const db::DbError&) {
        return {false, QStringLiteral("Ошибка при подключении к импортируемой БД!")};
    }
    QStringList leftOut;
    try {
        leftOut = fillExchangeFile(r, *file, base);
        // The file goes to another machine alone: no journal beside it, and
        // no free pages inside.
        db::exec(QStringLiteral("PRAGMA journal_mode=DELETE"), {}, *file);
        // SQLite refuses VACUUM inside a transaction, so it waits until fillExchangeFile() has
        // committed.
        db::exec(QStringLiteral("VACUUM"), {}, *file);
    } catch (const db::DbError& e) {
        return {false, e.text()};
    }
    // The connection is closed before the copy, so the file is taken when nothing here holds it
    // open. The template itself keeps these rows until the next export empties it.
    file.reset();
    try {
        if (!CopyFileChecked(path, exportFilePath(r.folder)))
            return {false, QStringLiteral("Ошибка при копировании...!")};
    } catch (const FileError& e) {
        return {false, e.text()};
    }
    return {true, exportedText(leftOut), leftOut};
}

} // namespace lv::exchange
