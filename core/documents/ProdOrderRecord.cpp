#include "core/documents/ProdOrderRecord.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/kinds/Kinds.h"
#include "core/production/ProdOrderWriter.h"
#include "core/services/Barcodes.h"
#include "core/services/Rights.h"
#include "core/util/Format.h"
#include "core/util/Rounding.h"

namespace lv {

const QString ProdOrderRecord::kNotProduct = QStringLiteral("Нужно выбирать продукцию!");
const QString ProdOrderRecord::kReferenced = QStringLiteral("Имеются ссылки на документы.\rУдаление строки запрещено!");
const QString ProdOrderRecord::kBarcodeTaken = QStringLiteral("Штрихкод уже используется:\r");
const QString ProdOrderRecord::kDeclined = QStringLiteral(" ");

namespace {

// Document lines that may name a made product (vid_tov 1) by its line ID,
// stored or in a working copy.
const char* const kProductLineTables[] = {"tTabRaschod", "tTabRaschodTMP", "tTabSchet",  "tTabSchetTMP",
                                          "tTabVozwrat", "tTabVozwratTMP", "tListCeniks"};

} // namespace

ProdOrderRecord::ProdOrderRecord(db::Connection& c) : DocumentRecord(docSpec(kind::ZakPro), c) {}

QStringList ProdOrderRecord::stateNames() {
    return {QStringLiteral("Проект"), QStringLiteral("В работе"), QStringLiteral("Готово")};
}

void ProdOrderRecord::newDefaults() {
    setValue(QStringLiteral("state"), int(Project));
    setValue(QStringLiteral("predoplata"), 0.0);
    setValue(QStringLiteral("summadoc"), 0.0);
    m_lastDiscount = 0;
}

void ProdOrderRecord::loaded(const QSqlRecord& row) {
    m_lastDiscount = row.value(QStringLiteral("skidka")).toDouble();
}

QString ProdOrderRecord::validateKind() const {
    return {};
}

void ProdOrderRecord::beforeWrite(QVariantMap& header, const QDateTime&, bool isNew) {
    header.insert(QStringLiteral("summadoc"), isNew ? 0.0 : roundAtDigit(linesTotal(), -2));
    header.insert(QStringLiteral("predoplata"),
                  roundAtDigit(header.value(QStringLiteral("predoplata")).toDouble(), -2));
    // No discount is stored as none at all.
    const double skidka = header.value(QStringLiteral("skidka")).toDouble();
    header.insert(QStringLiteral("skidka"), skidka == 0 ? QVariant(QMetaType::fromType<double>()) : QVariant(skidka));
}

void ProdOrderRecord::directLinesChanged() {
    ProdOrderWriter(connection()).storeOrderTotal(id());
}

QString ProdOrderRecord::saveLogText(bool created) const {
    return logText(entry().logSaveText, created ? QStringLiteral(" СОЗДАН") : QStringLiteral(" сохранен"));
}

// ---------------------------------------------------------------------------

double ProdOrderRecord::parseDiscount(const QString& typed) {
    bool ok = false;
    const double v = parseNumber(typed.trimmed(), &ok);
    return ok ? v : 0.0;
}

QString ProdOrderRecord::applyDiscount(double discount, const std::function<bool()>& saveFirst) {
    setValue(QStringLiteral("skidka"), discount);
    if (discount == m_lastDiscount)
        return {};
    // The calculation reads the discount from the stored header.
    if (saveFirst) {
        if (!saveFirst())
            return kDeclined;
    } else if (const SaveOutcome o = save(); !o.ok()) {
        return o.message.isEmpty() ? kDeclined : o.message;
    }
    m_lastDiscount = discount;
    return calculate();
}

// ---------------------------------------------------------------------------

bool ProdOrderRecord::isLine(int key) const {
    return !isNew() && db::scalar(QStringLiteral("SELECT COUNT(*) FROM tPRMDocSakTab WHERE ID=") + num(key) +
                                      QStringLiteral(" AND id_doc=") + num(id()),
                                  {}, connection())
                               .toInt() > 0;
}

QList<int> ProdOrderRecord::lineIds() const {
    QList<int> ids;
    if (isNew())
        return ids;
    db::Query q(QStringLiteral("SELECT ID FROM tPRMDocSakTab WHERE id_doc=") + num(id()) +
                    QStringLiteral(" ORDER BY ID"),
                connection());
    q.exec();
    while (q.next())
        ids << q.value(0).toInt();
    return ids;
}

int ProdOrderRecord::lineMode(int key) const {
    return db::scalar(QStringLiteral("SELECT fl_auto FROM tPRMDocSakTab WHERE ID=") + num(key), {}, connection())
        .toInt();
}

double ProdOrderRecord::linesTotal() const {
    if (isNew())
        return 0;
    return db::scalar(QStringLiteral("SELECT SUM(summa) FROM tPRMDocSakTab WHERE id_doc=") + num(id()), {},
                      connection())
        .toDouble();
}

QString ProdOrderRecord::beginLineChange() {
    QString message;
    if (!unpostForLineChange(message))
        return message.isEmpty() ? kDeclined : message;
    return {};
}

production::CalcOutcome ProdOrderRecord::runCalc(const QList<int>& ids) {
    return m_calc ? m_calc(ids) : production::runProductionCalc(ids);
}

QString ProdOrderRecord::calculate(QList<int> keys) {
    if (isNew() || isReadOnly())
        return {};
    if (keys.isEmpty())
        keys = lineIds();
    if (keys.isEmpty())
        return {};
    if (QString refused = beginLineChange(); !refused.isEmpty())
        return refused;
    const production::CalcOutcome o = runCalc(keys);
    markChanged();
    return o.dbError;
}

QString ProdOrderRecord::addGoods(int goods) {
    const QVariant kindOf =
        db::scalar(QStringLiteral("SELECT vid_nom FROM tTovar WHERE ID=") + num(goods), {}, connection());
    if (!kindOf.isValid() || kindOf.toInt() != 2)
        return kNotProduct;
    if (isNew()) {
        const SaveOutcome o = save();
        if (!o.ok())
            return o.message.isEmpty() ? doctext::kSaveFailed : o.message;
    }
    if (QString refused = beginLineChange(); !refused.isEmpty())
        return refused;
    const QString name =
        db::scalar(QStringLiteral("SELECT name FROM tTovar WHERE ID=") + num(goods), {}, connection()).toString();
    const int priceType = GetDefOption(gUser.ID, defopt::TypeCenaRaschod, connection()).ID;
    int key = 0;
    {
        db::Transaction tr(connection());
        key = addLine({{QStringLiteral("id_product_bas"), goods},
                       {QStringLiteral("name_prod"), name},
                       {QStringLiteral("kolvo"), 1.0},
                       {QStringLiteral("id_type_cena"), priceType > 0 ? priceType : 0}});
        updateLine(key, {{QStringLiteral("shtrich"), MakeEAN13Prefix29(key)}});
        tr.commit();
    }
    return runCalc({key}).dbError;
}

QString ProdOrderRecord::replaceGoods(int, int) {
    // A line is its made product: another product is another line.
    return {};
}

QString ProdOrderRecord::editLine(int key, const QString& field, double value) {
    if (!isLine(key))
        return {};
    const bool quantity = field == QLatin1String("kolvo");
    if (!quantity && field != QLatin1String("cena"))
        return {};
    if (quantity && value < 0)
        return doctext::kNegativeQuantity;
    if (QString refused = beginLineChange(); !refused.isEmpty())
        return refused;
    db::Query q(QStringLiteral("SELECT kolvo, cena, fl_auto FROM tPRMDocSakTab WHERE ID=") + num(key), connection());
    q.exec();
    q.next();
    const double kolvo = q.toDouble("kolvo");
    const double cena = q.toDouble("cena");
    const int mode = q.toInt("fl_auto");
    q.finish();
    if (quantity)
        updateLine(key, {{QStringLiteral("kolvo"), value}, {QStringLiteral("summa"), cena * value}});
    else if (mode == 0)
        updateLine(key, {{QStringLiteral("cena"), value},
                         {QStringLiteral("summa"), kolvo * value},
                         {QStringLiteral("fl_auto"), 1}});
    else
        updateLine(key, {{QStringLiteral("cena"), value}, {QStringLiteral("summa"), kolvo * value}});
    markChanged();
    return {};
}

QString ProdOrderRecord::deleteLine(int key) {
    if (!isLine(key))
        return {};
    for (const char* table : kProductLineTables)
        if (db::scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id_tovar=%2 AND vid_tov=1")
                           .arg(QLatin1String(table))
                           .arg(key),
                       {}, connection())
                .toInt() > 0)
            return kReferenced;
    if (db::scalar(QStringLiteral("SELECT COUNT(*) FROM tTabDisasPRM WHERE id_prod=") + num(key), {}, connection())
            .toInt() > 0)
        return kReferenced;
    if (QString refused = beginLineChange(); !refused.isEmpty())
        return refused;
    db::Transaction tr(connection());
    ProdOrderWriter(connection()).removeLineParts(key);
    removeLine(key);
    tr.commit();
    markChanged();
    return {};
}

