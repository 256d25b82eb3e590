/*
 * Keeps a sale's lines, prices and discount in step, and fills the sale from a base document.
 * Adding or editing a single line builds its column values, writes them and, in the same
 * transaction, runs a follow-up step that drops the discount or spreads it over the lines. Both
 * outcomes go through ReCalcSkidka(), which reads the lines from the work table, asks the virtual
 * priceOf() for list prices, lets applySaleDiscount() compute and writes the results back. A
 * subclass changes prices through priceOf() and productLine() without touching that path.
 */
#include "core/documents/SaleRecord.h"

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/app/StartValues.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/documents/BaseDocument.h"
#include "core/documents/LinePricing.h"
#include "core/documents/SaleDiscount.h"
#include "core/kinds/Kinds.h"
#include "core/services/Rights.h"
#include "core/util/Format.h"
#include "core/util/Rounding.h"

#include <vector>

namespace lv {

const QString SaleRecord::kProductRefused = QStringLiteral("Нельзя выбирать в качестве\rтовара базовую продукцию!");
const QString SaleRecord::kNoPriceType = QStringLiteral("Необходимо указать тип цен!");
const QString SaleRecord::kDefaultBasis = QStringLiteral("Основной договор");

namespace {

const QString kPercent = QStringLiteral("ProcentSk");
const QString kCard = QStringLiteral("NumDiskCard");
const QString kHolder = QStringLiteral("KA_DiskCard");
const QString kSkladGP = QStringLiteral("id_sklad_gp");

const QString kNegative = QStringLiteral("Количество и цена не могут быть меньше нуля!");
const QString kPriceLocked = QStringLiteral("Изменение цены реализации запрещено!");
const QString kNoItem = QStringLiteral("Изделие не найдено!");

// The name of a row of a reference table; empty when it is gone.
QString nameOf(const char* table, int id, db::Connection& c) {
    if (id <= 0)
        return {};
    return db::scalar(QStringLiteral("SELECT name FROM %1 WHERE ID=%2").arg(QLatin1String(table)).arg(id), {}, c)
        .toString();
}

// A sum computed for a new line or other goods is kept to four places.
void roundSum(db::ColumnValues& v) {
    // Rounds in place and leaves the other columns alone: 0.333 units at 14.99 give 4.99167, kept
    // as 4.9917.
    for (auto& [column, value] : v)
        if (column == QLatin1String("summa"))
            value = roundTo(value.toDouble(), 4);
}

} // namespace

// While the shared database is in use it is the only one asked: a card missing there is not looked
// for in the main one. On that path kontra stays 0, so applyCard() leaves the buyer as it is.
std::optional<DiscountCard> readDiscountCard(int id, db::Connection& main) {
    if (id <= 0)
        return std::nullopt;
    DiscountCard card;
    card.ID = id;
    if (gShareDK && discountConnection()) {
        const auto row =
            db::firstRow(QStringLiteral("SELECT NumCard, Procent, KontraName FROM tDiskont WHERE ID=%1").arg(id), {},
                         *discountConnection());
        if (!row)
            return std::nullopt;
        card.number = row->value(0).toString();
        card.percent = row->value(1).toDouble();
        card.holder = row->value(2).toString();
        return card;
    }
    // A card nobody owns any more is still a card: its percent counts.
    const auto row = db::firstRow(QStringLiteral("SELECT tDiskont.NumCard, tDiskont.Procent, tKontra.ID, tKontra.name "
                                                 "FROM tDiskont LEFT JOIN tKontra ON tDiskont.idKA=tKontra.ID WHERE "
                                                 "tDiskont.ID=%1")
                                      .arg(id),
                                  {}, main);
    if (!row)
        return std::nullopt;
    card.number = row->value(0).toString();
    card.percent = row->value(1).toDouble();
    card.kontra = row->value(2).toInt();
    card.holder = row->value(3).toString();
    return card;
}

SaleRecord::SaleRecord(db::Connection& c) : SaleRecord(docSpec(kind::Raschod), c) {}

// The entry is recognised by its address, so the till has to pass the very object tillSaleSpec()
// returns; a copy would count as an ordinary sale. The right to change prices is read once here
// and then kept.
SaleRecord::SaleRecord(const DocSpec& entry, db::Connection& c)
    : DocumentRecord(entry, c), m_cardCoversAddedLines(&entry != &tillSaleSpec()) {
    m_mayChangePrice = GetDefOption(gUser.ID, defopt::ChangeSalePrice, c).ID == 1;
}

// ---------------------------------------------------------------------------
// Opening and saving

void SaleRecord::newDefaults() {
    setValue(kPercent, 0.0);
    setValue(QStringLiteral("SummSk"), 0.0);
    setValue(kCard, QString());
    setValue(kHolder, QString());
    setValue(kBaseId, 0);
    setValue(kBaseKind, 0);
    setValue(QStringLiteral("OsnovREAL"), kDefaultBasis);
    setValue(QStringLiteral("NumDocSF"), QStringLiteral("0"));
    setValue(QStringLiteral("DateDocSF"), date());
    setValue(QStringLiteral("ModeSF"), 0);
    setValue(QStringLiteral("PrDOC"), QString());
    setCashDesk(gDefKassa);
    setValue(QStringLiteral("SumOplata"), 0.0);
    m_baseText.clear();
}

void SaleRecord::loaded(const QSqlRecord& row) {
    // Produced items of a sale without a finished-goods warehouse leave from
    // the shipping one; the sale shows it so, and saves it so.
    if (refId(kSkladGP) <= 0)
        setRef(kSkladGP, refId(QStringLiteral("id_sklad")), refName(QStringLiteral("id_sklad")));
    if (row.value(QStringLiteral("DateDocSF")).isNull())
        setValue(QStringLiteral("DateDocSF"), date());
    else
        setValue(QStringLiteral("DateDocSF"), db::fromDbDateTime(row.value(QStringLiteral("DateDocSF"))));
    setCashDesk(row.value(QStringLiteral("id_kassa")).toInt());
    // Sales stored before the kind of the base was kept were always made
    // from a reserve. A base document that is gone is no base any more.
    const int base = baseKind() == 0 ? int(kind::Reserv) : baseKind();
    // An empty text for a positive ID is the sign that the base document is gone; only the ID is
    // then cleared. The fallback kind serves the lookup alone and is not written back: kind 0 with
    // ID 17 is looked up as reserve 17.
    m_baseText = baseDocText(base, baseId(), connection());
    if (m_baseText.isEmpty() && baseId() > 0)
        setValue(kBaseId, 0);
}

// The discount sum is taken from the lines at each save. A given sum counts only while the lines
// total exactly 0: with 12.50 given and no line discounts, 12.50 is stored, but once a
// recalculation leaves 3.20 on the lines, 3.20 is.
void SaleRecord::beforeWrite(QVariantMap& header, const QDateTime&, bool) {
    const double lines = totals().sumSkd;
    header.insert(QStringLiteral("SummSk"), m_givenDiscountSum && lines == 0 ? *m_givenDiscountSum : lines);
}

QString SaleRecord::modeSFText() const {
    switch (value(QStringLiteral("ModeSF")).toInt()) {
    case 1:
        return QStringLiteral("Услуги");
    case 2:
        return QStringLiteral("Аванс");
    default:
        return QStringLiteral("Товары");
    }
}

QString SaleRecord::waybillBasis() const {
    const QString basis = value(QStringLiteral("OsnovREAL")).toString().trimmed();
    return basis.isEmpty() ? kDefaultBasis : basis;
}

void SaleRecord::keepWaybillBasis() {
    if (!isReadOnly() && value(QStringLiteral("OsnovREAL")).toString().trimmed().isEmpty())
        setValue(QStringLiteral("OsnovREAL"), kDefaultBasis);
}

// ---------------------------------------------------------------------------
// Pricing and discount

LinePricing SaleRecord::priceOf(int vidTov, int id) const {
    db::Connection& c = connection();
    // The meaning of id follows the kind: for kind 1 it is a production-order line, otherwise a
    // goods ID. Both are stored in id_tovar, so a wrong kind would price an unrelated row.
    if (vidTov == 1)
        return {madeProductPrice(id, priceType(), date(), c), GetProductNDSStavka(id, c), IsDiscountAllowedProd(id, c)};
    return {documentPrice(*this, id), GetNDSStavka(id, c), IsDiscountAllowed(id, c)};
}

// Starts from list prices, never from the stored ones, so repeated calls do not pile up discounts,
// and prices typed by hand are overwritten. For 3 units listed at 49.90 with 10 %, the unit
// discount is 4.99, the price 44.91, the sum 134.73 and the discount 14.97. With totals rounded to
// units the total becomes 135: the 0.27 goes to this line, giving sum 135.00, price 45.00 and
// discount 14.70.
void SaleRecord::ReCalcSkidka(double percent) {
    db::Connection& c = connection();
    db::Transaction tr(c);
    // The order by ID matters: among equal candidates the first line takes the rounding
    // difference. A NULL kind is read as goods and a NULL quantity as 0.
    db::Query q(QStringLiteral("SELECT ID, id_tovar, COALESCE(vid_tov,0), COALESCE(kolvo,0) FROM %1 WHERE %2 "
                               "ORDER BY ID")
                    .arg(entry().workTable, workWhere()),
                c);
    q.exec();
    std::vector<int> keys;
    std::vector<DiscountLine> lines;
    while (q.next()) {
        keys.push_back(q.value(0).toInt());
        const LinePricing p = priceOf(q.value(2).toInt(), q.value(1).toInt());
        DiscountLine l;
        l.kolvo = q.value(3).toDouble();
        l.listPrice = p.price;
        l.ndsStavka = p.ndsStavka;
        l.discountAllowed = p.discountAllowed;
        lines.push_back(l);
    }
    // The read is ended before updateLine() writes to the table it was reading.
    q.finish();
    DiscountSettings s;
    s.percent = percent;
    s.vat = vatMode() == 1;
    s.vatInSum = vatInSum() == 1;
    s.totalDigit = gRoundDigitItog;
    applySaleDiscount(lines, s);
    const bool vat = linesCarryVat();
    for (size_t i = 0; i < keys.size(); ++i) {
        db::ColumnValues v{{QStringLiteral("cena"), lines[i].cena},
                           {QStringLiteral("summa"), lines[i].summa},
                           {QStringLiteral("sum_skd"), lines[i].sumSkd}};
        if (vat) {
            v.emplace_back(QStringLiteral("ndsStavka"), lines[i].ndsStavka);
            v.emplace_back(QStringLiteral("ndsSumma"), lines[i].ndsSumma);
        }
        updateLine(keys[i], v);
    }
    tr.commit();
    setValue(kPercent, percent);
    if (percent == 0) {
        setValue(kCard, QString());
        setValue(kHolder, QString());
    }
    markChanged();
}

// The price type is checked first, since a discount prices the lines anew by that type. When the
// ID finds no card, the sale goes back to percent 0.
QString SaleRecord::applyCard(int cardId, const QString& number) {
    if (priceType() <= 0)
        return kNoPriceType;
    const std::optional<DiscountCard> card = readDiscountCard(cardId, connection());
    if (card)
        return applyCard(*card);
    setValue(kCard, number);
    if (lineCount() > 0 && discountPercent() != 0)
        ReCalcSkidka(0);
    else
        setValue(kPercent, 0.0);
    markChanged();
    return {};
}

// Replacing one 5 % card by another 5 % card changes number and holder but prices nothing, because
// the lines already carry that percent.
QString SaleRecord::applyCard(const DiscountCard& card) {
    if (priceType() <= 0)
        return kNoPriceType;
    setValue(kCard, card.number);
    setValue(kHolder, card.holder);
    if (card.kontra > 0)
        setRef(QStringLiteral("id_kontra"), card.kontra, card.holder);
    // A sale without lines records the card with its percent: the lines
    // added later are discounted by it.
    if (lineCount() > 0 && card.percent != discountPercent())
        ReCalcSkidka(card.percent);
    else
        setValue(kPercent, card.percent);
    markChanged();
    return {};
}

// With discounted lines ReCalcSkidka(0) restores the list prices and clears the card fields as
// well. Otherwise the fields are cleared directly and the lines are not touched, so prices typed
// by hand survive.
void SaleRecord::dropCard() {
    if (discountPercent() != 0 && lineCount() > 0) {
        ReCalcSkidka(0);
        return;
    }
    setValue(kPercent, 0.0);
    setValue(kCard, QString());
    setValue(kHolder, QString());
}

// With no discount this does nothing, so a price typed by hand stays. With one, the recalculation
// reads the line just written: its new quantity is kept, while a typed price gives way to the list
// price. Callers therefore write the line first.
void SaleRecord::afterLineChange() {
    if (discountPercent() != 0)
        ReCalcSkidka(0);
}

void SaleRecord::afterLineAdded() {
    // A card shown on the sale covers every line of it, also one added after
    // the card was chosen; the till keeps its rule of dropping the card.
    if (m_cardCoversAddedLines && discountPercent() != 0)
        ReCalcSkidka(discountPercent());
    else
        afterLineChange();
}

void SaleRecord::linesTakenOver() {
    DocumentRecord::linesTakenOver();
    if (discountPercent() != 0)
        ReCalcSkidka(discountPercent());
}

// ---------------------------------------------------------------------------
// Lines

QString SaleRecord::goodsRefusal(int goods) const {
    return goodsKind(goods, connection()) == vidnom::Product ? kProductRefused : QString();
}

// The line goes in undiscounted, with sum_skd 0; afterLineAdded() then works out the discount. One
// transaction holds both, so the line is not committed without its repricing.
QString SaleRecord::addGoods(int goods) {
    if (const QString refusal = goodsRefusal(goods); !refusal.isEmpty())
        return refusal;
    db::ColumnValues v = pricedNewLine(*this, goods);
    v.emplace_back(QStringLiteral("vid_tov"), 0);
    v.emplace_back(QStringLiteral("sum_skd"), 0.0);
    db::Transaction tr(connection());
    addLine(v);
    afterLineAdded();
    tr.commit();
    return {};
}

// A line that does not exist and a produced item both return the empty string of a success, with
// nothing written.
QString SaleRecord::replaceGoods(int key, int goods) {
    if (const QString refusal = goodsRefusal(goods); !refusal.isEmpty())
        return refusal;
    const auto old = line(key);
    // A produced item is what its order line made: it has no other goods.
    if (!old || old->value(QStringLiteral("vid_tov")).toInt() == 1)
        return {};
    db::ColumnValues v = pricedReplacement(*this, *old, goods);
    roundSum(v);
    v.emplace_back(QStringLiteral("sum_skd"), 0.0);
    db::Transaction tr(connection());
    updateLine(key, v);
    afterLineChange();
    tr.commit();
    return {};
}

db::ColumnValues SaleRecord::productLine(int orderLine, double kolvo) const {
    return pricedProduct(*this, orderLine, kolvo);
}

// Goes through the virtual productLine(), so a subclass prices its own produced items here. It
// neither checks the item nor touches the discount; addProduct() does both around this call.
int SaleRecord::appendProduct(int orderLine, double kolvo) {
    db::ColumnValues v = productLine(orderLine, kolvo);
    roundSum(v);
    v.emplace_back(QStringLiteral("sum_skd"), 0.0);
    return addLine(v);
}

QString SaleRecord::addProduct(int orderLine, double kolvo) {
    if (GetProductBaseID(orderLine, connection()) <= 0)
        return kNoItem;
    db::Transaction tr(connection());
    appendProduct(orderLine, kolvo);
    afterLineAdded();
    tr.commit();
    return {};
}

// The order of the checks decides the answer: a missing line ends quietly with an empty string,
// and a price of -1 reports the negative value even to a user who may not change prices. When
// pricedHandEdit() returns no columns, nothing is written and the discount stays.
QString SaleRecord::editLine(int key, const QString& field, double v) {
    const auto old = line(key);
    if (!old)
        return {};
    if (v < 0)
        return kNegative;
    if (field == QLatin1String("cena") && !m_mayChangePrice)
        return kPriceLocked;
    const db::ColumnValues values = pricedHandEdit(*this, *old, field, v);
    if (values.empty())
        return {};
    db::Transaction tr(connection());
    updateLine(key, values);
    afterLineChange();
    tr.commit();
    return {};
}

// ---------------------------------------------------------------------------
// The base document

void SaleRecord::setBase(int docKind, int id, int number, const QDateTime& date) {
    setValue(kBaseKind, docKind);
    setValue(kBaseId, id);
    m_baseText = baseDocText(docKind, number, date);
}

void SaleRecord::dropBase() {
    setValue(kBaseId, 0);
    setValue(kBaseKind, 0);
    m_baseText.clear();
}

bool SaleRecord::FillFromDocOsn(int docKind, int id) {
    if (id < 1 || isReadOnly())
        return false;
    if (docKind == kind::Reserv || docKind == kind::Schet)
        return fillFromReserveOrInvoice(docKind, id);
    if (docKind == kind::ZakPro)
        return fillFromProductionOrder(id);
    return false;
}

// The header is read before the lines are replaced, so a missing base document returns false with
// the sale intact. The left joins keep the header readable when its counterparty, warehouse or
// project has been deleted.
bool SaleRecord::fillFromReserveOrInvoice(int docKind, int id) {
    db::Connection& c = connection();
    const bool reserve = docKind == kind::Reserv;
    const QString header = reserve ? QStringLiteral("tDocReserv") : QStringLiteral("tDocSchet");
    const QString lines = reserve ? QStringLiteral("tTabReserv") : QStringLiteral("tTabSchet");
    // Whatever of the header still exists is taken over.
    const auto found = db::firstRow(
        QStringLiteral("SELECT T1.ndsSummaDoc, T1.id_kontra, K.name, T1.id_sklad, S.name, T1.id_proect, P.name, "
                       "T1.id_typeCena, T1.ndsInSumma, T1.numdoc, T1.dt_doc FROM ((%1 T1 LEFT JOIN tKontra K ON "
                       "T1.id_kontra=K.ID) LEFT JOIN tSklad S ON T1.id_sklad=S.ID) LEFT JOIN tProect P ON "
                       "T1.id_proect=P.ID WHERE T1.ID=%2")
            .arg(header)
            .arg(id),
        {}, c);
    if (!found)
        return false;
    const QSqlRecord& row = *found;

    // The lines come with the base document's prices, not priced again.
    replaceAllLines([&](int target) {
        // Reserve lines are taken as goods, kind 0; invoice lines keep their own kind, with NULL
        // read as 0. The copied lines start with no discount sum.
        db::exec(
            QStringLiteral("INSERT INTO %1 (ID_Str_tab, id_doc, id_tovar, kolvo, cena, summa, ndsStavka, ndsSumma, "
                           "vid_tov, sum_skd, Modific) SELECT 0, %2, id_tovar, kolvo, cena, summa, ndsStavka, "
                           "ndsSumma, %3, 0, 1 FROM %4 WHERE id_doc=%5 ORDER BY ID")
                .arg(entry().workTable)
                .arg(target)
                .arg(reserve ? QStringLiteral("0") : QStringLiteral("COALESCE(vid_tov,0)"), lines)
                .arg(id),
            {}, c);
    });

    setValue(QStringLiteral("ndsInSumma"), row.value(8).toInt());
    // A base without a VAT sum leaves the sale's VAT mode as it is; it does not switch it off.
    if (row.value(0).toDouble() > 0)
        setVatMode(1);
    // A reference is taken only when its ID is set and its row still exists; otherwise the sale
    // keeps the value it had.
    const auto takeRef = [&](const QString& column, int idField, int nameField) {
        if (row.value(idField).toInt() > 0 && !row.value(nameField).isNull())
            setRef(column, row.value(idField).toInt(), row.value(nameField).toString());
    };
    takeRef(QStringLiteral("id_kontra"), 1, 2);
    takeRef(QStringLiteral("id_sklad"), 3, 4);
    takeRef(QStringLiteral("id_proect"), 5, 6);
    const int type = row.value(7).toInt();
    const QString typeName = nameOf("tTypeCena", type, c);
    // Unlike the references above, a missing price type is cleared to 0 rather than kept, and
    // applyCard() refuses a card while there is no price type.
    setRef(QStringLiteral("id_typeCena"), typeName.isEmpty() ? 0 : type, typeName);
    setBase(docKind, id, row.value(9).toInt(), db::fromDbDateTime(row.value(10)));
    return true;
}

// Head and items are read before replaceAllLines(), so an unknown order changes nothing. Customer,
// warehouse and project are taken only with both an ID and a name; otherwise the sale's own stay.
bool SaleRecord::fillFromProductionOrder(int id) {
    const std::optional<ProdOrderHead> order = readProdOrderHead(id, connection());
    if (!order)
        return false;
    const auto items = prodOrderItems(id, connection());
    // Each made item is a line of its own, priced as the sale prices it.
    replaceAllLines([&](int) {
        for (const auto& [item, kolvo] : items)
            appendProduct(item, kolvo);
    });
    if (order->customer > 0 && !order->customerName.isEmpty())
        setRef(QStringLiteral("id_kontra"), order->customer, order->customerName);
    if (order->skladGP > 0 && !order->skladGPName.isEmpty())
        setRef(kSkladGP, order->skladGP, order->skladGPName);
    if (order->project > 0 && !order->projectName.isEmpty())
        setRef(QStringLiteral("id_proect"), order->project, order->projectName);
    setBase(kind::ZakPro, id, order->number, order->date);
    return true;
}

} // namespace lv
