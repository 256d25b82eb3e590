// Sales, reserves and returns from buyers.
#include "core/posting/PostingRun.h"
#include "core/posting/RunMemory.h"

#include "core/app/Globals.h"
#include "core/kinds/Kinds.h"
#include "core/services/EventLog.h"
#include "core/util/Format.h"
#include "core/util/Rounding.h"

namespace lv::posting {

namespace {

// The batch a returned item was sold from, through two statements prepared
// once per posting.
class SalePartsReader {
public:
    explicit SalePartsReader(db::Connection& c) : m_c(c) {}

    // Looks first in the named sale, then, if there is none or it holds no such goods, at the
    // latest sale of the goods up to the date. Returns the batch number, or 0 when neither search
    // finds one; the price and VAT are zeroed at the start.
    int find(int tovar, int saleId, double& cena, double& ndsPerUnit, const QDateTime& date) {
        cena = 0;
        ndsPerUnit = 0;
        if (saleId >= 1) {
            static const QString sql =
                QStringLiteral("SELECT num_part, cena, NDS_summa, kolvo FROM tRegDvigTMC WHERE "
                               "((id_tovar=:pTovarID) AND (kod_vid_doc=%1) AND (id_doc=:pDocRealID)) "
                               "ORDER BY num_part, ID LIMIT 1")
                    .arg(kind::Raschod);
            db::CachedQuery q(sql, m_c);
            q->exec({{":pTovarID", tovar}, {":pDocRealID", saleId}});
            // A 0 from the sale itself is not yet a failure: it falls through to the search by
            // date.
            if (const int part = take(*q, cena, ndsPerUnit))
                return part;
        }
        // Without a usable date there is no second search, and the answer is 0.
        if (date.isValid() && date > zeroDateTime()) {
            static const QString sql =
                QStringLiteral("SELECT num_part, cena, NDS_summa, kolvo FROM tRegDvigTMC WHERE "
                               "((id_tovar=:pTovarID) AND (kod_vid_doc=%1) AND (dt_record<=:pDateReal)) "
                               "ORDER BY dt_record DESC, num_part, ID LIMIT 1")
                    .arg(kind::Raschod);
            db::CachedQuery q(sql, m_c);
            q->exec({{":pTovarID", tovar}, {":pDateReal", date}});
            return take(*q, cena, ndsPerUnit);
        }
        return 0;
    }

private:
    // Sales write their goods moves with both quantity and VAT negative, so the quotient comes out
    // positive: -18 / -4 gives 4.5 per unit. A zero quantity gives zero VAT instead of a division
    // by zero.
    static int take(db::Statement& q, double& cena, double& ndsPerUnit) {
        if (!q.next())
            return 0;
        cena = q.value(1).toDouble();
        const double kolvo = q.value(3).toDouble();
        ndsPerUnit = kolvo != 0 ? roundTo(q.value(2).toDouble() / kolvo, 2) : 0;
        return q.value(0).toInt();
    }

