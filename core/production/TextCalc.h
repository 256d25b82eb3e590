#pragma once

#include "core/db/Database.h"
#include "core/util/Format.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace lv {

// A simple variable: its name and its value as text.
struct TVar {
    QString name;
    QString value;
};
using TVarArray = std::vector<TVar>;

// A variable bound to a step table: its value is looked up in
// t_PIn1DUTabZnach (table `tableNumber`) for the value of `leftFormula`.
struct TVarDV {
    QString name;
    QString leftFormula;
    QString comparison; // "<", "<=", ">", ">=", anything else is "="
    qint32 tableNumber = 0;
};
using TVarArrayDV = std::vector<TVarDV>;

// One conditional group "[" condition "|" then "|" else "]" while it is
// resolved; positions are token indexes.
struct TUslSTR {
    QString left;
    QString op;
    QString right;
    QString thenPart;
    QString elsePart;
    int posOpen = -1;
    int posClose = -1;
};

// True when the text holds an operator, a bracket or a Latin lowercase
// letter: such a stored text is a formula, anything else a plain number.
bool IsFormulaText(const QString& text);

// The formula language of product quantities and prices. It works on text,
// as it always has, and stored formulas depend on its every habit: each
// intermediate result is written back as text (general form, 15 significant
// digits), operators of one rank apply from left to right ("2^3^2" is 64), a
// leading minus is an operator only before a single operand, an unknown
// variable reads 0. A result that is not a number is how a formula fails:
// "Ошибка!", "error", or whatever text was left.
//
// Each calculator has its own state (no program-wide values); a step-table
// variable is read through the connection given to it.
class TTextCalc {
public:
    static const QString kErrorText;   // "Ошибка!": the formula as a whole failed
    static const QString kOpErrorText; // "error": an operation failed

    explicit TTextCalc(QChar decimalSeparator = kDecimalSeparator);
    TTextCalc(const TTextCalc&) = delete;
    TTextCalc& operator=(const TTextCalc&) = delete;

    // Lower-cases the formula and turns both decimal marks into the
    // separator of this calculator.
    void SetFormula(const QString& formula);
    const QString& formula() const { return m_formula; }
    void SetVars(const TVarArray& vars) { m_vars = vars; }
    void SetVarsDV(const TVarArrayDV& vars) { m_varsDV = vars; }
    // The connection step tables are read through; none: a step-table
    // variable fails the formula.
    void setConnection(db::Connection* c) { m_conn = c; }

    // Evaluates the formula with the variables; may be called again after
    // another SetFormula. Always returns: a formula nested or recursing
    // (a step-table variable defined by itself) beyond reason fails.
    QString Calculate();

private:
    // What one evaluation and the calculators it creates for its conditions
    // and step tables may spend, so that nothing recurses for ever.
    struct Budget {
        int depth = 0;
        int evaluations = 0;
        bool exhausted = false;
    };

    TTextCalc(QChar decimalSeparator, Budget* budget);

    QString evaluate();
    bool ResolveConditions(QString& formula);
    QStringList TokenizeConditions(const QString& formula) const;
    static bool SplitCondition(const QString& condition, TUslSTR& usl);
    bool resolveGroup(TUslSTR& usl, QString& value);
    QStringList Tokenize(const QString& formula) const;
    bool SubstituteVars();
    QString LookupCondTable(const TVarDV& var);
    static int MaxBracketDepth(const QStringList& tokens);
    void EvalBrackets();
    QString EvalList(const QStringList& list) const;
    QString ApplyOp(const QString& left, const QString& right, QChar op) const;
    bool isNumber(const QString& text, double* value = nullptr) const;

    QStringList m_tokens;
    QString m_formula;
    TVarArray m_vars;
    TVarArrayDV m_varsDV;
    db::Connection* m_conn = nullptr;
    QChar m_sep;
    Budget m_ownBudget;
    Budget* m_budget;
};

} // namespace lv