QString ProdOrderRecord::setAutomatic(int key) {
    if (!isLine(key))
        return {};
    if (QString refused = beginLineChange(); !refused.isEmpty())
        return refused;
    updateLine(key, {{QStringLiteral("fl_auto"), 0}});
    markChanged();
    return runCalc({key}).dbError;
}

QString ProdOrderRecord::setLineName(int key, const QString& name) {
    if (!isLine(key) || name.isEmpty())
        return {};
    updateLine(key, {{QStringLiteral("name_prod"), name.left(100)}});
    return {};
}

QString ProdOrderRecord::barcodeHolder(const QString& barcode, int exceptLine, db::Connection& c) {
    const QString goods =
        db::scalar(QStringLiteral("SELECT name FROM tTovar WHERE shtrich=:pShtrich"), {{":pShtrich", barcode}}, c)
            .toString();
    if (!goods.isEmpty())
        return goods;
    return db::scalar(QStringLiteral("SELECT name_prod FROM tPRMDocSakTab WHERE shtrich=:pShtrich AND ID<>") +
                          num(exceptLine),
                      {{":pShtrich", barcode}}, c)
        .toString();
}

QString ProdOrderRecord::setLineBarcode(int key, const QString& barcode) {
    const QString code = barcode.trimmed();
    if (!isLine(key) || code.isEmpty())
        return {};
    const QVariant holderLine =
        db::scalar(QStringLiteral("SELECT ID FROM tPRMDocSakTab WHERE shtrich=:pShtrich AND ID<>") + num(key),
                   {{":pShtrich", code}}, connection());
    const QVariant holderGoods = db::scalar(QStringLiteral("SELECT ID FROM tTovar WHERE shtrich=:pShtrich"),
                                            {{":pShtrich", code}}, connection());
    if (holderLine.isValid() || holderGoods.isValid())
        return kBarcodeTaken + barcodeHolder(code, key, connection());
    updateLine(key, {{QStringLiteral("shtrich"), code.left(50)}});
    return {};
}

} // namespace lv
