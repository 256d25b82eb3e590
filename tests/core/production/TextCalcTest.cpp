/*
 * Pins down the exact texts the formula calculator returns and the rules for reading and writing
 * numbers that go with it. Most formula tests go through calc, which sets up a new calculator with
 * separator, variables, step-table variables and connection, and compares the text of the result.
 * A failed calculation is also a text, either "error" or "Ошибка!", and the tables keep the two
 * apart. The step-table tests add database rows and pass the fixture's connection, without which a
 * table cannot be read.
 */
#include "core/production/TextCalc.h"
#include "core/production/NumberText.h"

#include "core/db/Query.h"
#include "tests/fixtures/DbTest.h"
#include "tests/fixtures/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lv;

namespace {

// Builds a new calculator for each formula, so no case can depend on the one before. With the
// default null connection, formulas must do without step tables.
QString calc(const QString& formula, const TVarArray& vars = {}, QChar sep = QLatin1Char(','),
             const TVarArrayDV& dv = {}, db::Connection* c = nullptr) {
    TTextCalc t(sep);
    t.SetFormula(formula);
    t.SetVars(vars);
    t.SetVarsDV(dv);
    t.setConnection(c);
    return t.Calculate();
}

// Names are in small letters because formulas are lower-cased before names are looked up.
const TVarArray kAB = {{QStringLiteral("a"), QStringLiteral("2")}, {QStringLiteral("b"), QStringLiteral("3")}};

struct CalcCase {
    const char* formula;
    const char* result;
};

// The formula is added to the failure message because all cases of a table share this one line.
void expectAll(std::initializer_list<CalcCase> cases, const TVarArray& vars, QChar sep) {
    for (const CalcCase& c : cases)
        EXPECT_EQ(calc(QString::fromUtf8(c.formula), vars, sep), QString::fromUtf8(c.result))
            << "formula: " << c.formula;
}

} // namespace

// The worked examples the stored formulas were written against, with a = 2
// and b = 3 and the decimal comma.
TEST(TextCalc, WorkedExamples) {
    // Equal operators run from left to right, powers too: 2^3^2 is (2^3)^2 = 64, not 2^9 = 512. An
    // unknown name counts as 0, so a+x is 2. A condition takes its second part when true and its
    // third when false: with a = 2, [a>=3|10|20]+1 is 20+1 = 21. Division by zero and overflow
    // give "error", unbalanced round brackets and empty formulas "Ошибка!". Odd results such as
    // "-" for -5*2 are expected exactly as listed, so a stricter or more lenient parser fails
    // here.
    expectAll({{"2+3*4", "14"},
               {"2-3-4", "-5"},
               {"8/2/2", "2"},
               {"2^3^2", "64"},
               {"((2+3)*4)+(5)", "25"},
               {"2*(3+4)", "14"},
               {"((1))", "1"},
               {"(-5)*2", "-10"},
               {"-5", "-5"},
               {"-5*2", "-"},
               {"2*-3", "error"},
               {"10/0", "error"},
               {"1.5+1", "2,5"},
               {"a*b+1", "7"},
               {"a+x", "2"},
               {"A+1", "3"},
               {"1+2+", "3"},
               {"(1+2+)", "Ошибка!"},
               {"(2+3", "Ошибка!"},
               {"2+3)", "Ошибка!"},
               {"", "Ошибка!"},
               {"()", "Ошибка!"},
               {"2(3)", "3"},
               {"2^0,5", "1,4142135623731"},
               {"[a>1|10|20]", "10"},
               {"[a>=3|10|20]+1", "21"},
               {"[a<>1|1|2]", "Ошибка!"},
               {"[a=>1|1|2]", "Ошибка!"},
               {"[a==2|1|2]", "Ошибка!"},
               {"[a|1|2]", "Ошибка!"},
               {"[a>1|[b=3|5|6]|7]", "5"},
               {"[a<1|7|[b=3|5|6]]", "5"},
               {"[[b=3|5|6]>a|8|9]", "8"},
               {"[a>5|1]", "1"},
               {"[a<5|1]", "Ошибка!"},
               {"[a>1|-5|5]*2", "-"},
               {"2*[a>1|-5|5]", "error"},
               {"[a=2|1|2", "[a=2|1|2"},
               {"a", "2"},
               {"0^0", "1"},
               {"0^(0-1)", "error"},
               {"(0-8)^0,5", "error"},
               {"10^200*10^200", "error"},
               {"1/3", "0,333333333333333"},
               {"2/3", "0,666666666666667"},
               {"0,1+0,2", "0,3"},
               {"10^15", "1E15"},
               {"1/100000", "1E-5"},
               {"1/10000", "0,0001"},
               {"2 + 3", "5"},
               {"a + b", "error"},
               {"*5", "5"},
               {"+", "+"}},
              kAB, QLatin1Char(','));
}

