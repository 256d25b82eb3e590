#include "platform/report/ReportData.h"

#include "core/db/Query.h"
#include "core/util/Format.h"
#include "platform/report/ReportError.h"

#include <QRegularExpression>
#include <QSqlRecord>

#include <numeric>

#include <kainjow/mustache.hpp>

namespace mu = kainjow::mustache;

namespace lv::ui {

namespace {

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// Date-times come back from the database as text in the stored form.
QDateTime storedDateTime(const QVariant& v) {
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    if (v.typeId() != QMetaType::QString)
        return {};
    static const QRegularExpression re(QStringLiteral(R"(^\d{4}-\d\d-\d\d(T\d\d:\d\d(:\d\d(\.\d{1,3})?)?)?$)"));
    const QString s = v.toString();
    if (s.size() < 10 || !re.match(s).hasMatch())
        return {};
    return db::fromDbDateTime(v);
}

// One key value in a form where 5, 5.0 and "5" are equal.
QString keyText(const QVariant& v) {
    if (v.isNull())
        return QStringLiteral("\x01");
    if (isNumber(v))
        return QString::number(v.toDouble(), 'g', 17);
    const QString s = v.toString();
    bool ok = false;
    const double d = s.toDouble(&ok);
    return ok ? QString::number(d, 'g', 17) : s;
}

std::string u8(const QString& s) {
    return s.toStdString();
}

// HTML escaping that keeps the line breaks of texts such as addresses and
// messages ("\r" as the system writes them).
std::string escapeHtml(const std::string& in) {
    std::string out;
    out.reserve(in.size() + 16);
    for (size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        case '\r':
            out += "<br/>";
            if (i + 1 < in.size() && in[i + 1] == '\n')
                ++i;
            break;
        case '\n':
            out += "<br/>";
            break;
        default:
            out += c;
        }
    }
    return out;
}

struct Sums {
    QHash<QString, double> values; // column -> sum
    QStringList order;
    int count = 0;
    void add(const QString& col, double v) {
        auto it = values.find(col);
        if (it == values.end()) {
            values.insert(col, v);
            order << col;
        } else
            *it += v;
    }
    void merge(const Sums& o) {
        for (const QString& c : o.order)
            add(c, o.values.value(c));
        count += o.count;
    }
};
using SumsByConnection = std::map<QString, Sums>;

// Builds the mustache data of a connection's rows, with each row's details
// nested under it.
class TreeBuilder {
public:
    TreeBuilder(const std::map<QString, ReportData::Connection>& conns, const ReportFormats& formats)
        : m_conns(conns), m_formats(formats) {
        for (const auto& [name, c] : conns) {
            if (c.master.isEmpty())
                continue;
            const auto mit = conns.find(c.master);
            if (mit == conns.end())
                throw ReportError(
                    QStringLiteral("Связь отчета: нет набора данных \"%1\" (главный для \"%2\")").arg(c.master, name));
            if (c.keys.isEmpty() || c.keys.size() != c.masterKeys.size())
                throw ReportError(
                    QStringLiteral("Связь отчета \"%1\": ключи не заданы или не совпадают по числу").arg(name));
            m_children[c.master] << name;
            // Rows of the detail by their key, in their own order.
            QVector<int> keyCols;
            for (const QString& k : c.keys) {
                const int i = c.columns.indexOf(k);
                if (i < 0)
                    throw ReportError(QStringLiteral("Связь отчета: в наборе \"%1\" нет колонки \"%2\"").arg(name, k));
                keyCols << i;
            }
            for (const QString& k : c.masterKeys)
                if (!mit->second.columns.contains(k))
                    throw ReportError(
                        QStringLiteral("Связь отчета: в наборе \"%1\" нет колонки \"%2\"").arg(c.master, k));
            auto& index = m_index[name];
            for (int r = 0; r < c.rows.size(); ++r)
                index[key(c.rows[r], keyCols)].push_back(r);
        }
        // Columns that hold numbers: a group without rows shows 0 for them.
        for (const auto& [name, c] : conns) {
            QStringList& numeric = m_numeric[name];
            for (int i = 0; i < c.columns.size(); ++i)
                for (const QVariantList& row : c.rows)
                    if (i < row.size() && isNumber(row[i])) {
                        numeric << c.columns[i];
                        break;
                    }
        }
        for (const auto& [name, c] : conns) {
            int depth = 1;
            for (QString m = c.master; !m.isEmpty(); m = m_conns.at(m).master) {
                if (++depth > 3)
                    throw ReportError(
                        QStringLiteral("Связь отчета \"%1\": допускается не более трех уровней").arg(name));
            }
        }
    }

    static QString key(const QVariantList& row, const QVector<int>& cols) {
        QString k;
        for (int c : cols) {
            k += keyText(c < row.size() ? row[c] : QVariant());
            k += QChar(0x1f);
        }
        return k;
    }

    QString format(const QString& conn, const QString& col) const {
        const auto it = m_formats.find(conn + QLatin1Char('.') + col);
        return it != m_formats.end() ? *it : m_formats.value(col);
    }

