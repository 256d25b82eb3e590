/*
 * Calculates the materials and price of order lines. For each line it collects the variables,
 * evaluates the product's composition into quantities, stores them, applies the line's
 * substitutions and then works out the price from a formula or from the stored materials. The
 * variable list grows along the way, so the order of these steps matters. calculateLines runs the
 * lines in shared transactions and gathers the outcome; TThreadCalcProd wraps it as a job with
 * progress and cancelling.
 */
#include "core/production/ProdCalc.h"

#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/db/TransactionGroup.h"
#include "core/params/ParApl.h"
#include "core/production/NumberText.h"
#include "core/production/ProdOrderWriter.h"
#include "core/production/TextCalc.h"
#include "core/services/Prices.h"
#include "core/util/Rounding.h"

#include <limits>

namespace lv::production {

namespace {

// The progress checks come every this many rows.
constexpr int kStep = 3;

// Thrown by LineCalc::report when the callback asks to stop. It leaves run() from any depth, past
// the line's commit, and is caught in calculateLines. It is not a DbError, so a stop is never
// reported as a database failure.
struct Cancelled {};

// A number held as text (a plain number as typed, or a formula's result);
// anything else is 0.
double textNumber(const QString& text) {
    // controlData comes first, so a quantity typed with the other decimal mark is still read as a
    // number and not as 0.
    bool ok = false;
    const double v = textToFloat(controlData(text), kDecimalSeparator, &ok);
    return ok ? v : 0.0;
}

// A stored quantity or price text: a formula is evaluated with the line's
// variables, anything else taken as it stands.
double evaluate(const QString& text, const TVarArray& vars) {
    // The calculator returns text too, so its result takes the same path as a typed number: a
    // result that isn't a number counts as 0.
    if (!IsFormulaText(text))
        return textNumber(text);
    TTextCalc calc;
    calc.SetFormula(text);
    calc.SetVars(vars);
    return textNumber(calc.Calculate());
}

// The discount is a percentage, and it is the discount itself that is rounded, not the remaining
// amount: 200 at 10 percent loses 20 and gives 180. Goods marked as not discountable keep the full
// amount.
double lessDiscount(double amount, double discount, bool discountable) {
    if (discount != 0 && discountable)
        amount -= roundAtDigit(amount * discount / 100, -2);
    return amount;
}

class LineCalc {
public:
    // Keeps a reference to the progress callbacks, so they must outlive the object. One object
    // serves all lines of a calculation.
    LineCalc(db::Connection& c, const CalcProgress& p) : m_c(c), m_p(p), m_writer(c) {}

    // False when the line does not exist.
    bool run(int line);

private:
    void report(int position, const QString& status) {
        if (m_p.report && !m_p.report(position, status, m_name))
            throw Cancelled{};
    }
    void range(int max) {
        if (m_p.range)
            m_p.range(max);
    }
    void readVariables();
    std::vector<ProdOrderWriter::Material> materials(db::Query& bom);
    void substitute();
    double price();
    double materialsCost();

