// Reads an ".xls" workbook for the import wizard and writes the answer to its
// standard output: the sheet names, or one sheet's cells, or the text of a
// refusal. It runs apart from the program because the library it reads with
// is not safe against every broken file: whatever such a file does, it does
// here. Its memory and processor time are bounded.
//
//   lv_xlsread names <file> 0 <max file bytes> <max cells> <max columns>
//   lv_xlsread sheet <file> <sheet index> <max file bytes> <max cells> <max columns>
#include "exchange/XlsDirect.h"
#include "exchange/XlsWire.h"

#include <QString>

#include <cstdio>
#include <sys/resource.h>

using namespace lv::exchange;

namespace {

void limit(int resource, rlim_t value) {
    rlimit r{value, value};
    setrlimit(resource, &r);
}

int answer(const QByteArray& bytes) {
    const size_t n = std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    return n == static_cast<size_t>(bytes.size()) && std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    limit(RLIMIT_AS, rlim_t(3) << 30);
    limit(RLIMIT_CPU, 120);
    limit(RLIMIT_CORE, 0);
    if (argc != 7)
        return 2;
    const QString what = QString::fromLocal8Bit(argv[1]);
    const QString path = QString::fromLocal8Bit(argv[2]);
    const int index = QString::fromLatin1(argv[3]).toInt();
    SheetLimits limits;
    limits.maxFileBytes = QString::fromLatin1(argv[4]).toLongLong();
    limits.maxCells = QString::fromLatin1(argv[5]).toLongLong();
    limits.maxColumns = QString::fromLatin1(argv[6]).toInt();
    try {
        if (what == QLatin1String("names"))
            return answer(encodeSheetNames(readXlsSheetNamesHere(path, limits)));
        return answer(encodeSheetTable(readXlsSheetHere(path, index, limits)));
    } catch (const SheetError& e) {
        return answer(encodeSheetError(e.text()));
    }
}
