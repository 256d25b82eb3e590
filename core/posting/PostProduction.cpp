// Production orders (materials out, produced items in at their cost) and
// disassemblies (produced items out, materials back).
#include "core/posting/PostingRun.h"

#include "core/db/Query.h"
#include "core/kinds/Kinds.h"
#include "core/services/Prices.h"

#include "core/util/Format.h"
#include "core/util/Rounding.h"

#include <map>

namespace lv::posting {

namespace {

struct Material {
    int id_product = 0;
    int id_tovar = 0;
    double kolvo = 0; // per unit of the item
    QString name;
};

struct Item {
    double kolvo = 0;
    QString name;
};

} // namespace

// Works in three passes: the materials are read and every item's quantity checked, the materials
// are taken item by item, then the service lines are inserted. A refusal during the taking returns
// false with the moves of earlier materials already made; nothing here undoes them.
bool postProductionOrder(PostingRun& p) {
    const double summadoc = p.h.f("summadoc");
    p.logText = p.postedText(QStringLiteral("ЗАКАЗ"), &summadoc);
    const int sklad = p.h.i("id_sklad");
    const int skladGp = p.h.i("id_sklad_gp");

    std::vector<Material> materials;
    {
        // The sort by id_product puts all materials of one item next to each other; the taking
        // loop below relies on that to gather one cost per item. Services in the same table are
        // left out by vid_nom=0 and handled at the end.
        db::Query q(QStringLiteral("SELECT T1.id_product, T1.id_tovar, T1.kolvo, tTovar.name FROM tPRMDocSakMat T1, "
                                   "tTovar WHERE ((T1.id_doc=%1) AND (T1.id_tovar=tTovar.ID) AND (tTovar.vid_nom=0)) "
                                   "ORDER BY T1.id_product, T1.ID")
                        .arg(p.id),
                    p.c);
        q.exec();
        while (q.next())
            materials.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toDouble(), q.value(3).toString()});
    }
    // Each item's cost is divided by its quantity: an item of no quantity
    // cannot be costed, so the order is refused before anything is taken.
    std::map<int, Item> items;
    for (const Material& m : materials) {
        if (items.count(m.id_product))
            continue;
        db::Query q(QStringLiteral("SELECT kolvo, name_prod FROM tPRMDocSakTab WHERE ID=%1").arg(m.id_product), p.c);
        q.exec();
        // An item whose line is not found keeps quantity 0 and an empty name, so the check below
        // refuses the order for it too.
        Item item;
        if (q.next())
            item = {q.value(0).toDouble(), q.value(1).toString()};
        // The quantity is judged after rounding to four places: 0.00004 counts as 0 and is
        // refused, 0.0001 passes.
        if (qty4(item.kolvo) <= 0)
            return p.fail(QStringLiteral("Не указано количество изделия!\rИзделие: ") + item.name + QLatin1Char('\r') +
                          p.notPosted(QStringLiteral("Заказ на производство №")));
        items[m.id_product] = item;
    }

    std::vector<int> goods;
    for (const Material& m : materials)
        goods.push_back(m.id_tovar);
    // Reads the batches of all these goods in one go, unless a run already keeps them. takeOut
    // then walks them in memory, and each move lowers them, so a material used by two items is
    // offered to the second one without what the first took.
    p.prefetchParts(sklad, QStringLiteral("tPRMDocSakMat"), goods);
    // The step is missing on purpose: the inner loop moves i past all materials of the current
    // item, so each turn here handles one item.
    for (size_t i = 0; i < materials.size();) {
        const int product = materials[i].id_product;
        const double itemQty = items[product].kolvo;
        // Kept unrounded and written as the item's sum, while the unit price is rounded to two
        // places. A cost of 10 for 3 items gives a price of 3.33 and a sum of 10, not 9.99.
        double cost = 0;
        for (; i < materials.size() && materials[i].id_product == product; ++i) {
            const Material& m = materials[i];
            // The stored quantity is per unit of the item: 2 per unit for 5 items takes 10. If the
            // walk gives 6 at 3.00 and 4 at 3.50, the callback adds 18 and 14, and the 5 items
            // come in at 32 in all, 6.40 each.
            const bool ok = p.takeOut(sklad, m.id_tovar, m.name, m.kolvo * itemQty,
                                      [&](const Portion& x) { cost += x.kolvo * x.cena; });
            if (!ok)
                return false;
        }
        // The item enters the finished-goods warehouse once all its materials
        // are taken, at their cost.
        p.w.writeProdMove({p.dtDoc, skladGp, product, p.kind, p.id, itemQty, roundTo(cost / itemQty, 2), cost, 0, 0});
    }

    // Services have no stock, so they bypass takeOut and do not enter the item's cost. Their
    // quantity is also per unit of the item, and their price is looked up for the item's price
    // type at the document's date.
    db::exec(QStringLiteral("INSERT INTO tRegUslug (dt_record, kod_vid_doc, id_doc, id_KA, id_tovar, kolvo, cena, "
                            "NDS_summa, NDSinSumma, id_Proect) SELECT :pDateDoc, %1, %2, %3, T1.id_tovar, "
                            "%6, %5, 0, 0, %4 "
                            "FROM (tPRMDocSakMat T1 LEFT JOIN tTovar ON T1.id_tovar=tTovar.ID) "
                            "LEFT JOIN tPRMDocSakTab TPRD ON T1.id_product=TPRD.ID "
                            "WHERE ((T1.id_doc=%2) AND (tTovar.vid_nom=1)) ORDER BY T1.ID")
                 .arg(p.kind)
                 .arg(p.id)
                 .arg(p.h.i("id_ka"))
                 .arg(p.h.i("id_proect"))
                 .arg(priceAtSql(QStringLiteral("T1.id_tovar"), QStringLiteral("TPRD.id_type_cena"),
                                 QStringLiteral(":pDateDocForCena")))
                 .arg(db::roundSql(QStringLiteral("T1.kolvo*TPRD.kolvo"), 4, p.c)),
             {{":pDateDoc", p.dtDoc}, {":pDateDocForCena", p.dtDoc}}, p.c);
    return true;
}