// A point separator turns every comma of a formula into a point and writes
// its results with points.
TEST(TextCalc, PointSeparator) {
    // In the last case a = 2 is compared with 1.5, so the first branch is taken and comes back as
    // 0.5. The root of 2 has one decimal fewer than might be expected because its fifteenth digit
    // rounds to 0 and is dropped.
    expectAll({{"1,5+1", "2.5"}, {"1.5*2.5", "3.75"}, {"2^0.5", "1.4142135623731"}, {"[a>1,5|0,5|1]", "0.5"}}, kAB,
              QLatin1Char('.'));
}

// Values are substituted as their texts: not checked, first name wins, and a
// name with capitals is never reached (the formula is lower-cased).
TEST(TextCalc, VariableTexts) {
    // The list holds one awkward value of each sort: a repeated name, a name with a capital, a
    // word, a number with the other decimal mark and an empty text.
    const TVarArray vars = {
        {QStringLiteral("x1"), QStringLiteral("2,50")}, {QStringLiteral("x1"), QStringLiteral("7")},
        {QStringLiteral("Big"), QStringLiteral("9")},   {QStringLiteral("t"), QStringLiteral("abc")},
        {QStringLiteral("p"), QStringLiteral("1.5")},   {QStringLiteral("e"), QString()}};
    // A name on its own returns its text untouched, so x1 keeps the final zero of "2,50" and "1.5"
    // keeps its point. Only arithmetic needs a number: x1*2 is 5, but p+1 fails, because a point
    // is turned into a comma in the formula and not in a value put into it. "Big" is not found and
    // counts as 0, giving 1, while the empty value of e makes the whole formula fail.
    expectAll({{"x1", "2,50"},
               {"x1*2", "5"},
               {"big+1", "1"},
               {"t", "abc"},
               {"t+1", "error"},
               {"p", "1.5"},
               {"p+1", "error"},
               {"e", "Ошибка!"},
               {"e+1", "Ошибка!"}},
              vars, QLatin1Char(','));
    // Conditions see the simple variables, too.
    EXPECT_EQ(calc(QStringLiteral("[x1>2|x1*2|0]"), vars), QStringLiteral("5"));
}

// The test goes by characters, not by whether the text reads as a number: "-12" and "1e5" count as
// formulas because of the minus and the small letter, while capitals alone do not.
TEST(TextCalc, FormulaTextOrNumber) {
    struct Case {
        const char* text;
        bool formula;
    } cases[] = {{"12,5", false}, {"5", false},  {"2,5", false}, {" 7 ", false}, {"А", false}, {"ABC", false},
                 {"-12", true},   {"(5)", true}, {"a", true},    {"1e5", true},  {"x", true},  {"2^2", true}};
    for (const Case& c : cases)
        EXPECT_EQ(IsFormulaText(QString::fromUtf8(c.text)), c.formula) << c.text;
}