    mu::data valueData(const QVariant& v, const QString& fmt) const {
        const QString s = reportValueText(v, fmt);
        return s.isEmpty() ? mu::data(false) : mu::data(u8(s));
    }

    void setSums(mu::data& target, const SumsByConnection& sums) const {
        for (const auto& [conn, s] : sums) {
            mu::data obj;
            for (const QString& col : s.order)
                obj.set(u8(col), u8(reportValueText(s.values.value(col), format(conn, col))));
            target.set(u8(conn + QStringLiteral("_sum")), obj);
            target.set(u8(conn + QStringLiteral("_count")), u8(QString::number(s.count)));
            target.set(u8(conn + QStringLiteral("_any")), s.count > 0);
        }
    }

    // The rows `rows` of connection `name`; their sums (and those of every
    // connection below) are added to `acc`.
    mu::data rows(const QString& name, const QVector<int>& rowIdx, SumsByConnection& acc) const {
        const ReportData::Connection& c = m_conns.at(name);
        const QStringList children = m_children.value(name);
        QVector<QString> fmts;
        for (const QString& col : c.columns)
            fmts << format(name, col);
        mu::data list = mu::data::type::list;
        Sums& mine = acc[name];
        for (const QString& col : m_numeric.value(name))
            mine.add(col, 0.0);
        int n = 0;
        for (int r : rowIdx) {
            const QVariantList& row = c.rows[r];
            mu::data obj;
            for (int i = 0; i < c.columns.size(); ++i) {
                const QVariant v = i < row.size() ? row[i] : QVariant();
                obj.set(u8(c.columns[i]), valueData(v, fmts[i]));
                if (isNumber(v))
                    mine.add(c.columns[i], v.toDouble());
            }
            obj.set("_n", u8(QString::number(++n)));
            ++mine.count;
            for (const QString& child : children) {
                const ReportData::Connection& cc = m_conns.at(child);
                QVector<int> masterCols;
                for (const QString& k : cc.masterKeys)
                    masterCols << c.columns.indexOf(k);
                const auto& index = m_index.at(child);
                const auto it = index.find(key(row, masterCols));
                SumsByConnection below;
                obj.set(u8(child), rows(child, it == index.end() ? QVector<int>() : it->second, below));
                setSums(obj, below);
                for (const auto& [conn, s] : below)
                    acc[conn].merge(s);
            }
            list.push_back(obj);
        }
        return list;
    }

    QStringList roots() const {
        QStringList out;
        for (const auto& [name, c] : m_conns)
            if (c.master.isEmpty())
                out << name;
        return out;
    }

private:
    const std::map<QString, ReportData::Connection>& m_conns;
    const ReportFormats& m_formats;
    QHash<QString, QStringList> m_children;
    QHash<QString, QStringList> m_numeric;
    std::map<QString, std::map<QString, QVector<int>>> m_index;
};

QString replaceBlocks(const QString& body, const QHash<QString, QString>& texts) {
    static const QRegularExpression re(QStringLiteral(R"(<!--\s*block:([\w]+)\s*-->(.*?)<!--\s*/block\s*-->)"),
                                       QRegularExpression::DotMatchesEverythingOption);
    QString out;
    qsizetype pos = 0;
    for (auto it = re.globalMatch(body); it.hasNext();) {
        const auto m = it.next();
        out += body.mid(pos, m.capturedStart() - pos);
        const auto t = texts.find(m.captured(1));
        out += t == texts.end() ? m.captured(2) : QString::fromStdString(escapeHtml(t->toStdString()));
        pos = m.capturedEnd();
    }
    out += body.mid(pos);
    return out;
}

mu::data rootData(const ReportData& data, const std::map<QString, ReportData::Connection>& conns,
                  const ReportProjectFile& project, const ReportDefinition& def) {
    mu::data root;
    mu::data flags;
    for (auto it = data.params().begin(); it != data.params().end(); ++it) {
        root.set(u8(it.key()), it.value().isEmpty() ? mu::data(false) : mu::data(u8(it.value())));
        flags.set(u8(it.key()), !it.value().isEmpty() && it.value() != QLatin1String("0"));
    }
    root.set("if", flags);
    for (auto it = project.partials().begin(); it != project.partials().end(); ++it) {
        const std::string text = u8(it.value());
        root.set(u8(it.key()), mu::partial([text] { return text; }));
    }
    TreeBuilder tree(conns, def.formats);
    SumsByConnection totals;
    for (const QString& name : tree.roots()) {
        QVector<int> all(conns.at(name).rows.size());
        std::iota(all.begin(), all.end(), 0);
        root.set(u8(name), tree.rows(name, all, totals));
    }
    tree.setSums(root, totals);
    return root;
}

QString render(const QString& body, const mu::data& root, const QString& reportName) {
    mu::mustache tmpl(u8(body));
    if (!tmpl.is_valid())
        throw ReportError(QStringLiteral("Ошибка в шаблоне отчета \"%1\": %2")
                              .arg(reportName, QString::fromStdString(tmpl.error_message())));
    tmpl.set_custom_escape(escapeHtml);
    const std::string out = tmpl.render(root);
    if (!tmpl.is_valid())
        throw ReportError(QStringLiteral("Ошибка в шаблоне отчета \"%1\": %2")
                              .arg(reportName, QString::fromStdString(tmpl.error_message())));
    return QString::fromStdString(out);
}

} // namespace