namespace {

struct DisassemblyLine {
    int id_prod = 0;
    QString name;
    double kolvo = 0;
    double stock = 0; // in every warehouse on the date
};

// Takes the item out once, from the warehouses and prices its stock lies at
// (lowest warehouse ID first); false when the stock does not cover it.
bool takeItemOut(PostingRun& p, db::Query& stock, const DisassemblyLine& l, double& missing) {
    // What is still to be taken; rounded here and after each portion so that the comparisons with
    // zero are exact.
    double q = qty4(l.kolvo);
    if (q == 0)
        return true;
    stock.exec({{":pProdID", l.id_prod}, {":pDataDOC", p.dtDoc}});
    struct Group {
        int sklad;
        double cena;
        int nds;
        double kolvo;
        double ndsSumma;
    };
    // All groups are read into memory before the first move is written, so the walk does not write
    // to the register while still reading it.
    std::vector<Group> groups;
    while (stock.next())
        groups.push_back({stock.value(0).toInt(), stock.value(1).toDouble(), stock.value(2).toInt(),
                          stock.value(3).toDouble(), stock.value(4).toDouble()});
    for (const Group& g : groups) {
        const double a = qty4(g.kolvo);
        // Groups that net to zero or below are passed over, which also keeps the VAT division
        // below away from a zero quantity. This differs from PostingRun::takeOut, which takes
        // negative batches as well.
        if (a <= 0)
            continue;
        // To take 5 from groups of 3 and 4, the first gives 3 and the second 2. VAT leaves in
        // proportion: if the second group holds 8 of VAT on its 4, then 8 / 4 * 2 = 4 goes out.
        const double x = std::min(a, q);
        p.w.writeProdMove(
            {p.dtDoc, g.sklad, l.id_prod, p.kind, p.id, -x, g.cena, -x * g.cena, -g.ndsSumma / g.kolvo * x, g.nds});
        q = qty4(q - x);
        if (q == 0)
            return true;
    }
    missing = std::abs(q);
    return false;
}

} // namespace

