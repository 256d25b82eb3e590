// Feeds the .xls reading arbitrary bytes. A first byte 0 hands the rest to
// the decoder of the helper program's answer, as if the helper had been
// taken over by the file; anything else is the workbook file itself, read
// through the helper program: its sheet names, then every sheet (up to
// four). Each must come back as a table or a refusal with a message.
#include "exchange/XlsSheet.h"
#include "exchange/XlsWire.h"
#include "tests/fuzz/SheetFuzzCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <unistd.h>

using namespace lv::exchange;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    setXlsReaderProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/lv_xlsread"));
    return 0;
}

namespace {

template <typename F> void expectTableOrRefusal(F read) {
    try {
        read();
    } catch (const SheetError& e) {
        if (e.text().isEmpty())
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const SheetLimits limits = fuzzLimits();
    if (data[0] == 0) {
        expectTableOrRefusal([&] { checkTable(decodeSheetTable(bytes, limits), limits); });
        expectTableOrRefusal([&] { (void)decodeSheetNames(bytes, limits); });
        return 0;
    }
    // The workbook stays out of the working folder, which is the run's corpus.
    static const QString path = QDir::tempPath() + QStringLiteral("/lv-sheet-fuzz-%1.xls").arg(::getpid());
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(bytes);
    }
    expectTableOrRefusal([&] {
        const QStringList names = readXlsSheetNames(path, limits);
        for (int i = 0; i < names.size() && i < 4; ++i)
            expectTableOrRefusal([&] { checkTable(readXlsSheet(path, i, limits), limits); });
    });
    return 0;
}