    db::Connection& m_c;
    const CalcProgress& m_p;
    ProdOrderWriter m_writer;
    int m_line = 0;
    int m_product = 0;
    int m_doc = 0;
    int m_priceType = 0;
    int m_auto = 0;
    double m_kolvo = 0;
    double m_cena = 0;
    double m_discount = 0;
    QDateTime m_date;
    QString m_name;
    TVarArray m_vars;
};

// The mode fl_auto decides how far this goes: 0 replaces materials and price, 1 replaces the
// materials but keeps a typed price, above 1 changes nothing. Such an untouched line still returns
// true and counts as calculated.
bool LineCalc::run(int line) {
    m_line = line;
    // The object is reused from line to line; without this the letters of the previous line would
    // reach this line's formulas.
    m_vars.clear();
    // The order header is LEFT JOINed: a line whose header is missing is still calculated, with
    // discount 0 and no date.
    db::Query q(QStringLiteral("SELECT T1.id_product_bas, T1.name_prod, T1.fl_auto, T1.id_doc, T1.id_type_cena, "
                               "T1.kolvo, T1.cena, H.skidka, H.dt_doc FROM tPRMDocSakTab T1 LEFT JOIN tPRMDocSakaz H "
                               "ON T1.id_doc=H.ID WHERE T1.ID=") +
                    num(line),
                m_c);
    q.exec();
    if (!q.next())
        return false;
    m_product = q.toInt("id_product_bas");
    m_name = q.toString("name_prod");
    m_auto = q.toInt("fl_auto");
    m_doc = q.toInt("id_doc");
    m_priceType = q.toInt("id_type_cena");
    m_kolvo = q.toDouble("kolvo");
    m_cena = q.toDouble("cena");
    m_discount = q.toDouble("skidka");
    m_date = q.value("dt_doc").toDateTime();
    q.finish();

    report(0, QStringLiteral("Загрузка переменных..."));
    // A composition changed by hand is the user's: nothing of it changes.
    if (m_auto > 1)
        return true;

    // Everything the line writes from here on is covered by one transaction, and each successful
    // way out commits it. An exception skips the commit, so new materials are not kept without
    // their price.
    db::Transaction tr(m_c);
    readVariables();
    report(0, QStringLiteral("Запрос состава изделия..."));
    db::Query bom(QStringLiteral("SELECT kolvoSTR, tochnost, bukva, id_tovar FROM tPRMProdTab WHERE id_product_bas=") +
                      num(m_product) + QStringLiteral(" ORDER BY numPP, ID"),
                  m_c);
    bom.exec();
    // This already moves to the first composition row; materials() therefore has to read that row
    // before it calls next().
    const bool composed = bom.next();
    // The computed materials are replaced, by none when the product has no
    // composition.
    m_writer.replaceComputedMaterials(m_doc, line,
                                      composed ? materials(bom) : std::vector<ProdOrderWriter::Material>{});
    if (!composed) {
        // No new price is passed, only the sum from the price already on the line: 50 for a
        // quantity of 3 gives 150.
        m_writer.setPriceAndSum(line, std::nullopt, m_cena * m_kolvo);
        tr.commit();
        return true;
    }
    // Substitution works on the stored rows, so it follows replaceComputedMaterials, and it
    // precedes price(), which may add up those same rows.
    substitute();
    if (m_auto == 1) {
        // The price was typed by hand: it and the sum stay.
        tr.commit();
        return true;
    }
    const double cena = price();
    m_writer.setPriceAndSum(line, cena, cena * m_kolvo);
    tr.commit();
    return true;
}

// Fills m_vars with the letters that composition and price formulas may use. Simple variables come
// first, and one without a value enters as "0" so that formulas can still refer to it; the
// variables set by the chosen options follow.
void LineCalc::readVariables() {
    db::Query a(QStringLiteral("SELECT T2.bukva, (SELECT znach FROM tZnPerAADoc TZD WHERE ((TZD.id_produkt=") +
                    num(m_line) +
                    QStringLiteral(") AND (TZD.id_perem=T2.ID)) LIMIT 1) AS ZnachAA FROM tTovar T1, tPRMperemA T2 "
                                   "WHERE ((T1.ID=") +
                    num(m_product) + QStringLiteral(") AND (T1.groupIDpA=T2.id_group)) ORDER BY T2.ID"),
                m_c);
    a.exec();
    while (a.next()) {
        const QVariant v = a.value(1);
        m_vars.push_back({a.value(0).toString(), v.isNull() ? QStringLiteral("0") : floatToText(v.toDouble())});
    }
    // One option can set several variables, each giving a row here. A parameter without a choice
    // has no tZnPerBBDoc row and adds no variable.
    db::Query b(QStringLiteral("SELECT T3.bukva, T2.znach_perem FROM tZnPerBBDoc T1, tPRMVarZnachB T2, tPRMperemBB T3 "
                               "WHERE ((T1.id_produkt=") +
                    num(m_line) +
                    QStringLiteral(") AND (T1.id_NameBB=T2.id_Name) AND (T1.id_VarSelect=T2.id_VarSel) AND "
                                   "(T2.id_perem=T3.ID))"),
                m_c);
    b.exec();
    while (b.next())
        m_vars.push_back({b.value(0).toString(), b.value(1).toString()});
}

// Expects `bom` to stand on its first row. Rows are evaluated in the query's order because each
// may use letters set by earlier ones: with a = 3, a row "a*2" with the letter k gives 6, and a
// later "k+1" gives 7.
std::vector<ProdOrderWriter::Material> LineCalc::materials(db::Query& bom) {
    // The rows first: the gauge needs their number.
    struct Row {
        QString kolvoSTR;
        QVariant tochnost;
        QVariant bukva;
        int goods;
    };
    std::vector<Row> rows;
    // A do loop, since the caller has already fetched the first row; a plain while on next() would
    // lose it.
    do
        rows.push_back({bom.value(0).toString(), bom.value(1), bom.value(2), bom.value(3).toInt()});
    while (bom.next());
    const int n = int(rows.size());
    range(n);
    report(0, QStringLiteral("Расчет комплектующих..."));
    std::vector<ProdOrderWriter::Material> out;
    out.reserve(rows.size());
    for (int i = 0; i < n; ++i) {
        const Row& r = rows[size_t(i)];
        // With 7 rows this reports at 0, 3 and 6. Each report is also a point where the user can
        // stop the calculation.
        if (i % kStep == 0)
            report(i, QStringLiteral("%1 из %2").arg(i).arg(n));
        double kolvo = evaluate(r.kolvoSTR, m_vars);
        // Rounded before the zero test and before the letter is set: a quantity that rounds to 0
        // adds no material, and later rows calculate with the rounded figure.
        if (!r.tochnost.isNull())
            kolvo = roundAtDigit(kolvo, r.tochnost.toInt());
        if (kolvo != 0)
            out.push_back({r.goods, kolvo});
        // A letter names the quantity for the rows after it, also when it is 0.
        if (!r.bukva.isNull())
            m_vars.push_back({r.bukva.toString(), floatToText(kolvo)});
    }
    return out;
}

void LineCalc::substitute() {
    db::Query tz(QStringLiteral("SELECT id_mat_old, id_mat_new FROM tPRMDocSakTZ WHERE id_product=") + num(m_line) +
                     QStringLiteral(" ORDER BY ID"),
                 m_c);
    tz.exec();
    bool first = true;
    while (tz.next()) {
        // The progress text appears only when there is at least one substitution.
        if (first) {
            range(0);
            report(0, QStringLiteral("Обработка таблицы замены ..."));
            first = false;
        }
        m_writer.substituteMaterial(m_line, tz.value(0).toInt(), tz.value(1).toInt());
    }
}

// Without a price formula the product costs what its materials cost. With one, the discount is
// taken from the formula's result and the separately priced materials are added: 1000 at 10
// percent with 50 extra gives 950. The extra conditions and the rounding come last in both cases.
double LineCalc::price() {
    report(0, QStringLiteral("Расчет цены изделия ..."));
    QString formula, extraConditions;
    // Used only when the product's row isn't found; otherwise roundCena decides, and a NULL there
    // reads as 0.
    int roundDigit = -2;
    db::Query p(QStringLiteral("SELECT fCena, roundCena, CenaDopUSL FROM tTovar WHERE ID=") + num(m_product), m_c);
    p.exec();
    if (p.next()) {
        formula = p.value(0).toString();
        roundDigit = p.value(1).toInt();
        extraConditions = p.value(2).toString();
    }
    p.finish();

    double cena = 0;
    if (formula.trimmed().isEmpty() || formula.trimmed() == QLatin1String("0")) {
        cena = materialsCost();
    } else {
        cena = evaluate(formula, m_vars);
        double extra = 0;
        const QString codes = GetParApl(par::MaterialCostCodes, m_c).toString();
        // CalcMaterialsPrice takes the discount itself, material by material, so its result is
        // added after the discount on the formula and isn't reduced twice.
        if (!codes.trimmed().isEmpty())
            extra = CalcMaterialsPrice(m_line, m_priceType, codes, m_date, m_discount, m_c);
        cena = cena - cena * m_discount / 100 + extra;
    }
    // The price so far becomes the variable w, which must be in the list before the extra
    // conditions are evaluated. Their result replaces the price; a text that is not a formula
    // leaves it as it is.
    m_vars.push_back({QStringLiteral("w"), floatToText(cena)});
    if (IsFormulaText(extraConditions))
        cena = evaluate(extraConditions, m_vars);
    return roundAtDigit(cena, roundDigit);
}

// Sums the materials as they are stored now, after substitution and including those added by hand.
// The discount is applied per material, because some goods are exempt from it.
double LineCalc::materialsCost() {
    db::Query q(QStringLiteral("SELECT T1.id_tovar, T1.kolvo, tTovar.no_skidka FROM tPRMDocSakMat T1 LEFT JOIN tTovar "
                               "ON T1.id_tovar=tTovar.ID WHERE T1.id_product=") +
                    num(m_line) + QStringLiteral(" ORDER BY T1.ID"),
                m_c);
    q.exec();
    struct Mat {
        int goods;
        double kolvo;
        bool discountable;
    };
    // Collected first because the progress range needs their number.
    std::vector<Mat> mats;
    while (q.next())
        mats.push_back({q.value(0).toInt(), q.value(1).toDouble(), q.value(2).toInt() != 1});
    if (mats.empty())
        return 0;
    const int n = int(mats.size());
    range(n);
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        if (i % kStep == 0)
            report(i, QStringLiteral("%1 из %2").arg(i).arg(n));
        const Mat& m = mats[size_t(i)];
        sum += lessDiscount(m.kolvo * GetPrice(m.goods, m_priceType, m_date, m_c), m_discount, m.discountable);
    }
    return sum;
}

} // namespace

