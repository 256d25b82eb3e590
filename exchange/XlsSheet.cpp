/*
 * Reads ".xls" workbooks by running a separate helper program and decoding what it prints. Both
 * readers build a command line, let runHelper collect the whole standard output, and pass the
 * bytes to the decoders of XlsWire.h under the same limits the helper was given. A helper that is
 * missing, cannot start, stalls or exits badly ends in SheetError.
 */
#include "exchange/XlsSheet.h"

#include "exchange/XlsWire.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace lv::exchange {

namespace {

QString g_program;

// Long enough for the largest workbook the limits let through.
constexpr int kTimeoutMs = 120000;

QByteArray runHelper(const QStringList& args) {
    const QString program = xlsReaderProgram();
    if (!QFileInfo(program).isExecutable())
        throw SheetError(
            QStringLiteral("Не найдена программа чтения книг Excel:\r%1").arg(QDir::toNativeSeparators(program)));
    QProcess p;
    // Standard output carries the binary answer; messages from the error channel mixed into it
    // would spoil the decoding.
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForStarted(10000))
        throw SheetError(QStringLiteral("Не удалось запустить программу чтения книг Excel:\r%1").arg(p.errorString()));
    QByteArray out;
    // Read as it comes: a large sheet would fill the pipe before the end.
    while (p.state() != QProcess::NotRunning) {
        // The wait also returns false when the helper simply ends, so the state tells that apart
        // from a stall. The time starts anew with each piece of output.
        if (!p.waitForReadyRead(kTimeoutMs) && p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished();
            throw SheetError(QStringLiteral("Книга Excel читается слишком долго!"));
        }
        out += p.readAllStandardOutput();
    }
    out += p.readAllStandardOutput();
    // Output counts only after exit code 0, so a refusal's own text reaches the user only if the
    // helper ends normally.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw SheetError(QStringLiteral("Файл не является книгой Excel (.xls) или поврежден!"));
    return out;
}

QStringList limitArgs(const SheetLimits& l) {
    return {QString::number(l.maxFileBytes), QString::number(l.maxCells), QString::number(l.maxColumns)};
}

} // namespace

void setXlsReaderProgram(const QString& path) {
    g_program = path;
}

QString xlsReaderProgram() {
    if (!g_program.isEmpty())
        return g_program;
    // Without an application object applicationDirPath has nothing to work from, so the folder is
    // taken from the process's own link.
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                     : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    return dir + QStringLiteral("/lv_xlsread");
}

// The "0" fills the index place, so the limits keep the same positions in both commands.
QStringList readXlsSheetNames(const QString& path, const SheetLimits& limits) {
    return decodeSheetNames(
        runHelper(QStringList{QStringLiteral("names"), path, QStringLiteral("0")} + limitArgs(limits)), limits);
}

SheetTable readXlsSheet(const QString& path, int index, const SheetLimits& limits) {
    return decodeSheetTable(
        runHelper(QStringList{QStringLiteral("sheet"), path, QString::number(index)} + limitArgs(limits)), limits);
}

} // namespace lv::exchange
