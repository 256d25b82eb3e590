// Feeds the formula calculator arbitrary formulas and variables. The input is
// UTF-8 text: its first line is the formula, each further line a variable,
// "name=value" a simple one, "name~left formula~comparison" one bound to a
// step table (number 0: its value is its left side). A first byte "." makes
// the decimal mark a point. Every formula must end with some text, and a
// number must read back from the text it is written as.
#include "core/production/NumberText.h"
#include "core/production/TextCalc.h"

#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace lv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QChar sep = QLatin1Char(',');
    if (text.startsWith(QLatin1Char('.'))) {
        sep = QLatin1Char('.');
        text.remove(0, 1);
    }
    const QStringList lines = text.split(QLatin1Char('\n'));
    TVarArray vars;
    TVarArrayDV varsDV;
    for (qsizetype i = 1; i < lines.size() && i < 16; ++i) {
        const QStringList dv = lines.at(i).split(QLatin1Char('~'));
        if (dv.size() == 3) {
            varsDV.push_back({dv.at(0), dv.at(1), dv.at(2), 0});
            continue;
        }
        const qsizetype eq = lines.at(i).indexOf(QLatin1Char('='));
        if (eq > 0)
            vars.push_back({lines.at(i).left(eq), lines.at(i).mid(eq + 1)});
    }

    TTextCalc calc(sep);
    calc.SetFormula(lines.at(0));
    calc.SetVars(vars);
    calc.SetVarsDV(varsDV);
    const QString result = calc.Calculate();
    if (result.isEmpty())
        std::abort();
    (void)IsFormulaText(lines.at(0));

    bool ok = false;
    const double v = textToFloat(result, sep, &ok);
    if (ok) {
        const QString again = floatToText(v, sep);
        bool ok2 = false;
        const double w = textToFloat(again, sep, &ok2);
        if (!ok2 || std::fabs(w - v) > std::fabs(v) * 1e-14)
            std::abort();
    }
    return 0;
}