// The total stock is checked for all lines before anything is written; then the items are taken
// out and their materials put back.
bool postDisassembly(PostingRun& p) {
    const double noSum = 0;
    p.logText = p.postedText(QStringLiteral("РАЗБОРКА ИЗДЕЛИЯ"), &noSum);
    const auto shortage = [&](double missing, const QString& name) {
        return p.fail(QStringLiteral("На складе нет ") + formatNumber(missing) + QLatin1Char(' ') + name +
                      QStringLiteral("!\r") + p.notPosted(QStringLiteral("Разборка изделия  №")) +
                      QStringLiteral("\rКОД ОШИБКИ: 001"));
    };

    std::vector<DisassemblyLine> lines;
    {
        // The subquery adds up the item's moves in all warehouses up to the document's date; an
        // item without moves gives a null sum, read as 0.
        db::Query q(
            QStringLiteral("SELECT T1.id_prod, TZP.name_prod, T1.kolvo as KolvoPROD, (SELECT SUM(TTP.kolvo) "
                           "FROM tPRMRegDvigToROL TTP WHERE ((TTP.id_produkt=T1.id_prod) AND "
                           "(TTP.dt_record<=:pDataDOC))) as KolvoSKL FROM tTabDisasPRM T1 INNER JOIN "
                           "tPRMDocSakTab TZP ON T1.id_prod=TZP.ID WHERE T1.id_doc=%1 ORDER BY T1.id_prod, T1.ID")
                .arg(p.id),
            p.c);
        q.exec({{":pDataDOC", p.dtDoc}});
        while (q.next())
            lines.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toDouble(), q.value(3).toDouble()});
    }
    for (const DisassemblyLine& l : lines) {
        const double diff = qty4(l.stock - l.kolvo);
        if (diff < 0)
            return shortage(std::abs(diff), l.name);
    }

    db::Query stock(p.c);
    // Grouped by price and VAT mode as well as warehouse, so that each portion leaves at the price
    // it came in at.
    stock.prepare(QStringLiteral("SELECT id_sklad, cena, NDSinSumma, SUM(kolvo), SUM(NDS_summa) FROM tPRMRegDvigToROL "
                                 "WHERE ((id_produkt=:pProdID) AND (dt_record<=:pDataDOC)) "
                                 "GROUP BY id_sklad, cena, NDSinSumma ORDER BY id_sklad, cena, NDSinSumma"));
    for (const DisassemblyLine& l : lines) {
        double missing = 0;
        if (!takeItemOut(p, stock, l, missing))
            return shortage(missing, l.name);
    }

    // Materials go back into the batch the production order took them from,
    // as much as the item held of them.
    db::Query mats(
        QStringLiteral("SELECT T1.kolvo as KolvoPROD, TM.id_tovar, TM.kolvo as KolvoTOV, "
                       "TM.id_doc as DocSakazID FROM (tTabDisasPRM T1 INNER JOIN tPRMDocSakMat TM ON "
                       "T1.id_prod=TM.id_product) INNER JOIN tTovar ON TM.id_tovar=tTovar.ID "
                       "WHERE ((T1.id_doc=%1) AND (tTovar.vid_nom=0)) ORDER BY T1.id_prod, TM.id_tovar, TM.ID")
            .arg(p.id),
        p.c);
    mats.exec();
    db::Query taken(p.c);
    // Finds the order's first move of the material. The whole quantity goes back to that one
    // batch, warehouse and price, even if the order drew on several batches.
    taken.prepare(QStringLiteral("SELECT T1.num_part, T1.id_sklad, T1.cena, T1.NDSinSumma FROM tRegDvigTMC T1 WHERE "
                                 "((T1.kod_vid_doc=%1) AND (T1.id_doc=:pSakazID) AND (T1.id_tovar=:pTovarID)) "
                                 "ORDER BY T1.ID LIMIT 1")
                      .arg(kind::ZakPro));
    struct Back {
        int id_tovar;
        double kolvo;
        int order;
    };
    // Quantity to return is items taken apart times material per item: 2 items at 1.5 each give 3.
    std::vector<Back> back;
    while (mats.next())
        back.push_back(
            {mats.value(1).toInt(), qty4(mats.value(0).toDouble() * mats.value(2).toDouble()), mats.value(3).toInt()});
    for (const Back& b : back) {
        if (b.kolvo == 0)
            continue;
        taken.exec({{":pSakazID", b.order}, {":pTovarID", b.id_tovar}});
        if (!taken.next())
            continue; // the order never took this material: nothing to give back
        const int part = taken.value(0).toInt();
        const int sklad = taken.value(1).toInt();
        const double cena = taken.value(2).toDouble();
        const int nds = taken.value(3).toInt();
        taken.finish();
        // Goes through the run's own method rather than the writer directly, so that the batches
        // kept in memory follow the register.
        p.writeGoodsMove({p.dtDoc, part, sklad, b.id_tovar, p.kind, p.id, b.kolvo, cena, b.kolvo * cena, 0, nds});
    }
    return true;
}

} // namespace lv::posting
