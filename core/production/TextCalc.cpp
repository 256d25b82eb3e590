#include "core/production/TextCalc.h"

#include "core/db/Query.h"
#include "core/production/NumberText.h"

#include <cmath>

namespace lv {

const QString TTextCalc::kErrorText = QStringLiteral("Ошибка!");
const QString TTextCalc::kOpErrorText = QStringLiteral("error");

namespace {

// A step table without a row of that name: the next variable is tried.
const QString kNoValue = QStringLiteral("Error");
// What a list evaluates to when it is empty or ends with an operator.
const QString kMarker = QStringLiteral("(((");

// Real formulas nest conditions and step tables a few levels deep and create
// a handful of calculators; these limits are far above that and still stop
// a formula that refers to itself at once.
constexpr int kMaxDepth = 64;
constexpr int kMaxEvaluations = 10000;

bool isOperator(QChar c) {
    return c == QLatin1Char('*') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('/') ||
           c == QLatin1Char('^');
}
bool isBracket(QChar c) {
    return c == QLatin1Char('(') || c == QLatin1Char(')');
}
bool isLetter(QChar c) {
    return c >= QLatin1Char('a') && c <= QLatin1Char('z');
}
bool isConditionMark(QChar c) {
    return c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('|');
}
bool isComparisonMark(QChar c) {
    return c == QLatin1Char('<') || c == QLatin1Char('=') || c == QLatin1Char('>');
}

bool isToken(const QString& token, char c) {
    return token.size() == 1 && token.at(0) == QLatin1Char(c);
}

QString joined(const QStringList& tokens, qsizetype from, qsizetype to) {
    QString out;
    for (qsizetype k = from; k < to; ++k)
        out += tokens.at(k);
    return out;
}

// Cuts a formula at the one-character tokens `isMark` names; an operand is
// everything between them, blanks included. A mark that `dropLast` names is
// ignored when it is the last character.
template <typename Mark, typename Drop> QStringList cut(const QString& formula, Mark isMark, Drop dropLast) {
    QStringList tokens;
    if (formula.size() == 1) {
        tokens << formula;
        return tokens;
    }
    QString operand;
    for (qsizetype i = 0; i < formula.size(); ++i) {
        const QChar c = formula.at(i);
        if (!isMark(c)) {
            operand += c;
            continue;
        }
        if (!operand.isEmpty()) {
            tokens << operand;
            operand.clear();
        }
        if (i == formula.size() - 1 && dropLast(c))
            continue;
        tokens << QString(c);
    }
    if (!operand.isEmpty())
        tokens << operand;
    return tokens;
}

} // namespace

bool IsFormulaText(const QString& text) {
    for (QChar c : text)
        if (isOperator(c) || isBracket(c) || isLetter(c))
            return true;
    return false;
}

TTextCalc::TTextCalc(QChar decimalSeparator) : m_sep(decimalSeparator), m_budget(&m_ownBudget) {}

TTextCalc::TTextCalc(QChar decimalSeparator, Budget* budget) : m_sep(decimalSeparator), m_budget(budget) {}

void TTextCalc::SetFormula(const QString& formula) {
    m_formula = formula.toLower();
    m_formula.replace(m_sep == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(','), m_sep);
}

bool TTextCalc::isNumber(const QString& text, double* value) const {
    bool ok = false;
    const double v = textToFloat(text, m_sep, &ok);
    if (value)
        *value = v;
    return ok;
}

QString TTextCalc::Calculate() {
    if (m_budget == &m_ownBudget)
        m_ownBudget = Budget{};
    Budget& b = *m_budget;
    if (b.exhausted || b.depth >= kMaxDepth || ++b.evaluations > kMaxEvaluations) {
        b.exhausted = true;
        return kErrorText;
    }
    ++b.depth;
    QString result = evaluate();
    --b.depth;
    return b.exhausted ? kErrorText : result;
}

QString TTextCalc::evaluate() {
    QString formula = m_formula;
    if (!ResolveConditions(formula))
        return kErrorText;
    m_tokens = Tokenize(formula);
    if (m_tokens.isEmpty() || !SubstituteVars())
        return kErrorText;
    if (MaxBracketDepth(m_tokens) < 0)
        return kErrorText;
    EvalBrackets();
    for (const QString& t : std::as_const(m_tokens))
        if (t.startsWith(QLatin1Char('(')) || t.startsWith(QLatin1Char(')')))
            return kErrorText;
    return EvalList(m_tokens);
}

QStringList TTextCalc::Tokenize(const QString& formula) const {
    return cut(
        formula, [](QChar c) { return isOperator(c) || isBracket(c); }, isOperator);
}

QStringList TTextCalc::TokenizeConditions(const QString& formula) const {
    return cut(
        formula, [](QChar c) { return isConditionMark(c) || isComparisonMark(c); }, isComparisonMark);
}

bool TTextCalc::ResolveConditions(QString& formula) {
    if (!formula.contains(QLatin1Char('[')) && !formula.contains(QLatin1Char(']')) &&
        !formula.contains(QLatin1Char('|')))
        return true;
    QStringList tokens = TokenizeConditions(formula);
    // One walk does what restarting from the first token after each group
    // would: a group opens only at nesting 0, so the walk up to it has
    // nothing open, and its value holds no marks.
    int nesting = 0;
    int separators = 0;
    qsizetype lastSeparator = -1;
    TUslSTR usl;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QString& t = tokens.at(i);
        if (isToken(t, '[')) {
            if (++nesting == 1) {
                usl = TUslSTR{};
                usl.posOpen = int(i);
                lastSeparator = i;
                separators = 0;
            }
        } else if (isToken(t, '|')) {
            if (nesting == 1 && separators < 2) {
                const QString part = joined(tokens, lastSeparator + 1, i);
                if (separators == 0)
                    usl.left = part; // the whole condition until it is split
                else
                    usl.thenPart = part;
                ++separators;
                lastSeparator = i;
            }
        } else if (isToken(t, ']')) {
            if (--nesting == 0 && usl.posOpen >= 0) {
                usl.elsePart = joined(tokens, lastSeparator + 1, i);
                usl.posClose = int(i);
                QString value;
                if (!resolveGroup(usl, value))
                    return false;
                tokens.erase(tokens.begin() + usl.posOpen, tokens.begin() + i + 1);
                tokens.insert(usl.posOpen, value);
                i = usl.posOpen;
                usl = TUslSTR{};
            }
        }
    }
    formula = tokens.join(QString());
    return true;
}

