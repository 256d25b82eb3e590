#pragma once

#include "core/documents/DocumentRecord.h"
#include "core/production/ProdCalc.h"

#include <QList>
#include <QString>

#include <functional>

namespace lv {

// A production order (kind 12) without a screen: the header (state,
// discount, prepayment, mark, counterparty, the warehouses of materials and
// of made goods, project) saved, posted and locked as every document is, and
// its lines (tPRMDocSakTab: one made product each) written straight into the
// tables as they change; their materials, substitutions and variable values
// are written by the order's writer half (ProdOrderWriter). Any change of a posted order's lines first unposts it
// through the guarded entry (a refusal changes nothing), so that its register rows always match its lines.
class ProdOrderRecord : public DocumentRecord {
public:
    explicit ProdOrderRecord(db::Connection& c = db::current());

    // How lines are calculated: the order's own connection is free while it
    // runs (the progress window's worker has its own). Tests may run it in
    // place.
    using CalcRunner = std::function<production::CalcOutcome(const QList<int>& lineIds)>;
    void setCalcRunner(CalcRunner runner) { m_calc = std::move(runner); }

    // ---- header ----
    enum State { Project = 0, InWork = 1, Ready = 2 };
    static QStringList stateNames(); // "Проект", "В работе", "Готово"
    // The discount of this order window as last loaded or applied (0 none).
    double lastDiscount() const { return m_lastDiscount; }
    // A discount as typed: either decimal mark; what is no number is 0.
    static double parseDiscount(const QString& typed);
    // A discount left in the field: stored in the header; when it differs
    // from the last one applied, the order is saved (the calculation reads
    // it from there) and every line calculated again. "" when done, else the
    // refusal (kDeclined: nothing to show).
    // `saveFirst` saves the order as its window does (its own questions and
    // messages); without one the record saves itself.
    QString applyDiscount(double discount, const std::function<bool()>& saveFirst = {});

    // ---- lines ----
    // A product (goods kind 2) as a new line: quantity 1, the user's sale
    // price type, its "29" barcode, then calculated. A new order is saved
    // first. Other goods: "Нужно выбирать продукцию!".
    QString addGoods(int goods) override;
    QString replaceGoods(int key, int goods) override;
    // The quantity ("kolvo") or price ("cena") typed into a line; a price
    // typed into an automatic line makes it priced by hand (mode 1).
    QString editLine(int key, const QString& field, double value) override;
    // Deletes a line with its materials and substitutions, unless a
    // document line refers to it ("Имеются ссылки на документы...").
    QString deleteLine(int key);
    // The line back to automatic (mode 0) and calculated again.
    QString setAutomatic(int key);
    // The calculation of the lines given (every line of the order when
    // empty). "" when done (a cancel too), else the refusal or the error.
    QString calculate(QList<int> keys = {});
    double linesTotal() const;
    QList<int> lineIds() const;
    int lineMode(int key) const;

    // The line's name and barcode; an empty or unchanged value changes
    // nothing, a barcode goods or another line hold is refused.
    QString setLineName(int key, const QString& name);
    QString setLineBarcode(int key, const QString& barcode);
    // Who holds a barcode besides the line `exceptLine`: "" none.
    static QString barcodeHolder(const QString& barcode, int exceptLine, db::Connection& c = db::current());

    // Something hanging on the line `key` (its parameters, materials,
    // substitutions) changes now: a posted order is unposted first. "" when
    // the change may go on, else the refusal (nullopt-like empty refusal is
    // kDeclined).
    QString beginLineChange();

    static const QString kNotProduct;
    static const QString kReferenced;
    static const QString kBarcodeTaken;
    static const QString kDeclined; // the user declined a question of the guarded entry

protected:
    void loaded(const QSqlRecord& row) override;
    void newDefaults() override;
    QString validateKind() const override;
    void beforeWrite(QVariantMap& header, const QDateTime& date, bool isNew) override;
    QString saveLogText(bool created) const override;
    // The stored total follows the lines (the calculation writes it with the
    // sums it computes).
    void directLinesChanged() override;

private:
    bool isLine(int key) const;
    production::CalcOutcome runCalc(const QList<int>& ids);

    double m_lastDiscount = 0;
    CalcRunner m_calc;
};

} // namespace lv
