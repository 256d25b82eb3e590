// Feeds the delimited-text reader arbitrary bytes. The first byte chooses the
// separator (a tab, a blank or ";"), the rest is the file.
#include "exchange/TextSheet.h"
#include "tests/fuzz/SheetFuzzCheck.h"

#include <cstdint>

using namespace lv::exchange;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const QChar seps[] = {QLatin1Char('\t'), QLatin1Char(' '), QLatin1Char(';')};
    const QChar sep = seps[data[0] % 3];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const SheetLimits limits = fuzzLimits();
    try {
        checkTable(readDelimitedText(bytes, sep, limits), limits);
    } catch (const SheetError& e) {
        if (e.text().isEmpty())
            std::abort();
    }
    return 0;
}
