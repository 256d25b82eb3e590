/*
 * Reads an HTML project file with regular expressions and splits it into report definitions,
 * partials, shared styles and default column formats. load() reads the bytes on each call and
 * reuses the parsed result for the same path while they are unchanged; parse() does the splitting.
 * For a report element parse() reads the attributes, and definition() checks them and turns them
 * into page and label settings. An unknown orientation, page format or label size throws a
 * ReportError naming the file and the report.
 */
#include "platform/report/ReportProjectFile.h"

#include "platform/report/ReportError.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>

#include <algorithm>

namespace lv::ui {

namespace {

// Names are lower-cased, so lookups use lower case. A value counts only in double quotes, and a
// repeated name keeps its last value.
QHash<QString, QString> attributes(const QString& text) {
    static const QRegularExpression re(QStringLiteral(R"re(([A-Za-z][\w-]*)\s*=\s*"([^"]*)")re"));
    QHash<QString, QString> out;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out.insert(m.captured(1).toLower(), m.captured(2));
    }
    return out;
}

// "10 15" -> numbers in millimetres; empty when any part is not a number.
QList<double> numbers(const QString& text) {
    QList<double> out;
    // A comma separates numbers and is no decimal mark: "1,5" gives 1 and 5.
    for (const QString& part : text.split(QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts)) {
        bool ok = false;
        const double v = part.toDouble(&ok);
        // A negative number empties the list as well, so callers need to check just its size.
        if (!ok || v < 0)
            return {};
        out << v;
    }
    return out;
}

// "30x20" or "30х20" (Cyrillic х as people type it) in millimetres.
QSizeF sizeMm(const QString& text) {
    static const QRegularExpression re(QStringLiteral(R"(^\s*([\d.]+)\s*[xXхХ×*]\s*([\d.]+)\s*$)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return {};
    const QSizeF s(m.captured(1).toDouble(), m.captured(2).toDouble());
    // A zero side, or digits such as "1.2.3" that convert to 0, give the default QSizeF, which
    // isEmpty() reports as empty.
    return s.width() > 0 && s.height() > 0 ? s : QSizeF();
}

QString where(const QString& fileName, const QString& report) {
    return QStringLiteral("Файл отчетов %1, отчет \"%2\": ").arg(fileName, report);
}

ReportDefinition definition(const QString& name, const QHash<QString, QString>& a, const QString& body,
                            const QString& fileName, const ReportFormats& defaults) {
    ReportDefinition d;
    d.name = name;
    d.body = body;
    // The file's shared formats come first and the report's own replace them column by column.
    d.formats = defaults;
    const ReportFormats own = parseReportFormats(a.value(QStringLiteral("formats")));
    for (auto it = own.begin(); it != own.end(); ++it)
        d.formats.insert(it.key(), it.value());

    const QString orientation = a.value(QStringLiteral("orientation")).trimmed().toLower();
    if (orientation == QLatin1String("landscape"))
        d.page.orientation = QPageLayout::Landscape;
    else if (!orientation.isEmpty() && orientation != QLatin1String("portrait"))
        throw ReportError(where(fileName, name) + QStringLiteral("неизвестная ориентация \"%1\"").arg(orientation));

    if (a.contains(QStringLiteral("margins"))) {
        // CSS order: top right bottom left, or one value for all four.
        const QList<double> m = numbers(a.value(QStringLiteral("margins")));
        // QMarginsF takes left, top, right, bottom, so "10 15 20 25" becomes left 25, top 10,
        // right 15, bottom 20.
        if (m.size() == 1)
            d.page.marginsMm = QMarginsF(m[0], m[0], m[0], m[0]);
        else if (m.size() == 4)
            d.page.marginsMm = QMarginsF(m[3], m[0], m[1], m[2]);
        else
            throw ReportError(where(fileName, name) +
                              QStringLiteral("поля страницы задаются как \"10\" или \"10 10 10 10\""));
    }
    d.page.pageNumbers = a.value(QStringLiteral("page-numbers"));

    const QString page = a.value(QStringLiteral("page"), QStringLiteral("A4")).trimmed();
    const QString label = a.value(QStringLiteral("label")).trimmed();
    if (!label.isEmpty()) {
        d.label.enabled = true;
        d.label.sizeMm = sizeMm(label);
        if (d.label.sizeMm.isEmpty())
            throw ReportError(where(fileName, name) + QStringLiteral("размер этикетки задается как \"30x20\" (мм)"));
        d.label.roll = page.compare(QLatin1String("roll"), Qt::CaseInsensitive) == 0;
        const QList<double> gap = numbers(a.value(QStringLiteral("gap")));
        if (gap.size() == 2)
            d.label.gapMm = QSizeF(gap[0], gap[1]);
        else if (gap.size() == 1)
            d.label.gapMm = QSizeF(gap[0], gap[0]);
        d.label.source = a.value(QStringLiteral("source")).trimmed();
        if (a.contains(QStringLiteral("frame"))) {
            const QList<double> frame = numbers(a.value(QStringLiteral("frame")));
            if (frame.size() != 1 || frame[0] > 5)
                throw ReportError(where(fileName, name) +
                                  QStringLiteral("толщина рамки этикетки задается как \"0.2\" (мм)"));
            d.label.frameMm = frame[0];
        }
        if (a.contains(QStringLiteral("padding"))) {
            const QList<double> pad = numbers(a.value(QStringLiteral("padding")));
            // Both edges together must leave room: a 30x20 label takes a padding below 10, since 2
            // * 10 already reaches its shorter side.
            if (pad.size() != 1 || 2 * pad[0] >= std::min(d.label.sizeMm.width(), d.label.sizeMm.height()))
                throw ReportError(where(fileName, name) +
                                  QStringLiteral("поле внутри этикетки задается как \"1.5\" (мм), меньше ее половины"));
            d.label.paddingMm = pad[0];
        }
        if (d.label.roll) {
            // ExactMatch keeps the measured size; the default policy may swap it for a standard
            // size close to it.
            d.page.size = QPageSize(d.label.sizeMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
            d.page.orientation = QPageLayout::Portrait; // the page is the label, as wide as it is
            // The default margins of 10 mm would leave a 30x20 label no height: 20 - 10 - 10 = 0.
            if (!a.contains(QStringLiteral("margins")))
                d.page.marginsMm = QMarginsF(0, 0, 0, 0);
            // Leaves before the formats below, where "roll" would be an unknown page.
            return d;
        }
    }
    if (page.compare(QLatin1String("A4"), Qt::CaseInsensitive) == 0)
        d.page.size = QPageSize(QPageSize::A4);
    else if (page.compare(QLatin1String("A5"), Qt::CaseInsensitive) == 0)
        d.page.size = QPageSize(QPageSize::A5);
    else if (page.compare(QLatin1String("A3"), Qt::CaseInsensitive) == 0)
        d.page.size = QPageSize(QPageSize::A3);
    else if (const QSizeF s = sizeMm(page); !s.isEmpty())
        d.page.size = QPageSize(s, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    else
        throw ReportError(where(fileName, name) + QStringLiteral("неизвестный формат страницы \"%1\"").arg(page));
    return d;
}

QStringList blockNames(const QString& body) {
    static const QRegularExpression re(QStringLiteral(R"(<!--\s*block:([\w]+)\s*-->)"));
    QStringList out;
    for (auto it = re.globalMatch(body); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

} // namespace

ReportFormats parseReportFormats(const QString& text) {
    ReportFormats out;
    for (const QString& item : text.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        // Cut at the first '=', and just the left part is split at commas, so "st,Cena=#,##0.00"
        // gives both columns the format "#,##0.00". An item with no name before the sign is
        // skipped, while an empty format is stored and so can hide a shared one.
        const int eq = item.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString format = item.mid(eq + 1).trimmed();
        for (const QString& col : item.left(eq).split(QLatin1Char(','), Qt::SkipEmptyParts))
            out.insert(col.trimmed(), format);
    }
    return out;
}

ReportProjectFile ReportProjectFile::load(const QString& path) {
    QFile f(path);
    if (!f.exists())
        throw ReportError(QStringLiteral("Не найден файл отчетов:\r%1").arg(path));
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("Не удалось прочитать файл отчетов:\r%1").arg(path));
    const QByteArray bytes = f.readAll();

    // Every run of a report reads its project file again, so that a template
    // edited beside the program is used at once; parsing it is what costs, so
    // the parsed file is kept while its bytes stay the same.
    struct Parsed {
        QByteArray bytes;
        ReportProjectFile project;
    };
    static QMutex mutex;
    static QHash<QString, Parsed> parsed;
    // Held through the parse, so two threads don't both fill the entry. A parse that throws leaves
    // the table as it was.
    QMutexLocker lock(&mutex);
    auto it = parsed.find(path);
    if (it == parsed.end() || it->bytes != bytes) {
        ReportProjectFile p = parse(QString::fromUtf8(bytes), QFileInfo(path).fileName());
        // parse() was given the bare file name for its messages; path() has to return the path
        // passed in.
        p.m_path = path;
        it = parsed.insert(path, Parsed{bytes, std::move(p)});
    }
    // A copy, made while the lock is held, so a later reload can't change what the caller has.
    return it->project;
}

ReportProjectFile ReportProjectFile::parse(const QString& text, const QString& fileName) {
    ReportProjectFile p;
    p.m_path = fileName;
    QString rest = text;

    // Column formats shared by every report of the file.
    ReportFormats defaults;
    static const QRegularExpression formatsRe(QStringLiteral(R"(<formats>(.*?)</formats>)"),
                                              QRegularExpression::DotMatchesEverythingOption |
                                                  QRegularExpression::CaseInsensitiveOption);
    // Read before the reports, since definition() needs them complete; they count wherever in the
    // file they stand.
    for (auto it = formatsRe.globalMatch(text); it.hasNext();) {
        const ReportFormats f = parseReportFormats(it.next().captured(1));
        for (auto i = f.begin(); i != f.end(); ++i)
            defaults.insert(i.key(), i.value());
    }

    // Captures the tag, its attributes and the body. The body ends at the first matching closing
    // tag, so these elements can't be nested in their own kind.
    static const QRegularExpression blockRe(QStringLiteral(R"(<(report|partial)\b([^>]*)>(.*?)</\1>)"),
                                            QRegularExpression::DotMatchesEverythingOption |
                                                QRegularExpression::CaseInsensitiveOption);
    for (auto it = blockRe.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const QHash<QString, QString> a = attributes(m.captured(2));
        const QString name = a.value(QStringLiteral("name")).trimmed();
        if (name.isEmpty())
            throw ReportError(
                QStringLiteral("Файл отчетов %1: у элемента <%2> нет имени (name)").arg(fileName, m.captured(1)));
        if (m.captured(1).compare(QLatin1String("partial"), Qt::CaseInsensitive) == 0) {
            p.m_partials.insert(name, m.captured(3));
        } else {
            // Checked by hand because emplace() would silently keep the first report. A partial
            // given twice keeps the last text instead.
            if (p.m_reports.count(name))
                throw ReportError(QStringLiteral("Файл отчетов %1: отчет \"%2\" описан дважды").arg(fileName, name));
            ReportDefinition d = definition(name, a, m.captured(3), fileName, defaults);
            d.blocks = blockNames(d.body);
            p.m_reports.emplace(name, std::move(d));
        }
        // Taken out so that styles inside a report or partial don't become shared ones;
        // ReportProject::render() picks up those of a report itself.
        rest.replace(m.captured(0), QString());
    }

    // What is left outside the reports: the shared <style> blocks.
    static const QRegularExpression styleRe(QStringLiteral(R"(<style\b[^>]*>(.*?)</style>)"),
                                            QRegularExpression::DotMatchesEverythingOption |
                                                QRegularExpression::CaseInsensitiveOption);
    for (auto it = styleRe.globalMatch(rest); it.hasNext();)
        p.m_style += it.next().captured(1);
    return p;
}

QString ReportProjectFile::fileName() const {
    return QFileInfo(m_path).fileName();
}

QStringList ReportProjectFile::reportNames() const {
    QStringList out;
    // The map is ordered by name, so this isn't the order of the file.
    for (const auto& [name, d] : m_reports)
        out << name;
    return out;
}

// The pointer belongs to this object and ends with it, so it must not be kept past a reload.
const ReportDefinition* ReportProjectFile::report(const QString& name) const {
    const auto it = m_reports.find(name);
    return it == m_reports.end() ? nullptr : &it->second;
}

} // namespace lv::ui