// Lines are taken in the given order. One that doesn't exist is counted as missing and the rest go
// on; a database error or a stop ends the loop.
CalcOutcome calculateLines(const QList<int>& lineIds, db::Connection& c, const CalcProgress& progress) {
    CalcOutcome o;
    LineCalc calc(c, progress);
    // The lines share transactions, each line a savepoint of its own: the
    // order's calculation pays for one synced commit, not one per line.
    db::TransactionGroup group(c, std::numeric_limits<int>::max(), 500);
    // What was calculated before a failure or a stop stays, as each line's own.
    const auto commitGroup = [&] {
        try {
            group.commit();
            return true;
        } catch (const db::DbError& e) {
            // An error from the calculation itself is kept; a commit failing after it doesn't
            // overwrite the first cause.
            if (o.dbError.isEmpty())
                o.dbError = e.text();
            // These lines were counted when they finished, but their commit failed: with 12
            // counted and 5 in the group, 7 remain.
            o.calculated -= group.stored();
            return false;
        }
    };
    for (int line : lineIds) {
        group.open();
        try {
            const bool found = calc.run(line);
            ++(found ? o.calculated : o.missing);
            group.unitDone(found);
        } catch (const Cancelled&) {
            o.cancelled = true;
            // Leaves the loop instead of returning, so that the final commit still saves the lines
            // finished before the stop.
            break;
        } catch (const db::DbError& e) {
            o.dbError = e.text();
            break;
        }
        if (group.full() && !commitGroup())
            return o;
    }
    // Commits the last group, which is usually not full, and also runs after a stop or an error.
    commitGroup();
    return o;
}