bool TTextCalc::SplitCondition(const QString& condition, TUslSTR& usl) {
    int nesting = 0;
    for (qsizetype i = 0; i < condition.size(); ++i) {
        const QChar c = condition.at(i);
        if (c == QLatin1Char('['))
            ++nesting;
        else if (c == QLatin1Char(']'))
            --nesting;
        else if (nesting == 0 && isComparisonMark(c)) {
            usl.left = condition.left(i);
            qsizetype end = i + 1;
            if (end < condition.size() && isComparisonMark(condition.at(end)))
                ++end;
            usl.op = condition.mid(i, end - i);
            usl.right = condition.mid(end);
            return true;
        }
    }
    usl.left = condition;
    usl.op.clear();
    usl.right.clear();
    return false;
}

bool TTextCalc::resolveGroup(TUslSTR& usl, QString& value) {
    SplitCondition(QString(usl.left), usl);
    // Conditions see the simple variables only.
    TTextCalc inner(m_sep, m_budget);
    inner.SetVars(m_vars);
    inner.SetFormula(usl.left);
    double left = 0, right = 0;
    if (!isNumber(inner.Calculate(), &left))
        return false;
    inner.SetFormula(usl.right);
    if (!isNumber(inner.Calculate(), &right))
        return false;
    bool holds = false;
    if (usl.op == QLatin1String("<"))
        holds = left < right;
    else if (usl.op == QLatin1String("="))
        holds = left == right;
    else if (usl.op == QLatin1String(">"))
        holds = left > right;
    else if (usl.op == QLatin1String(">="))
        holds = left >= right;
    else if (usl.op == QLatin1String("<="))
        holds = left <= right;
    else
        return false;
    inner.SetFormula(holds ? usl.thenPart : usl.elsePart);
    value = inner.Calculate();
    return isNumber(value);
}

bool TTextCalc::SubstituteVars() {
    for (QString& t : m_tokens) {
        if (t.isEmpty() || !isLetter(t.at(0)))
            continue;
        bool found = false;
        for (const TVar& v : m_vars) {
            if (v.name == t) {
                // An empty value would leave an empty operand behind, which
                // no later step can tell from a missing one.
                if (v.value.isEmpty())
                    return false;
                t = v.value;
                found = true;
                break;
            }
        }
        for (qsizetype k = 0; !found && k < qsizetype(m_varsDV.size()); ++k) {
            const TVarDV& v = m_varsDV[size_t(k)];
            if (v.name != t)
                continue;
            const QString value = LookupCondTable(v);
            if (m_budget->exhausted)
                return false;
            if (value == kNoValue)
                continue;
            if (!isNumber(value))
                return false;
            t = value;
            found = true;
        }
        if (!found)
            t = QStringLiteral("0");
    }
    return true;
}