    // Not owned: the connection has to outlive the reader.
    db::Connection& m_c;
};

// A line of goods or of a produced item. The price is per unit, but ndsSumma is the VAT of the
// whole line; the name serves the refusal texts.
struct PricedLine {
    int id_tovar = 0;
    double kolvo = 0;
    double cena = 0;
    double ndsSumma = 0;
    QString name;
};

// The lines of a sale or a return, read at once: goods lines (goods of
// vid_nom 0), whether there are service lines (vid_nom 1), and produced items
// (vid_tov 1, named by their production-order line).
struct SaleLines {
    std::vector<PricedLine> goods;
    std::vector<PricedLine> products;
    // The service lines' goods, quantities, prices and VAT as the lines hold
    // them (an empty one empty).
    struct Service {
        int id_tovar = 0;
        QVariant kolvo, cena, ndsSumma;
    };
    std::vector<Service> services;
};

// What id_tovar points to depends on vid_tov: goods in tTovar for 0 or null, a production-order
// line for 1. Each join therefore tests vid_tov, or an equal ID in the other table would give a
// line the wrong name and type. readSaleLines reads the columns by position, so the two must
// change together.
QString saleLinesSql(const QString& lineTable) {
    return QStringLiteral("SELECT T.id_tovar, T.kolvo, T.cena, T.ndsSumma, COALESCE(T.vid_tov,0), "
                          "tTovar.vid_nom, tTovar.name, TZP.name_prod FROM %1 T "
                          "LEFT JOIN tTovar ON ((COALESCE(T.vid_tov,0)=0) AND (T.id_tovar=tTovar.ID)) "
                          "LEFT JOIN tPRMDocSakTab TZP ON ((T.vid_tov=1) AND (T.id_tovar=TZP.ID)) "
                          "WHERE T.id_doc=:pDocID ORDER BY T.ID")
        .arg(lineTable);
}

// The lines the posting's first reads hold (PostingReads::saleLines).
SaleLines readSaleLines(PostingRun& p) {
    db::Rows q = p.reads.saleLines.take();
    SaleLines lines;
    while (q->next()) {
        const int vidTov = q->value(4).toInt();
        // Kept as a variant so that null can be told from 0: a line whose goods are not in tTovar
        // would otherwise pass for a goods line. Such a line joins none of the three lists.
        const QVariant vidNom = q->value(5);
        PricedLine l{q->value(0).toInt(), q->value(1).toDouble(), q->value(2).toDouble(), q->value(3).toDouble(), {}};
        if (vidTov == 1) {
            l.name = q->value(7).toString();
            lines.products.push_back(l);
        } else if (vidTov == 0 && !vidNom.isNull() && vidNom.toInt() == 0) {
            l.name = q->value(6).toString();
            lines.goods.push_back(l);
        } else if (vidTov == 0 && !vidNom.isNull() && vidNom.toInt() == 1) {
            lines.services.push_back({l.id_tovar, q->value(1), q->value(2), q->value(3)});
        }
    }
    return lines;
}

// A produced item's id_tovar is a production-order line's ID and may equal that of a service in
// tTovar; this keeps such lines out of the insert. It expects the line table under the alias T.
const QString kGoodsLineFilter = QStringLiteral(" AND (COALESCE(T.vid_tov,0)=0)");

// The service lines' rows: held by a run from the lines read (those the
// insert would select, in their order), else inserted from the lines.
void serviceRows(PostingRun& p, const SaleLines& lines, const QString& lineTable, int sign) {
    if (lines.services.empty())
        return;
    HeldRows* held = p.w.held();
    if (!held) {
        insertServiceLines(p, lineTable, kGoodsLineFilter, sign);
        return;
    }
    // With sign -1 a quantity of 3 becomes -3, while an empty value stays empty rather than
    // turning into 0. It is applied to quantity and VAT but not to the price.
    const auto signed_ = [sign](const QVariant& v) { return sign > 0 || v.isNull() ? v : QVariant(-v.toDouble()); };
    for (const SaleLines::Service& l : lines.services)
        held->services.push_back({p.dtDoc, p.kind, p.id, p.h.i("id_kontra"), l.id_tovar, signed_(l.kolvo), l.cena,
                                  signed_(l.ndsSumma), p.h.i("ndsInSumma"), p.h.i("id_proect")});
}

// A failed write of the produced-item registers names its part of the posting.
template <typename F> void writingProducts(F&& f) {
    try {
        f();
    } catch (const db::DbError& e) {
        // The error's kind and SQL are passed on unchanged; just the text gains the prefix.
        throw db::DbError(e.kind(), QStringLiteral("Ошибка при движении по регистрам!\rКОД ОШИБКИ: 003\r") + e.text(),
                          e.sql());
    }
}

// Each line is filled from the first stock row alone, at that row's cost, and refused if that row
// does not cover it. Unlike goods, an item is not gathered from several rows.
bool sellProducts(PostingRun& p, const std::vector<PricedLine>& products, int skladGp, int ka) {
    for (const PricedLine& l : products) {
        const double q = qty4(l.kolvo);
        if (q == 0)
            continue;
        const std::vector<ProductStockRow> stock = OpenProductOnDate(skladGp, l.id_tovar, p.dtDoc, p.c);
        // The warehouse looked in is named: a made item is taken from the
        // sale's finished-goods warehouse, which may not be where it lies.
        if (stock.empty())
            return p.fail(QStringLiteral("На складе нет запрошенного изделия!\rИзделие: ") + l.name +
                          QStringLiteral("\rСклад: ") + warehouseName(skladGp, p.c) + QLatin1Char('\r') +
                          p.notPosted(QStringLiteral("Реализация №")) + QStringLiteral("\rКОД ОШИБКИ: 002"));
        const double a = qty4(stock.front().kolvo);
        const double c = stock.front().cena;
        // With 2 in stock and 3 asked for, the difference is -1 and the text reports 1 as missing.
        // Rounding the difference keeps a tiny floating-point remainder from refusing a line that
        // is exactly covered.
        if (qty4(a - q) < 0)
            return p.fail(QStringLiteral("На складе нет ") + formatNumber(std::abs(qty4(a - q))) + QLatin1Char(' ') +
                          l.name + QStringLiteral("!\r") + p.notPosted(QStringLiteral("РЕАЛИЗАЦИЯ ТМЦ №")) +
                          QStringLiteral("\rКОД ОШИБКИ: 001"));
        // The stock loses the item at its cost, and the sales register gets the same quantity as a
        // positive number with both the cost and the line's selling price.
        writingProducts([&] {
            p.w.writeProdMove({p.dtDoc, skladGp, l.id_tovar, p.kind, p.id, -q, c, -q * c, 0, 0});
            p.w.WriteRegRealProd({p.dtDoc, p.id, ka, skladGp, l.id_tovar, q, c, l.cena, 0, 0, p.kind});
        });
    }
    return true;
}

// Brings items back at the cost in their latest sales record up to the sale's date. The record is
// searched by item and date alone, not by sale or buyer; an item without one refuses the return.
bool returnProducts(PostingRun& p, const std::vector<PricedLine>& lines, const QDateTime& saleDate, int ka) {
    if (lines.empty())
        return true;
    db::Query cost(p.c);
    cost.prepare(QStringLiteral("SELECT cena_sebest FROM tPRMRegRealProd WHERE ((id_produkt=:pProductID) AND "
                                "(dt_record<=:pDateREC)) ORDER BY dt_record DESC, ID DESC LIMIT 1"));
    // Returned items enter the document's main warehouse; there is no separate finished-goods
    // warehouse here as there is in a sale.
    const int sklad = p.h.i("id_sklad");
    for (const PricedLine& l : lines) {
        cost.exec({{":pProductID", l.id_tovar}, {":pDateREC", saleDate}});
        if (!cost.next())
            return p.fail(QStringLiteral("Не обнаружена реализация изделия!\rИзделие: ") + l.name + QLatin1Char('\r') +
                          p.notPosted(QStringLiteral("Возврат от покупателя №")) + QStringLiteral("\rКОД ОШИБКИ: 003"));
        const double c = cost.value(0).toDouble();
        // Ends the read before the rows below are written to the register it reads from.
        cost.finish();
        const double q = l.kolvo;
        // The signs mirror those of sellProducts: plus in the stock, minus in the sales register,
        // so that sale and return cancel out.
        writingProducts([&] {
            p.w.writeProdMove({p.dtDoc, sklad, l.id_tovar, p.kind, p.id, q, c, q * c, 0, 0});
            p.w.WriteRegRealProd({p.dtDoc, p.id, ka, sklad, l.id_tovar, -q, c, l.cena, 0, 0, p.kind});
        });
    }
    return true;
}

} // namespace

// Goods are taken first, then come services, produced items, the settlement and last the base
// reserve. Any of the refusals returns false at once, with the rows of earlier steps already
// written or held; nothing here undoes them.
bool postSale(PostingRun& p) {
    const double summadoc = p.h.f("summadoc");
    p.logText = p.postedText(QStringLiteral("реализация"), &summadoc);
    const int sklad = p.h.i("id_sklad");
    // A sale that names no finished-goods warehouse takes its produced items from the goods
    // warehouse.
    const int skladGp = p.h.i("id_sklad_gp") != 0 ? p.h.i("id_sklad_gp") : sklad;
    const int ka = p.h.i("id_kontra");
    const int nds = p.h.i("ndsInSumma");

    const SaleLines lines = readSaleLines(p);
    std::vector<int> goods;
    for (const PricedLine& l : lines.goods)
        goods.push_back(l.id_tovar);
    // Has to come before the takeOut calls, which otherwise read the batches separately for each
    // line.
    p.prefetchParts(sklad, QStringLiteral("tTabRaschod"), goods);
    for (const PricedLine& l : lines.goods) {
        // The callback runs once for each batch portion, after its goods move. A line of 10 with
        // VAT of 200 filled by portions of 6 and 4 gives sales rows with VAT of 120 and 80.
        const bool ok = p.takeOut(sklad, l.id_tovar, l.name, l.kolvo, [&](const Portion& x) {
            // The line's VAT follows the portion's share of the line; a line
            // whose quantity rounds to zero never reaches here.
            p.w.WriteRegRealTov({p.dtDoc, p.id, ka, x.num_part, sklad, l.id_tovar, x.kolvo, x.cena, x.nds, x.NDSinSumma,
                                 l.cena, l.ndsSumma / l.kolvo * x.kolvo, nds, p.kind});
        });
        if (!ok)
            return false;
    }
    serviceRows(p, lines, QStringLiteral("tTabRaschod"), 1);
    if (!sellProducts(p, lines.products, skladGp, ka))
        return false;

    // Sign -1 enters the debt as a minus and the payment as a plus. A sale of 1200 with VAT in its
    // prices and 500 paid gives -1200 and +500; were VAT of 200 on top, the debt would be -1400.
    // Without a payment, just the debt is entered.
    if (!p.settleDebtAndPayment(-1, {QStringLiteral("Долг по документу реализации зачислен"),
                                     QStringLiteral("Обшибка при зачислении долга по документу реализации"),
                                     QStringLiteral("Оплата по документу зачислена"),
                                     QStringLiteral("Обшибка при зачислении оплаты")}))
        return false;

    // The reserve the sale was made from is consumed only by a sale that
    // posts: it is unposted and names its sale. Invoices and production
    // orders as a base reserve nothing.
    const int osn = p.h.i("id_DocOsn");
    const int osnKind = p.h.i("typeDocOsn");
    // The kind matters because id_DocOsn alone does not tell which table the base document is in.
    if (osn > 0 && osnKind != kind::Schet && osnKind != kind::ZakPro) {
        // The reserve's own posting in the run, held, goes first: its
        // unposting stands after it.
        if (p.run)
            p.run->store(p.w);
        UnpostDocument(kind::Reserv, osn, p.c);
        // This link is what postReserve checks: once it is set, the reserve can no longer be
        // posted again.
        p.exec(QStringLiteral("UPDATE tDocReserv SET id_DocReal=:pSaleID WHERE ID=:pID"),
               {{":pSaleID", p.id}, {":pID", osn}});
    }
    return true;
}

// Writes the goods lines to the reserve register in one insert. No batch is chosen and no stock is
// checked or moved; services are left out.
bool postReserve(PostingRun& p) {
    const double summadoc = p.h.f("summadoc");
    p.logText = p.postedText(QStringLiteral("резерв"), &summadoc);
    // Set by postSale when a sale has used this reserve. Posting it again would reserve goods that
    // have already been sold.
    if (p.h.i("id_DocReal") > 0)
        return p.fail(QStringLiteral("Имеются документы владельцы!\rИзменение запрещено!"));
    db::exec(QStringLiteral("INSERT INTO tRegReservTov (dt_record, id_doc, id_KA, id_sklad, id_tovar, kolvo, cena_R, "
                            "NDS_summa_R, NDSinSumma_R) SELECT :pDateDoc, T.id_doc, :pIdKA, :pScladID, T.id_tovar, "
                            "T.kolvo, T.cena, T.ndsSumma, :pNDSinSumma FROM tTabReserv T INNER JOIN tTovar ON "
                            "T.id_tovar=tTovar.ID WHERE ((T.id_doc=%1) AND (tTovar.vid_nom=0)) ORDER BY T.ID")
                 .arg(p.id),
             {{":pDateDoc", p.dtDoc},
              {":pScladID", p.h.i("id_sklad")},
              {":pIdKA", p.h.i("id_kontra")},
              {":pNDSinSumma", p.h.i("ndsInSumma")}},
             p.c);
    return true;
}

// Puts goods back into the batch they were sold from, at that batch's price, and reverses the sale
// in the sales register and the settlements.
bool postReturnFromBuyer(PostingRun& p) {
    const double summadoc = p.h.f("summadoc");
    p.logText = p.postedText(QStringLiteral("возврат от покупателя"), &summadoc);
    const int sklad = p.h.i("id_sklad");
    const int ka = p.h.i("id_kontra");
    const int nds = p.h.i("ndsInSumma");
    const int saleId = p.h.i("id_doc_real");
    // Without a sale date the document's own date is the limit, so the search by date finds the
    // latest sale before the return.
    const QDateTime saleDate = p.h.dt("dt_doc_real").isValid() ? p.h.dt("dt_doc_real") : p.dtDoc;

    SalePartsReader parts(p.c);
    const SaleLines lines = readSaleLines(p);
    for (const PricedLine& l : lines.goods) {
        double price = 0;
        double perUnit = 0;
        // Both the batch price and its VAT per unit come from the sale's goods move, not from the
        // return's line; the line's own price is used just in the sales register.
        const int part = parts.find(l.id_tovar, saleId, price, perUnit, saleDate);
        if (part == 0)
            return p.fail(QStringLiteral("Не обнаружена реализация товара!\rТовар: ") + l.name + QLatin1Char('\r') +
                          p.notPosted(QStringLiteral("Возврат от покупателя №")) + QStringLiteral("\rКОД ОШИБКИ: 003"));
        const double q = l.kolvo;
        const double v = perUnit * q;
        // Returning 2 units at a batch price of 50 with VAT of 9 per unit brings in a sum of 100
        // and VAT of 18.
        p.writeGoodsMove({p.dtDoc, part, sklad, l.id_tovar, p.kind, p.id, q, price, q * price, v, nds});
        // Quantity and both VAT sums are negative and the prices stay positive, so totals over the
        // register come out net of returns.
        p.w.WriteRegRealTov(
            {p.dtDoc, p.id, ka, part, sklad, l.id_tovar, -q, price, -v, nds, l.cena, -l.ndsSumma, nds, p.kind});
    }
    // Sign -1 makes the service rows reduce what the sale's rows added.
    serviceRows(p, lines, QStringLiteral("tTabVozwrat"), -1);
    if (!returnProducts(p, lines.products, saleDate, ka))
        return false;

    // The reverse of a sale: the debt goes in as a plus and the money paid back as a minus.
    return p.settleDebtAndPayment(1, {QStringLiteral("Долг по документу возврат от покупателя зачислен"),
                                      QStringLiteral("Обшибка при зачислении долга по документу возврат от покупателя"),
                                      QStringLiteral("Оплата по документу зачислена"),
                                      QStringLiteral("Обшибка при зачислении оплаты")});
}

// Prepares the read that readSaleLines later takes from the posting's first reads; the table name
// must be that of the document's own lines.
db::Read saleLinesRead(const QString& lineTable, int id, db::Connection& c) {
    return db::Read(c, saleLinesSql(lineTable), {{QStringLiteral(":pDocID"), id}});
}

} // namespace lv::posting

namespace lv {

// Gives code outside the posting the same search, with a reader made for the one call. A result of
// 0 means no sale was found.
int GetSaleParts(int tovar, int saleId, double& cena, double& ndsPerUnit, const QDateTime& date, db::Connection& c) {
    return posting::SalePartsReader(c).find(tovar, saleId, cena, ndsPerUnit, date);
}

} // namespace lv
