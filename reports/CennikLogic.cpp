/*
 * Turns the print options into a report project in which every price tag is one data row. The tags
 * come from the reference book, a receipt, a production order or the free list, and each source
 * has its own SQL that yields the same column names, so one reader fills TagRow for all of them.
 * build checks the typed values, selects the report, reads the rows and counts the tags before it
 * fills in any data. A refusal shows its message at once and returns nullopt or nullptr, so a
 * caller has nothing to add.
 */
#include "reports/CennikLogic.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/params/ParApl.h"
#include "core/services/Prices.h"
#include "core/stock/StockQueries.h"
#include "core/util/Format.h"
#include "core/util/Messages.h"
#include "core/util/Rounding.h"
#include "platform/report/ReportProject.h"
#include "reports/GroupSubtree.h"
#include "reports/ReportParams.h"

#include <QFileInfo>
#include <QSqlRecord>

#include <algorithm>
#include <iterator>

namespace lv::reports {

namespace {

const QString kData = QStringLiteral("RvCustData");

// The columns of the goods' own row. Goods without a unit of measure keep
// their tags, with an empty unit.
const QString kGoodsColumns =
    QStringLiteral("tTovar.kod, tTovar.artikul, tTovar.shtrich, tOKEI.name as EdIsm, tTovar.prorisv, "
                   "tTovar.name_sv1, tTovar.name_sv2, tTovar.name_sv3, "
                   "(SELECT TGT.Name FROM tGroupTovar TGT WHERE TGT.ID=tTovar.ParentID) as GroupName");
// A fragment for the end of a FROM expression that already contains tTovar; its leading space
// separates it from that expression.
const QString kUnitJoin = QStringLiteral(" LEFT JOIN tOKEI ON tTovar.id_bas_ei=tOKEI.ID");

// " AND (...)": the goods or group chosen in the reference book.
QString goodsCondition(int tovar) {
    // The sign of the value selects the meaning: 15 gives " AND (tTovar.ID=15)", -15 stands for
    // group 15 with its subtree and is matched against tTovar.ParentID, and 0 adds no restriction.
    if (tovar > 0)
        return QStringLiteral(" AND (tTovar.ID=") + num(tovar) + QLatin1Char(')');
    if (tovar < 0)
        return QStringLiteral(" AND ") +
               GroupSubtree::read(GroupTree::Goods, -tovar).condition(QStringLiteral("tTovar.ParentID"));
    return {};
}

// Columns are read by name, so the queries may place them differently and carry extra ones such as
// StrID. A NULL text, for instance the unit of goods that have none, becomes an empty string.
std::vector<TagRow> readRows(db::Query& q) {
    std::vector<TagRow> out;
    const auto text = [&](const char* f) { return q.value(QString::fromLatin1(f)).toString(); };
    // The reference book queries select no kolvoTov, and r.kolvo then keeps its default. One test
    // before the loop is enough, as the columns are the same for every row.
    const bool counted = q.record().indexOf(QStringLiteral("kolvoTov")) >= 0;
    while (q.next()) {
        TagRow r;
        r.name = text("name");
        r.kod = text("kod");
        r.artikul = text("artikul");
        r.shtrich = text("shtrich");
        r.edIsm = text("EdIsm");
        r.cena = q.value(QStringLiteral("Cena")).toDouble();
        r.prorisv = text("prorisv");
        r.sv1 = text("name_sv1");
        r.sv2 = text("name_sv2");
        r.sv3 = text("name_sv3");
        r.group = text("GroupName");
        if (counted)
            r.kolvo = q.value(QStringLiteral("kolvoTov")).toDouble();
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<TagRow> run(const QString& sql, const db::ParamList& params) {
    db::Query q(sql);
    q.bind(params).exec();
    return readRows(q);
}

// The goods of the reference book with their latest price of the type; with
// only goods in stock, one row per goods item and price of those whose
// stock over every warehouse is above nothing.
std::optional<std::vector<TagRow>> referenceRows(const CennikOptions& o) {
    const QString head = QStringLiteral("SELECT tTovar.name, tCena.Cena, ") + kGoodsColumns + QStringLiteral(" FROM ");
    const db::ParamList params{{":pDate", o.date}};
    // tCena is tied to the goods only through the WHERE clause, so goods with no matching price
    // drop out of the result.
    if (!o.inStockOnly)
        return run(head + QStringLiteral("(tTovar") + kUnitJoin + QStringLiteral("), tCena WHERE (") +
                       priceRowCondition(QStringLiteral("tTovar.ID"), o.typeCen) + goodsCondition(o.tovar) +
                       QStringLiteral(") ORDER BY tTovar.name"),
                   params);
    // The stock snapshot can hold several rows for one goods item, so they are grouped and their
    // quantities summed. Every plain column selected has to be in GROUP BY, and ParentID is there
    // because the GroupName subquery uses it. Rounding the sum to 4 decimals first keeps a residue
    // such as 0.00001 from passing as stock. The same date fixes both the price and the stock
    // moment.
    return run(head + QStringLiteral("((") + stockSnapshotSql(0, o.tovar, QStringLiteral("tOstTMP")) +
                   QStringLiteral(" INNER JOIN tTovar ON tOstTMP.id_tovar=tTovar.ID)") + kUnitJoin +
                   QStringLiteral("), tCena WHERE (") + priceRowCondition(QStringLiteral("tTovar.ID"), o.typeCen) +
                   goodsCondition(o.tovar) +
                   QStringLiteral(") GROUP BY tTovar.name, tTovar.kod, tTovar.artikul, tTovar.shtrich, tOKEI.name, "
                                  "tCena.Cena, tTovar.prorisv, tTovar.name_sv1, tTovar.name_sv2, tTovar.name_sv3, "
                                  "tTovar.ParentID HAVING ") +
                   db::roundSql(QStringLiteral("SUM(tOstTMP.kolvo)"), 4) + QStringLiteral(">0 ORDER BY tTovar.name"),
               {{":pDate", o.date}, {":pDateRec", stockMomentParam(o.date)}});
}

// A row per line of the receipt, at the price of the type on the print date
// (lines without one are left out).
std::vector<TagRow> receiptRows(const CennikOptions& o) {
    // For this source and for orders, o.tovar is the id of the document and not of goods; rows has
    // already made sure it is positive.
    return run(QStringLiteral("SELECT tTovar.name, tCena.Cena, tTabPrichod.kolvo as kolvoTov, ") + kGoodsColumns +
                   QStringLiteral(" FROM ((tTabPrichod INNER JOIN tTovar ON tTabPrichod.id_tovar=tTovar.ID)") +
                   kUnitJoin + QStringLiteral("), tCena WHERE ((tTabPrichod.id_doc=") + num(o.tovar) +
                   QStringLiteral(") AND ") + priceRowCondition(QStringLiteral("tTabPrichod.id_tovar"), o.typeCen) +
                   QStringLiteral(") ORDER BY tTabPrichod.ID"),
               {{":pDate", o.date}});
}

// The made products of a production order at the prices of its lines; code,
// unit, maker, properties and group are those of the goods each is made as.
// In the order of the goods' columns, so that the two stand in one union.
QString productColumns(const QString& line) {
    // The argument is the alias of the order-line table, from which only shtrich is taken; artikul
    // is a constant dash. A column added to kGoodsColumns has to be added here at the same
    // position, because listRows unites the two by position.
    return QStringLiteral("tTovar.kod, '-' as artikul, ") + line +
           QStringLiteral(".shtrich, tOKEI.name as EdIsm, tTovar.prorisv, tTovar.name_sv1, tTovar.name_sv2, "
                          "tTovar.name_sv3, (SELECT TGT.Name FROM tGroupTovar TGT WHERE TGT.ID=tTovar.ParentID) "
                          "as GroupName");
}

// The left join keeps lines whose id_product_bas matches no goods; the fields taken from tTovar
// are then empty. The price is the line's own, so the price type and date in the options have no
// effect on this query.
std::vector<TagRow> orderRows(const CennikOptions& o) {
    return run(QStringLiteral("SELECT T1.name_prod as name, T1.cena as Cena, T1.kolvo as kolvoTov, ") +
                   productColumns(QStringLiteral("T1")) +
                   QStringLiteral(" FROM (tPRMDocSakTab T1 LEFT JOIN tTovar ON "
                                  "T1.id_product_bas=tTovar.ID)") +
                   kUnitJoin + QStringLiteral(" WHERE T1.id_doc=") + num(o.tovar) + QStringLiteral(" ORDER BY T1.ID"),
               {});
}

// The free list in its order, goods and made products, at the list's prices.
std::vector<TagRow> listRows() {
    // StrID is selected only so that the whole union can be sorted by it, which mixes goods and
    // products in list order. UNION ALL avoids a needless search for duplicates, since vid_tov
    // already keeps the halves apart.
    return run(QStringLiteral("SELECT T1.ID as StrID, tTovar.name, T1.cena as Cena, T1.kolvo as kolvoTov, ") +
                   kGoodsColumns + QStringLiteral(" FROM (tListCeniks T1 INNER JOIN tTovar ON T1.id_tovar=tTovar.ID)") +
                   kUnitJoin +
                   QStringLiteral(" WHERE T1.vid_tov=0 UNION ALL SELECT T1.ID as StrID, T2.name_prod as name, "
                                  "T1.cena as Cena, T1.kolvo as kolvoTov, ") +
                   productColumns(QStringLiteral("T2")) +
                   QStringLiteral(" FROM ((tListCeniks T1 INNER JOIN "
                                  "tPRMDocSakTab T2 ON T1.id_tovar=T2.ID) LEFT JOIN tTovar ON "
                                  "T2.id_product_bas=tTovar.ID)") +
                   kUnitJoin + QStringLiteral(" WHERE T1.vid_tov=1 ORDER BY StrID"),
               {});
}

} // namespace

QString CennikLogic::projectFile() {
    // Nothing is inserted between the two parts, so PathApl has to end with a separator.
    return PathApl + QStringLiteral("RepCenniks.html");
}

QString CennikLogic::pictureFile() {
    return PathApl + QStringLiteral("ImageFiles/NameMag40x60cen.bmp");
}

const QStringList& CennikLogic::formNames() {
    // A position in this list is the form number that the methods below take, and it is one less
    // than the number in the caption: "Форма 4" is form 3. The order must therefore stay in step
    // with the table in reportName.
    static const QStringList names = {
        QStringLiteral("Форма 1 (А4:210х297) - ценник"),       QStringLiteral("Форма 2 (30х20)          - этикетка"),
        QStringLiteral("Форма 3 (58х30)          - этикетка"), QStringLiteral("Форма 4 (А4:60х35)    - ценник"),
        QStringLiteral("Форма 5 (А4:50х20)    - ценник"),      QStringLiteral("Форма 6 (72х40)          - этикетка"),
        QStringLiteral("Форма 7 (A4:30х20)    - этикетка"),    QStringLiteral("Форма 8 (42x25)          - этикетка"),
        QStringLiteral("Форма9 (37х64)           - ценник"),   QStringLiteral("Форма10(А4:52х30)    - ценник"),
        QStringLiteral("Форма11(А4:60х35 b)  - ценник"),       QStringLiteral("Форма12(А4:50х20 b)  - ценник")};
    return names;
}

QString CennikLogic::reportName(int form, bool oldPrice) {
    static const char* const reports[] = {"PRNCenNomFirst", "PRNCen30x20", "PRNCen58x30",    "PRNCen35x60_A4",
                                          "PRNCen20x50_A4", "PRNCen72x40", "PRNCen30x20_A4", "PRNCen42x25",
                                          "PRNCen37x64",    "PRNCen52x30", "Cen35x60big",    "PRNCen20x50_A4big"};
    // The old-price variant replaces the table entry only for its own form and only when it is
    // switched on; for other forms the flag is ignored.
    if (form == cennik::OldPriceForm && oldPrice)
        return QStringLiteral("PRNCen35x60_A4_Sk");
    // An out-of-range form falls to the nearest end of the twelve entries: -1 gives the first
    // report and 40 the last.
    return QString::fromLatin1(reports[std::clamp(form, 0, int(std::size(reports)) - 1)]);
}

bool CennikLogic::formHasPicture(int form) {
    // Counted from zero, these are the forms captioned 4, 5 and 12.
    return form == 3 || form == 4 || form == 11;
}

int CennikLogic::nameLimit(int form) {
    // Zero means no limit. Otherwise build keeps that many leading characters, so form 0 shows at
    // most the first 50 characters of a name.
    return form == 0 ? 50 : form == cennik::OldPriceForm ? 42 : 0;
}

QString CennikLogic::noPriceTypeText() {
    return QStringLiteral("Необходимо указать тип цены!");
}

QString CennikLogic::noDocumentText() {
    return QStringLiteral("Необходимо указать документ!");
}

QString CennikLogic::emptyListText() {
    return QStringLiteral("Необходимо заполнить список!");
}

QString CennikLogic::nothingToPrintText() {
    return QStringLiteral("Нет ценников для печати...");
}

QString CennikLogic::badExtraText(const QString& text) {
    return QStringLiteral("Значение \"%1\" не является целым числом!\rУкажите, сколько ценников добавить к каждой "
                          "строке.")
        .arg(text);
}

QString CennikLogic::badDiscountText(const QString& text) {
    return QStringLiteral("Скидка \"%1\" указана неверно!\rУкажите процент скидки от 0 до 100.").arg(text);
}

QString CennikLogic::tooManyText(qint64 tags) {
    return QStringLiteral("Слишком много ценников: %1.\rЗа один раз можно напечатать не более %2.")
        .arg(tags)
        .arg(kMaxTags);
}

// A price type is demanded for every source, even for orders and the free list, whose rows carry
// their own prices. nullopt means that the user has already been told why; an empty vector is a
// valid answer, which build reports as nothing to print.
std::optional<std::vector<TagRow>> CennikLogic::rows(const CennikOptions& o) {
    if (o.typeCen <= 0) {
        ShowMessage(noPriceTypeText());
        return std::nullopt;
    }
    switch (o.source) {
    case cennik::Receipt:
    case cennik::Order:
        if (o.tovar <= 0) {
            ShowMessage(noDocumentText());
            return std::nullopt;
        }
        return o.source == cennik::Receipt ? receiptRows(o) : orderRows(o);
    case cennik::FreeList:
        if (db::scalar(QStringLiteral("SELECT COUNT(*) FROM tListCeniks")).toInt() == 0) {
            ShowMessage(emptyListText());
            return std::nullopt;
        }
        return listRows();
    default:
        // Tells a group that no longer exists from one that merely has no matching goods. The
        // second case goes through and yields an empty vector.
        if (o.tovar < 0 && !GroupSubtree::read(GroupTree::Goods, -o.tovar).exists()) {
            ShowMessage(GroupSubtree::missingText());
            return std::nullopt;
        }
        return referenceRows(o);
    }
}

// With extra at 2, a quantity of 3.5 gives 2+4=6 tags and 2.5 gives 2+2=4. When quantities are not
// used, or for the reference book, which supplies none, the answer is 3. The result can be
// negative for a negative quantity, so build has to allow for that.
qint64 CennikLogic::tagCount(const TagRow& r, const CennikOptions& o, int extra) {
    if (o.countFromDoc && o.source != cennik::Reference) {
        // Whole pieces, a half going to the even neighbour. The database
        // holds no quantity beyond what a 64-bit count takes.
        return extra + qint64(roundTo(std::clamp(r.kolvo, -kMaxQuantity, kMaxQuantity), 0));
    }
    return extra + 1;
}

double CennikLogic::discounted(double cena, double percent) {
    // 99.99 less 15 percent is 84.9915, which becomes 84.99. A discount of 100 gives zero.
    return roundTo(cena * (100.0 - percent) / 100.0, 2);
}

QString CennikLogic::priceText(double cena) {
    return formatFloat(QStringLiteral("0.00"), cena);
}

std::unique_ptr<ui::ReportProject> CennikLogic::build(const CennikOptions& o) {
    if (o.typeCen <= 0) {
        ShowMessage(noPriceTypeText());
        return nullptr;
    }
    bool ok = false;
    // Blank text means no extra tags. ok stays false in that case, which is why the next test
    // looks at the text again before it relies on ok.
    const int extra = o.extraText.trimmed().isEmpty() ? 0 : parseInt(o.extraText, &ok);
    if (!o.extraText.trimmed().isEmpty() && (!ok || extra < 0 || extra > kMaxTags)) {
        ShowMessage(badExtraText(o.extraText));
        return nullptr;
    }
    // The discount text is parsed only when the old price will be printed, so a malformed leftover
    // in that field does not block the other forms.
    const bool oldPrice = o.form == cennik::OldPriceForm && o.oldPrice;
    double discount = 0;
    if (oldPrice) {
        discount = parseNumber(o.discountText, &ok);
        if (!ok || discount < 0 || discount > 100) {
            ShowMessage(badDiscountText(o.discountText));
            return nullptr;
        }
    }
    auto rep = std::make_unique<ui::ReportProject>(projectFile());
    // The file and its report are checked before any stock is staged.
    rep->selectReport(reportName(o.form, o.oldPrice));

    // The variable hides the method of the same name from its own initializer on, hence the
    // qualified call.
    const std::optional<std::vector<TagRow>> rows = CennikLogic::rows(o);
    if (!rows)
        return nullptr;
    // Summed in 64 bits, with negative counts taken as zero so that they cannot offset other rows:
    // counts of 5 and -2 give 5, exactly what the loop below produces.
    qint64 total = 0;
    for (const TagRow& r : *rows)
        total += std::max<qint64>(0, tagCount(r, o, extra));
    if (total == 0) {
        ShowMessage(nothingToPrintText());
        return nullptr;
    }
    // Checked before any row is added, so an oversized request is refused without building its
    // data in memory.
    if (total > kMaxTags) {
        ShowMessage(tooManyText(total));
        return nullptr;
    }

    // A row for every tag: each goods row repeated as many times as its tags
    // (the copies share one list of values).
    ui::ReportData& d = rep->data();
    // The order must match the values list below, which is filled by position. CenaSk is appended
    // last in both places and under the same condition.
    QList<ui::ReportColumn> columns = {
        {QStringLiteral("NameTov"), 50},   {QStringLiteral("KodTov"), 15},      {QStringLiteral("ArtTov"), 20},
        {QStringLiteral("StrihTov"), 15},  {QStringLiteral("EdIsm"), 10},       {QStringLiteral("CenaTov"), 20},
        {QStringLiteral("ProisvTov"), 50}, {QStringLiteral("SV1"), 50},         {QStringLiteral("SV2"), 50},
        {QStringLiteral("SV3"), 50},       {QStringLiteral("NameGroupTov"), 50}};
    if (oldPrice)
        columns.append({QStringLiteral("CenaSk"), 20}); // the price after the discount
    d.declareColumns(kData, columns);
    const int limit = nameLimit(o.form);
    for (const TagRow& r : *rows) {
        QVariantList values = {limit > 0 ? r.name.left(limit) : r.name,
                               r.kod,
                               r.artikul,
                               r.shtrich,
                               r.edIsm,
                               priceText(r.cena),
                               r.prorisv,
                               r.sv1,
                               r.sv2,
                               r.sv3,
                               r.group};
        if (oldPrice)
            values << priceText(discounted(r.cena, discount));
        for (qint64 i = tagCount(r, o, extra); i > 0; --i)
            d.addRow(kData, values);
    }
    d.setHeaderRow(QStringLiteral("RvDopStr"), {{{QStringLiteral("FileMagName"), 250}, o.picturePath}});

    // A missing file is no error: the project is still built, with VisibleImage at 0 and no
    // picture set. The path itself goes into RvDopStr either way.
    const bool picture = !o.picturePath.isEmpty() && QFileInfo(o.picturePath).isFile();
    if (picture)
        rep->setPicture(QStringLiteral("NameMag"), o.picturePath);
    rep->setParam(QStringLiteral("VisibleImage"), picture ? QStringLiteral("1") : QStringLiteral("0"));
    rep->setParam(QStringLiteral("NameMag"), parAplText(par::ShopName));
    rep->setParam(QStringLiteral("DatePRN"), formatDate(o.date));
    rep->setParam(QStringLiteral("INN"), parAplText(par::OrgINN));
    rep->setParam(QStringLiteral("PNG"), o.printGroup ? QStringLiteral("1") : QStringLiteral("0"));
    rep->setParam(QStringLiteral("NameSv1"), parAplText(par::GoodsProp1Caption));
    rep->setParam(QStringLiteral("NameSv2"), parAplText(par::GoodsProp2Caption));
    rep->setParam(QStringLiteral("NameSv3"), parAplText(par::GoodsProp3Caption));
    rep->setParam(QStringLiteral("prnEtiket"), o.priceOnLabels ? QStringLiteral("1") : QStringLiteral("0"));
    // The percentage is passed as the user typed it, trimmed, and not as the parsed number, so
    // "7,5" keeps its comma.
    if (oldPrice)
        rep->setParam(QStringLiteral("SkidkaProc"), o.discountText.trimmed());
    SharedParams().apply(*rep, {QStringLiteral("ValRub"), QStringLiteral("ValKop")});
    return rep;
}

} // namespace lv::reports
