#pragma once

#include "platform/report/ReportData.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include <memory>
#include <vector>

namespace lv::ui {

// The data of one run of a report, fixed when it is rendered: parameters,
// rows of every connection (shared with the window's ReportData until either
// changes), the detail rows of each master row and the sums of every group.
// Built once; read by any number of template cursors, on any thread.
class ReportModel {
public:
    // Throws ReportError when a master/detail link cannot be followed.
    ReportModel(const ReportData& data, const ReportFormats& formats);

    struct Sums {
        std::vector<double> values; // one per numeric column of the connection
        int count = 0;
        bool present = false; // the connection is below the row (or a root one)
    };
    // Sums of every connection below a row (or of the whole report), by
    // connection index; empty for connections not below it.
    using SubtreeSums = std::vector<Sums>;

    struct Connection {
        QString name;
        QStringList columns;
        QVector<QString> formats;
        QVector<QVariantList> rows;
        int master = -1;
        std::vector<int> children;
        std::vector<int> numericCols;           // columns that hold numbers, in column order
        std::vector<std::vector<int>> byMaster; // detail rows of each master row
        std::vector<SubtreeSums> rowSums;       // for connections with details: per row
        QHash<QString, int> columnIndex;
        std::vector<int> below; // every connection below this one
    };

    const std::vector<Connection>& connections() const { return m_conns; }
    int connectionIndex(const QString& name) const { return m_index.value(name, -1); }
    const SubtreeSums& totals() const { return m_totals; }
    const QHash<QString, QString>& params() const { return m_params; }
    QString format(int conn, const QString& column) const;
    // The text of a value as the report prints it.
    QString cellText(int conn, int row, int col) const;
    QString sumText(int conn, const Sums& s, int numericIndex) const;

private:
    void accumulate(int conn, const std::vector<int>* rows, SubtreeSums& acc);
    void zeroSums(int conn, SubtreeSums& acc) const;

    std::vector<Connection> m_conns;
    QHash<QString, int> m_index;
    SubtreeSums m_totals;
    QHash<QString, QString> m_params;
    ReportFormats m_formats;
};

// A report body parsed once: mustache tags ({{name}}, {{{raw}}}, {{&raw}},
// {{#section}}, {{^inverted}}, {{> partial}}, {{! comment}}, {{=<% %>=}})
// over HTML.
class ReportTemplate {
public:
    struct Node {
        enum Kind { Text, Var, RawVar, Section, Inverted, Partial };
        Kind kind = Text;
        QString text;               // Text; the partial's name
        QStringList path;           // Var, RawVar, Section, Inverted: the dotted name
        std::vector<Node> children; // Section, Inverted
        const std::vector<Node>* partial = nullptr;
    };
    using Nodes = std::vector<Node>;

    // Throws ReportError naming the report on a broken template or partial.
    ReportTemplate(const QString& body, const QHash<QString, QString>& partials, const QString& reportName);

    const Nodes& nodes() const { return m_nodes; }

private:
    Nodes m_nodes;
    std::map<QString, Nodes> m_partials;
};

// Renders a template against a model piece by piece: each read() gives the
// next stretch of output, so a long report is produced only as far as it is
// read. A cursor is a small value: copying it keeps the place, which lets a
// page be rendered again from where it began.
class TemplateCursor {
public:
    TemplateCursor() = default;
    TemplateCursor(std::shared_ptr<const ReportTemplate> tmpl, std::shared_ptr<const ReportModel> model);
    // A cursor over the nodes for one row of a connection (a label).
    TemplateCursor(std::shared_ptr<const ReportTemplate> tmpl, std::shared_ptr<const ReportModel> model, int conn,
                   int row);

    // Appends at least `minChars` characters of output (less only at the
    // end); false when nothing was left.
    bool read(QString& out, int minChars = 2048);
    bool atEnd() const { return m_acts.empty(); }
    // Everything that is left.
    QString readAll();

    struct Value {
        enum Kind { None, Str, Bool, List, SumsObj, Flags };
        Kind kind = None;
        QString str;
        bool flag = false;
        int conn = -1;
        const std::vector<int>* rows = nullptr; // List: nullptr for every row of conn
        int count = 0;                          // List: its rows
        const ReportModel::Sums* sums = nullptr;
        bool truthy() const;
    };

private:
    struct Frame {
        enum Kind { Root, Row, Str, SumsObj, Flags };
        Kind kind = Root;
        int conn = -1;
        int row = -1;
        int n = 0;
        QString str;
        const ReportModel::Sums* sums = nullptr;
    };
    struct Activation {
        const ReportTemplate::Nodes* nodes = nullptr;
        size_t pos = 0;
        size_t frameBase = 0;
        // A section repeated for rows of a connection.
        int conn = -1;
        const std::vector<int>* rows = nullptr;
        int count = 0;
        int index = 0;
    };

    Value lookup(const QStringList& path) const;
    Value inFrame(const Frame& f, const QString& name) const;
    Value field(const Value& v, const QString& name) const;
    void enter(const ReportTemplate::Nodes& nodes);
    void pushRow(Activation& a);
    void step(QString& out);

    std::shared_ptr<const ReportTemplate> m_tmpl;
    std::shared_ptr<const ReportModel> m_model;
    std::vector<Frame> m_frames;
    std::vector<Activation> m_acts;
};

// The body with its text blocks <!--block:Name-->default<!--/block-->
// replaced by the texts given (plain text: escaped, line breaks kept);
// blocks without a text keep their default.
QString replaceReportBlocks(const QString& body, const QHash<QString, QString>& texts);

// HTML escaping that keeps the line breaks of texts such as addresses and
// messages ("\r" as the system writes them) as <br/>.
QString escapeReportHtml(const QString& in);

} // namespace lv::ui
