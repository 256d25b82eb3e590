// Receipts, transfers, write-offs and returns to suppliers: the documents that
// move stock at purchase prices.
#include "core/posting/PostingRun.h"

#include "core/app/Globals.h"
#include "core/kinds/DocKinds.h"

namespace lv::posting {

namespace {

// One entered line of a transfer, write-off or return to supplier. readGoodsLines fills a list of
// these, takeLinesOut hands each one's goods, name and quantity to takeOut, and the same line goes
// on to the kind's own callback, which needs the goods id that a Portion is not asked for here.
struct GoodsLine {
    int id_tovar = 0;
    double kolvo = 0;
    QString name;
};

// The lines of a transfer, write-off or return to supplier with the goods'
// names, in the order they were entered.
std::vector<GoodsLine> readGoodsLines(PostingRun& p, const QString& lineTable, bool goodsOnly) {
    // The join drops a line whose goods are not in tTovar, so such a line moves no stock and
    // raises no error. With goodsOnly, lines with a vid_nom other than 0 are left out too; the
    // caller must then write those itself.
    db::CachedQuery q(QStringLiteral("SELECT T.id_tovar, T.kolvo, tTovar.name FROM %1 T, tTovar WHERE "
                                     "((T.id_doc=:pDocID) AND (tTovar.ID=T.id_tovar)%2) ORDER BY T.ID")
                          .arg(lineTable, goodsOnly ? QStringLiteral(" AND (tTovar.vid_nom=0)") : QString()),
                      p.c);
    q->exec({{":pDocID", p.id}});
    std::vector<GoodsLine> lines;
    while (q->next())
        lines.push_back({q->value(0).toInt(), q->value(1).toDouble(), q->value(2).toString()});
    return lines;
}

// Takes every line out of `sklad`; `extra` adds the kind's own rows per portion.
bool takeLinesOut(PostingRun& p, const QString& lineTable, const std::vector<GoodsLine>& lines, int sklad,
                  const std::function<void(const GoodsLine&, const Portion&)>& extra = {}) {
    // One entry per line, so goods entered on two lines appear twice in this list.
    std::vector<int> goods;
    for (const GoodsLine& l : lines)
        goods.push_back(l.id_tovar);
    // Must come before the loop, so that the batches of all the goods are requested together and
    // not line by line.
    p.prefetchParts(sklad, lineTable, goods);
    for (const GoodsLine& l : lines) {
        // An empty `extra` has to be passed on as an empty function. Wrapped in the lambda, it
        // would throw std::bad_function_call at the first portion. The lambda holds `l` and
        // `extra` by reference, so it is valid only during this call.
        const bool ok = p.takeOut(sklad, l.id_tovar, l.name, l.kolvo,
                                  extra ? std::function<void(const Portion&)>([&](const Portion& x) { extra(l, x); })
                                        : std::function<void(const Portion&)>());
        // The first line that cannot be taken ends the posting. Rows of earlier lines are already
        // written by then, and it is PostDocument's transaction that removes them.
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

// Copies the document's lines with vid_nom 1 into tRegUslug in one statement. `lineFilter` is
// pasted in after the other conditions, so it must be empty or begin with " AND " and may refer to
// the line table as T.
void insertServiceLines(PostingRun& p, const QString& lineTable, const QString& lineFilter, int sign) {
    // Only quantity and VAT change sign; the price stays as entered. With sign -1, a line of 3
    // units at 100 with VAT 60 is written as -3, 100, -60.
    const QString minus = sign < 0 ? QStringLiteral("-") : QString();
    p.exec(QStringLiteral("INSERT INTO tRegUslug (dt_record, kod_vid_doc, id_doc, id_KA, id_tovar, kolvo, cena, "
                          "NDS_summa, NDSinSumma, id_Proect) SELECT :pDateDoc, :pKodVidDoc, T.id_doc, :pIdKA, "
                          "T.id_tovar, %1T.kolvo, T.cena, %1T.ndsSumma, :pNDSinSumma, :pIdProect FROM %2 T "
                          "INNER JOIN tTovar ON T.id_tovar=tTovar.ID WHERE ((T.id_doc=:pDocID) AND "
                          "(tTovar.vid_nom=1)%3) ORDER BY T.ID")
               .arg(minus, lineTable, lineFilter),
           {{":pDateDoc", p.dtDoc},
            {":pKodVidDoc", p.kind},
            {":pIdKA", p.h.i("id_kontra")},
            {":pNDSinSumma", p.h.i("ndsInSumma")},
            {":pIdProect", p.h.i("id_proect")},
            {":pDocID", p.id}});
}

namespace {

// Asks only whether a line exists, whatever its vid_nom, so a receipt made up of services alone
// still counts as having lines.
const QString kAnyReceiptLine = QStringLiteral("SELECT 1 FROM tTabPrichod WHERE id_doc=:pDocID LIMIT 1");

} // namespace

db::Read receiptLineRead(int id, db::Connection& c) {
    return db::Read(c, kAnyReceiptLine, {{QStringLiteral(":pDocID"), id}});
}

// postReceipt reads its goods rows by position: 0 goods, 1 quantity, 2 price, 3 sum, 4 VAT.
// Changing the column order here means changing it there.
db::Read receiptGoodsRead(int id, db::Connection& c) {
    return db::Read(c,
                    QStringLiteral("SELECT T.id_tovar, T.kolvo, T.cena, T.summa, T.ndsSumma FROM tTabPrichod T INNER "
                                   "JOIN tTovar ON T.id_tovar=tTovar.ID WHERE ((T.id_doc=:pDocID) AND "
                                   "(tTovar.vid_nom=0)) ORDER BY T.ID"),
                    {{QStringLiteral(":pDocID"), id}});
}

bool postReceipt(PostingRun& p) {
    const double summadoc = p.h.f("summadoc");
    p.logText = p.postedText(QStringLiteral("поступление"), &summadoc);
    {
        db::Rows any = p.reads.receiptLine.take();
        if (!any->next())
            return true; // nothing received, nothing owed
    }
    // Every goods line enters the receipt's own batch at its purchase price;
    // a line without a quantity or a sum brings nothing (a run's rows are
    // numbers: the same rows whichever way the receipt posts).
    if (p.run) {
        // The run keeps the batches: the lines' rows go through it.
        db::Rows lines = p.reads.receiptGoods.take();
        // Batch, warehouse and VAT mode belong to the receipt's header, so they are read once and
        // shared by all its rows.
        const int part = p.h.i("NumPart");
        const int sklad = p.h.i("id_sklad");
        const int nds = p.h.i("ndsInSumma");
        while (lines->next())
            p.writeGoodsMove({p.dtDoc, part, sklad, int(lines->intAt(0)), p.kind, p.id, lines->doubleAt(1),
                              lines->doubleAt(2), lines->doubleAt(3), lines->doubleAt(4), nds});
    } else
        for (const char* reg : {"tRegDvigTMC", "tRegDvigToROL"})
            p.exec(QStringLiteral(
                       "INSERT INTO %1 (dt_record, num_part, id_sklad, id_tovar, kod_vid_doc, id_doc, kolvo, cena, "
                       "summa, NDS_summa, NDSinSumma) SELECT :pDateDoc, :pNumPart, :pScladID, T.id_tovar, "
                       ":pKodVidDoc, T.id_doc, COALESCE(T.kolvo, 0), COALESCE(T.cena, 0), COALESCE(T.summa, 0), "
                       "COALESCE(T.ndsSumma, 0), :pNDSinSumma "
                       "FROM tTabPrichod T INNER JOIN tTovar ON T.id_tovar=tTovar.ID "
                       "WHERE ((T.id_doc=:pDocID) AND (tTovar.vid_nom=0)) ORDER BY T.ID")
                       .arg(QLatin1String(reg)),
                   {{":pDateDoc", p.dtDoc},
                    {":pNumPart", p.h.i("NumPart")},
                    {":pScladID", p.h.i("id_sklad")},
                    {":pKodVidDoc", p.kind},
                    {":pNDSinSumma", p.h.i("ndsInSumma")},
                    {":pDocID", p.id}});
    // Reached by a receipt with services alone as well: it writes no goods rows, yet its debt and
    // payment are settled. The sign 1 is the opposite of the one a return to supplier uses.
    return p.settleDebtAndPayment(1, {QStringLiteral("Долг по документу поступления зачислен"),
                                      QStringLiteral("Обшибка при зачислении долга по документу поступления"),
                                      QStringLiteral("Оплата по документу зачислена"),
                                      QStringLiteral("Обшибка при зачислении оплаты")});
}

// Moves each line portion by portion: what takeOut removes from one warehouse is entered in the
// other under the same batch number, price and VAT mode. If 5 units come out as 3 at 10 and 2 at
// 12, the receiving warehouse gets two rows, with sums 30 and 24.
bool postTransfer(PostingRun& p) {
    p.logText = p.postedText(QStringLiteral("перемещение"));
    const int out = p.h.i("id_sklad_Out");
    const int in = p.h.i("id_sklad_In");
    const QString table = GetDocTabTableName(p.kind);
    return takeLinesOut(p, table, readGoodsLines(p, table, false), out, [&](const GoodsLine& l, const Portion& x) {
        p.writeGoodsMove({p.dtDoc, x.num_part, in, l.id_tovar, p.kind, p.id, x.kolvo, x.cena, x.kolvo * x.cena, x.nds,
                          x.NDSinSumma});
    });
}

// Needs no callback, since nothing is entered elsewhere: the rows takeOut makes are the whole
// posting.
bool postWriteOff(PostingRun& p) {
    p.logText = p.postedText(QStringLiteral("списание"));
    const QString table = GetDocTabTableName(p.kind);
    return takeLinesOut(p, table, readGoodsLines(p, table, false), p.h.i("id_sklad"));
}

// Splits the lines by vid_nom: 0 leaves stock through takeLinesOut, 1 goes to insertServiceLines.
// Stock comes first, so a shortage returns before any service row or settlement is written.
bool postReturnToSupplier(PostingRun& p) {
    const double summadoc = p.h.f("summadoc");
    p.logText = p.postedText(QStringLiteral("Возврат ТМЦ поставщику"), &summadoc);
    const QString table = QStringLiteral("tTabVzrPost");
    if (!takeLinesOut(p, table, readGoodsLines(p, table, true), p.h.i("id_sklad")))
        return false;
    insertServiceLines(p, QStringLiteral("tTabVzrPost"), QString(), 1);
    // The sign -1 makes this settlement run against the one a receipt makes.
    return p.settleDebtAndPayment(-1,
                                  {QStringLiteral("Долг по документу Возврат ТМЦ поставщику зачислен"),
                                   QStringLiteral("Обшибка при зачислении долга по документу Возврат ТМЦ поставщику"),
                                   QStringLiteral("Оплата по документу Возврат ТМЦ зачислена"),
                                   QStringLiteral("Обшибка при зачислении оплаты по документу Возврат ТМЦ")});
}

} // namespace lv::posting