// Prices only those materials of the line whose goods code is in `codes`, each with its own
// discount. LineCalc::price adds the result to a formula price.
double CalcMaterialsPrice(int lineId, int priceType, const QString& codes, const QDateTime& date, double discount,
                          db::Connection& c) {
    // Only whole numbers are codes; each is bound, never pasted in.
    QStringList holders;
    db::ParamList params;
    // Codes may be separated by commas or line breaks: "12, 7" and a line "abc" give 12 and 7. The
    // replacing is done on a copy, as it changes the string in place.
    for (QString code : QString(codes).replace(QLatin1Char(','), QLatin1Char('\n')).split(QLatin1Char('\n'))) {
        bool ok = false;
        const qlonglong v = code.trimmed().toLongLong(&ok);
        if (!ok)
            continue;
        // Numbered by the codes accepted so far, so skipped entries leave no gap and each
        // placeholder matches its parameter.
        const QString name = QStringLiteral(":pKod%1").arg(holders.size());
        holders << name;
        params.emplace_back(name, v);
    }
    // Nothing to price; this also keeps the IN list below from being empty.
    if (holders.isEmpty())
        return 0;
    db::Query q(QStringLiteral("SELECT T2.ID, T1.kolvo, T2.no_skidka FROM tPRMDocSakMat T1 INNER JOIN tTovar T2 ON "
                               "T1.id_tovar=T2.ID WHERE ((T1.id_product=") +
                    num(lineId) + QStringLiteral(") AND (T2.kod IN (") + holders.join(QStringLiteral(", ")) +
                    QStringLiteral("))) ORDER BY T1.ID"),
                c);
    q.bind(params).exec();
    std::vector<std::tuple<int, double, bool>> mats;
    while (q.next())
        mats.emplace_back(q.value(0).toInt(), q.value(1).toDouble(), q.value(2).toInt() != 1);
    double sum = 0;
    for (const auto& [goods, kolvo, discountable] : mats)
        sum += lessDiscount(kolvo * GetPrice(goods, priceType, date, c), discount, discountable);
    return sum;
}

// The callbacks capture `reporter` by reference, which is fine because they are used only during
// this call.
void TThreadCalcProd::execute(WorkReporter& reporter) {
    CalcProgress p;
    p.range = [&](int max) { reporter.setRange(max); };
    p.report = [&](int position, const QString& status, const QString& name) {
        return reportOrStop(reporter, position, status, name);
    };
    reporter.setRange(0);
    if (!reportOrStop(reporter, 0, QStringLiteral("Подготовка расчета..."), QString())) {
        m_outcome.cancelled = true;
        return;
    }
    m_outcome = calculateLines(m_ids, db::current(), p);
    // Each missing line counts as one error and a database failure as one more: two missing lines
    // and a failure make three.
    for (int i = 0; i < m_outcome.missing; ++i)
        addError();
    if (!m_outcome.dbError.isEmpty()) {
        reporter.showMessage(m_outcome.dbError);
        addError();
    }
}

CalcOutcome runProductionCalc(const QList<int>& lineIds) {
    TThreadCalcProd job(lineIds);
    runJob(job, QStringLiteral("Расчет комплектации и цены"));
    // The outcome is read only after runJob has returned.
    return job.outcome();
}

// Texts that aren't whole numbers in the range of int are dropped silently. Order and duplicates
// are kept, so an ID given twice is calculated twice.
QList<int> lineIdsOf(const QStringList& texts) {
    QList<int> ids;
    for (const QString& t : texts) {
        bool ok = false;
        const int id = t.trimmed().toInt(&ok);
        if (ok)
            ids << id;
    }
    return ids;
}

} // namespace lv::production
