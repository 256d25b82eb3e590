// Feeds the .xlsx reader arbitrary bytes as a workbook: its sheet names, then
// every sheet (up to four), each read or refused with a message.
#include "exchange/XlsxSheet.h"
#include "tests/fuzz/SheetFuzzCheck.h"

#include <cstdint>

using namespace lv::exchange;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const SheetLimits limits = fuzzLimits();
    try {
        const QStringList names = readXlsxSheetNames(bytes, limits);
        for (int i = 0; i < names.size() && i < 4; ++i) {
            try {
                checkTable(readXlsxSheet(bytes, i, limits), limits);
            } catch (const SheetError& e) {
                if (e.text().isEmpty())
                    std::abort();
            }
        }
    } catch (const SheetError& e) {
        if (e.text().isEmpty())
            std::abort();
    }
    return 0;
}