QString reportValueText(const QVariant& v, const QString& format) {
    if (v.isNull() || !v.isValid())
        return {};
    if (isNumber(v)) {
        if (format.isEmpty() || format.contains(QLatin1Char('d')))
            return formatNumber(v.toDouble());
        // "%0.00": a fraction printed as percent (0.25 -> "25,00").
        if (format.startsWith(QLatin1Char('%')))
            return formatFloat(format.mid(1), v.toDouble() * 100.0);
        return formatFloat(format, v.toDouble());
    }
    const QDateTime dt = storedDateTime(v);
    if (dt.isValid()) {
        if (format.isEmpty())
            return formatDate(dt);
        if (format == QLatin1String("datetime"))
            return formatDateTime(dt);
        return dt.toString(format);
    }
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return v.toString();
}

void ReportData::setParam(const QString& name, const QString& value) {
    m_params.insert(name, value);
}

ReportData::Connection& ReportData::conn(const QString& name) {
    auto it = m_connections.find(name);
    if (it == m_connections.end()) {
        it = m_connections.emplace(name, Connection{}).first;
        m_order << name;
    }
    return it->second;
}

void ReportData::bindQuery(const QString& connection, db::Query& q) {
    Connection& c = conn(connection);
    c.columns.clear();
    c.widths.clear();
    c.rows.clear();
    const QSqlRecord rec = q.raw().record();
    for (int i = 0; i < rec.count(); ++i) {
        c.columns << rec.fieldName(i);
        c.widths << 0;
    }
    const int n = rec.count();
    while (q.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << q.value(i);
        c.rows.push_back(std::move(row));
    }
}

void ReportData::declareColumns(const QString& connection, const QList<ReportColumn>& columns) {
    Connection& c = conn(connection);
    c.columns.clear();
    c.widths.clear();
    c.rows.clear();
    for (const ReportColumn& col : columns) {
        c.columns << col.name;
        c.widths << col.width;
    }
}

void ReportData::addRow(const QString& connection, const QVariantList& values) {
    Connection& c = conn(connection);
    QVariantList row = values;
    while (row.size() < c.columns.size())
        row << QString();
    c.rows.push_back(std::move(row));
}

void ReportData::setHeaderRow(const QString& connection, const QList<std::pair<ReportColumn, QString>>& cells) {
    QList<ReportColumn> cols;
    QVariantList values;
    for (const auto& [col, value] : cells) {
        cols << col;
        values << value;
    }
    declareColumns(connection, cols);
    addRow(connection, values);
}

void ReportData::link(const QString& detail, const QString& master, const QStringList& detailKeys,
                      const QStringList& masterKeys) {
    Connection& c = conn(detail);
    c.master = master;
    c.keys = detailKeys;
    c.masterKeys = masterKeys;
}

void ReportData::setPicture(const QString& name, const QString& filePath) {
    m_pictures.insert(name, filePath);
}

void ReportData::setBlockText(const QString& name, const QString& text) {
    m_blocks.insert(name, text);
}

int ReportData::rowCount(const QString& connection) const {
    const auto it = m_connections.find(connection);
    return it == m_connections.end() ? 0 : int(it->second.rows.size());
}

QStringList ReportData::connectionNames() const {
    return m_order;
}

const ReportData::Connection* ReportData::connection(const QString& name) const {
    const auto it = m_connections.find(name);
    return it == m_connections.end() ? nullptr : &it->second;
}

void ReportData::clear() {
    m_params.clear();
    m_connections.clear();
    m_order.clear();
    m_pictures.clear();
    m_blocks.clear();
}

QString ReportData::renderBody(const ReportProjectFile& project, const ReportDefinition& def) const {
    const mu::data root = rootData(*this, m_connections, project, def);
    return render(replaceBlocks(def.body, m_blocks), root, def.name);
}

QStringList ReportData::renderLabels(const ReportProjectFile& project, const ReportDefinition& def) const {
    QString source = def.label.source;
    if (source.isEmpty()) {
        for (const QString& name : m_order)
            if (m_connections.at(name).master.isEmpty()) {
                source = name;
                break;
            }
    }
    if (source.isEmpty() || !m_connections.count(source))
        return {};
    static const QString marker = QStringLiteral("<!--lv:label-end-->");
    const QString body = QStringLiteral("{{#%1}}").arg(source) + replaceBlocks(def.body, m_blocks) + marker +
                         QStringLiteral("{{/%1}}").arg(source);
    const mu::data root = rootData(*this, m_connections, project, def);
    QStringList labels = render(body, root, def.name).split(marker);
    labels.removeLast(); // what follows the last label
    return labels;
}

} // namespace lv::ui