TEST(NumberText, Reading) {
    // Only the given separator is accepted as decimal mark. Spaces around the number are allowed,
    // but not a tab before it or spaces inside. An exponent sign without digits is ignored, so
    // "1e" is 1. A number too large fails, whereas one too small succeeds as 0.
    struct Case {
        const char* text;
        char sep;
        bool ok;
        double value;
    } cases[] = {
        {"2,5", ',', true, 2.5},  {"2.5", ',', false, 0},   {"2.5", '.', true, 2.5},  {" -7 ", ',', true, -7},
        {"+3", ',', true, 3},     {"5,", ',', true, 5},     {",5", ',', true, 0.5},   {",", ',', false, 0},
        {"-", ',', false, 0},     {"", ',', false, 0},      {"1e5", ',', true, 1e5},  {"1E-2", ',', true, 0.01},
        {"1e", ',', true, 1},     {"e5", ',', false, 0},    {"1 000", ',', false, 0}, {"1,2,3", ',', false, 0},
        {"1e999", ',', false, 0}, {"1e-999", ',', true, 0}, {"inf", ',', false, 0},   {"0x10", ',', false, 0},
        {"--1", ',', false, 0},   {"\t1", ',', false, 0}};
    for (const Case& c : cases) {
        // Starts as the opposite of the expected flag, so a call that left it unset would fail the
        // case.
        bool ok = !c.ok;
        const double v = textToFloat(QString::fromUtf8(c.text), QLatin1Char(c.sep), &ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        // Checked for failed readings too: they must return 0, not the part read so far.
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
}

TEST(NumberText, Writing) {
    // Values are rounded to 15 significant digits before the form is chosen: 999999999999999.4
    // stays plain, while 999999999999999.9 rounds up to 1E15 and takes an exponent. At the small
    // end 0.0001 is still written plainly and 0.00001 is not. Rounding also hides binary noise, so
    // 0.1 + 0.2 gives "0,3", and negative zero loses its sign.
    struct Case {
        double value;
        const char* text;
    } cases[] = {{0, "0"},
                 {-0.0, "0"},
                 {100, "100"},
                 {-2.5, "-2,5"},
                 {0.0001, "0,0001"},
                 {0.00012345, "0,00012345"},
                 {0.00001, "1E-5"},
                 {-1.5e-7, "-1,5E-7"},
                 {123456789012345, "123456789012345"},
                 {999999999999999.4, "999999999999999"},
                 {999999999999999.9, "1E15"},
                 {1e15, "1E15"},
                 {123456789012345678.0, "1,23456789012346E17"},
                 {1e20, "1E20"},
                 {1.7976931348623157e308, "1,79769313486232E308"},
                 {2.675, "2,675"},
                 {0.1 + 0.2, "0,3"},
                 {1.0 / 3, "0,333333333333333"},
                 {std::numeric_limits<double>::infinity(), "INF"}};
    for (const Case& c : cases)
        EXPECT_EQ(floatToText(c.value), QString::fromUtf8(c.text)) << c.text;
    EXPECT_EQ(floatToText(1234.5, QLatin1Char('.')), QStringLiteral("1234.5"));
}

// Only the decimal mark is changed and the text is not checked, so formulas pass through as well.
// A mark that already fits stays, which makes a second call harmless.
TEST(NumberText, ControlDataTurnsTheOtherMark) {
    EXPECT_EQ(controlData(QStringLiteral("1.5")), QStringLiteral("1,5"));
    EXPECT_EQ(controlData(QStringLiteral("a*0.5")), QStringLiteral("a*0,5"));
    EXPECT_EQ(controlData(QStringLiteral("2")), QStringLiteral("2"));
    EXPECT_EQ(controlData(QStringLiteral("1,5"), QLatin1Char('.')), QStringLiteral("1.5"));
    EXPECT_EQ(controlData(QStringLiteral("1.5"), QLatin1Char('.')), QStringLiteral("1.5"));
}

// Step tables: the nearest step in the direction of the comparison, read
// through the calculator's connection.
class TextCalcSteps : public lv::test::DbTest {
protected:
    // The middle step gets an extra 0.5, so a result read from the database must also come out
    // with the decimal comma of the formula.
    void SetUp() override {
        // Table 7: 10 -> 100, 20 -> 200, 30 -> 300.
        for (int k = 1; k <= 3; ++k)
            db::exec(QStringLiteral("INSERT INTO t_PIn1DUTabZnach (id_tab, znach_right, rezult) VALUES (7, :z, :r)"),
                     {{":z", 10.0 * k}, {":r", 100.0 * k + (k == 2 ? 0.5 : 0)}});
    }
    // Calculates the formula "s", where s is defined by a left side, a comparison and a table
    // number. The variables in vars are there for the left side to use.
    QString step(const char* left, const char* cmp, int table = 7, const TVarArray& vars = {}) {
        return calc(QStringLiteral("s"), vars, QLatin1Char(','),
                    {{QStringLiteral("s"), QString::fromUtf8(left), QString::fromUtf8(cmp), table}},
                    &folder.connection());
    }
};

TEST_F(TextCalcSteps, NearestStep) {
    // The comparison is read as left side against step: 15 < step holds for 20 and 30, and the
    // nearest of them, 20, gives the result.
    EXPECT_EQ(step("15", "<"), QStringLiteral("200,5"));  // first step above 15
    EXPECT_EQ(step("20", "<"), QStringLiteral("300"));    // strictly above
    EXPECT_EQ(step("20", "<="), QStringLiteral("200,5")); // at or above
    EXPECT_EQ(step("25", ">"), QStringLiteral("200,5"));  // nearest below
    EXPECT_EQ(step("20", ">"), QStringLiteral("100"));
    EXPECT_EQ(step("20", ">="), QStringLiteral("200,5"));
    EXPECT_EQ(step("20", "="), QStringLiteral("200,5"));
    EXPECT_EQ(step("21", "=="), QStringLiteral("0")); // anything else compares equal; no row: 0
    EXPECT_EQ(step("35", "<"), QStringLiteral("0"));
    // a*5 is 10 with a = 2, and the first step strictly above 10 is 20.
    EXPECT_EQ(step("a*5", "<", 7, kAB), QStringLiteral("200,5")); // the left side is a formula
    EXPECT_EQ(step("12,5", "", 0), QStringLiteral("12,5"));       // no table: the left value itself
    EXPECT_EQ(step("12,5", "", 7), QStringLiteral("0"));          // no comparison: the variable reads 0
    EXPECT_EQ(step("1.5", "<"), QStringLiteral("0"));             // the left side is no number

    // The first variable of a name that gives a value wins.
    const TVarArrayDV two = {{QStringLiteral("s"), QStringLiteral("1.5"), QStringLiteral("<"), 7},
                             {QStringLiteral("s"), QStringLiteral("25"), QStringLiteral("<"), 7}};
    // The first s yields nothing, because "1.5" is no number under the decimal comma, so the
    // second one is tried: the step above 25 is 30, which gives 300 + 1 = 301.
    EXPECT_EQ(calc(QStringLiteral("s+1"), {}, QLatin1Char(','), two, &folder.connection()), QStringLiteral("301"));
    // Without a connection a step table cannot be read, and the formula fails.
    EXPECT_EQ(calc(QStringLiteral("s+1"), {}, QLatin1Char(','), two), QStringLiteral("Ошибка!"));
    // Conditions do not see step-table variables.
    EXPECT_EQ(calc(QStringLiteral("[s>0|1|2]"), {}, QLatin1Char(','), two, &folder.connection()), QStringLiteral("2"));
}

// A formula that refers to itself, directly or around a circle, fails at
// once instead of recursing for ever.
TEST(TextCalc, SelfReferenceFails) {
    // Table 0 makes the left side itself the value, so these variables refer to each other without
    // any database.
    const TVarArrayDV self = {{QStringLiteral("s"), QStringLiteral("s+1"), QString(), 0}};
    EXPECT_EQ(calc(QStringLiteral("s"), {}, QLatin1Char(','), self), QStringLiteral("Ошибка!"));
    // Each variable names the other twice, so the work could double with every level if the circle
    // were not stopped early.
    const TVarArrayDV circle = {{QStringLiteral("x"), QStringLiteral("y+y"), QString(), 0},
                                {QStringLiteral("y"), QStringLiteral("x*x"), QString(), 0}};
    EXPECT_EQ(calc(QStringLiteral("x+1"), {}, QLatin1Char(','), circle), QStringLiteral("Ошибка!"));
    // Two levels of step-table formulas are fine.
    const TVarArrayDV chain = {{QStringLiteral("x"), QStringLiteral("y+1"), QString(), 0},
                               {QStringLiteral("y"), QStringLiteral("4"), QString(), 0}};
    // Worked from the inside: y is 4, x is 4+1 = 5 and the formula 5*2 = 10.
    EXPECT_EQ(calc(QStringLiteral("x*2"), {}, QLatin1Char(','), chain), QStringLiteral("10"));

    // Deep nesting ends with a failure, and the calculator works again after it.
    QString deep;
    // The two loops build a well-formed condition that would give 1, so depth alone is the reason
    // for the failure.
    for (int k = 0; k < 200; ++k)
        deep += QStringLiteral("[1=1|");
    deep += QLatin1Char('1');
    for (int k = 0; k < 200; ++k)
        deep += QStringLiteral("|0]");
    TTextCalc t;
    t.SetFormula(deep);
    EXPECT_EQ(t.Calculate(), QStringLiteral("Ошибка!"));
    // Uses the same calculator on purpose: a nesting count left over from the failed formula would
    // make this shallow one fail too.
    t.SetFormula(QStringLiteral("[1=1|[1=1|[1=1|4|0]|0]|0]"));
    EXPECT_EQ(t.Calculate(), QStringLiteral("4"));
}

// Long and odd texts finish with some text.
TEST(TextCalc, LongTexts) {
    QString sum = QStringLiteral("1");
    for (int k = 0; k < 2000; ++k)
        sum += QStringLiteral("+1");
    EXPECT_EQ(calc(sum), QStringLiteral("2001"));
    // Round brackets may go far deeper than conditions: 3000 levels still give 7, while 200 nested
    // conditions fail.
    QString brackets = QString(3000, QLatin1Char('(')) + QLatin1Char('7') + QString(3000, QLatin1Char(')'));
    EXPECT_EQ(calc(brackets), QStringLiteral("7"));
    QString groups;
    // These conditions stand side by side, not inside one another, so the depth limit must not
    // count them. Each gives 1 because a is 2, and the final 0 completes the last plus sign: 500
    // in all.
    for (int k = 0; k < 500; ++k)
        groups += QStringLiteral("[a=2|1|0]+");
    groups += QLatin1Char('0');
    EXPECT_EQ(calc(groups, kAB), QStringLiteral("500"));
    // No particular text is expected for such input; the calculation only has to end and return
    // something.
    EXPECT_FALSE(calc(QStringLiteral("]]][[|||<<>>(()))((^^^")).isEmpty());
}