QString TTextCalc::LookupCondTable(const TVarDV& var) {
    double left = 0;
    if (IsFormulaText(var.leftFormula)) {
        TTextCalc inner(m_sep, m_budget);
        inner.SetVars(m_vars);
        inner.SetVarsDV(m_varsDV);
        inner.setConnection(m_conn);
        inner.SetFormula(var.leftFormula);
        if (!isNumber(inner.Calculate(), &left))
            return kNoValue;
    } else if (!isNumber(var.leftFormula, &left)) {
        return kNoValue;
    }
    if (var.tableNumber <= 0)
        return floatToText(left, m_sep);
    if (var.comparison.isEmpty())
        return kNoValue;
    if (!m_conn)
        return kErrorText;

    // The variable's comparison reads "left value <op> znach_right": the
    // query mirrors it, and the order picks the nearest step.
    const char* op = "=";
    const char* order = "";
    if (var.comparison == QLatin1String("<"))
        op = ">";
    else if (var.comparison == QLatin1String("<="))
        op = ">=";
    else if (var.comparison == QLatin1String(">")) {
        op = "<";
        order = " DESC";
    } else if (var.comparison == QLatin1String(">=")) {
        op = "<=";
        order = " DESC";
    }
    db::Query q(QStringLiteral("SELECT rezult FROM t_PIn1DUTabZnach WHERE ((id_tab=%1) AND (znach_right%2:pLeftUsl)) "
                               "ORDER BY znach_right%3")
                    .arg(var.tableNumber)
                    .arg(QLatin1String(op), QLatin1String(order)),
                *m_conn);
    q.exec({{":pLeftUsl", left}});
    if (!q.next())
        return QStringLiteral("0");
    const QVariant rezult = q.value(0);
    if (rezult.isNull())
        return QString();
    bool numeric = false;
    const double v = rezult.toDouble(&numeric);
    return numeric && rezult.typeId() != QMetaType::QString ? floatToText(v, m_sep) : rezult.toString();
}

int TTextCalc::MaxBracketDepth(const QStringList& tokens) {
    int count = 0;
    int deepest = 0;
    for (const QString& t : tokens) {
        if (isToken(t, '('))
            deepest = std::max(deepest, ++count);
        else if (isToken(t, ')'))
            --count;
    }
    return count == 0 ? deepest : -1;
}

void TTextCalc::EvalBrackets() {
    // Each group is evaluated once the groups inside it have been replaced by
    // their values, as evaluating the deepest level first and then each
    // level above does; the value of a group depends on its tokens alone, so
    // one walk gives the same list in linear time.
    QStringList out;
    std::vector<qsizetype> opens;
    for (const QString& t : std::as_const(m_tokens)) {
        if (isToken(t, '(')) {
            opens.push_back(out.size());
            out << t;
        } else if (isToken(t, ')') && !opens.empty()) {
            const qsizetype open = opens.back();
            opens.pop_back();
            const QString value = EvalList(out.mid(open + 1));
            out.resize(open);
            out << value;
        } else {
            out << t;
        }
    }
    m_tokens = out;
}

QString TTextCalc::EvalList(const QStringList& list) const {
    if (list.isEmpty())
        return kMarker;
    if (list.size() == 1)
        return list.at(0);
    if (list.size() == 2)
        return isToken(list.at(0), '-') ? QStringLiteral("-") + list.at(1) : list.at(1);

    // Three passes by rank, each from left to right. Restarting the search at
    // position 1 after each operation finds what continuing after it finds:
    // everything before is an operand by then.
    static const char* const ranks[] = {"^", "*/", "+-"};
    QStringList tokens = list;
    for (const char* ops : ranks) {
        auto inRank = [ops](const QString& t) { return t.size() == 1 && QLatin1String(ops).contains(t.at(0)); };
        QStringList out;
        out << tokens.at(0);
        for (qsizetype i = 1; i < tokens.size(); ++i) {
            const QString& t = tokens.at(i);
            if (!inRank(t)) {
                out << t;
                continue;
            }
            if (i == tokens.size() - 1)
                return kMarker;
            out.last() = ApplyOp(out.last(), tokens.at(i + 1), t.at(0));
            ++i;
        }
        tokens = out;
    }
    return tokens.at(0);
}

QString TTextCalc::ApplyOp(const QString& left, const QString& right, QChar op) const {
    double a = 0, b = 0;
    if (!isNumber(left, &a) || !isNumber(right, &b))
        return kOpErrorText;
    double r = 0;
    switch (op.unicode()) {
    case '+':
        r = a + b;
        break;
    case '-':
        r = a - b;
        break;
    case '*':
        r = a * b;
        break;
    case '/':
        if (b == 0)
            return kOpErrorText;
        r = a / b;
        break;
    case '^':
        r = b == 0 ? 1.0 : std::pow(a, b);
        break;
    default:
        return kOpErrorText;
    }
    // An overflow or a power without a real value is a failed operation,
    // never a text such as "INF" passed on to the next one.
    if (!std::isfinite(r))
        return kOpErrorText;
    return floatToText(r, m_sep);
}

} // namespace lv
