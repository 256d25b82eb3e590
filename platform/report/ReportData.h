#pragma once

#include "platform/report/ReportProjectFile.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <map>

namespace lv::db {
class Query;
}

namespace lv::ui {

// A column of a hand-made connection: its name and its width in characters
// (a layout hint for the form; values are never cut).
struct ReportColumn {
    QString name;
    int width = 0;
};

// What a report is given before it runs: text parameters, named connections
// of rows (materialised when bound, so the query or scratch rows behind them
// may go at once), master/detail links, pictures and text blocks.
class ReportData {
public:
    // Parameters are text; a parameter never set reads as empty.
    void setParam(const QString& name, const QString& value);
    QString param(const QString& name) const { return m_params.value(name); }
    const QHash<QString, QString>& params() const { return m_params; }

    // Reads every row of an executed query into the connection (replacing
    // what it held). Column names are those of the result ("kod", "kt").
    void bindQuery(const QString& connection, db::Query& q);
    // Rows made by the window: declare the columns, then add rows in the
    // declared order (missing trailing values read as empty).
    void declareColumns(const QString& connection, const QList<ReportColumn>& columns);
    void addRow(const QString& connection, const QVariantList& values);
    // Convenience for one-row header connections: columns and their values.
    void setHeaderRow(const QString& connection, const QList<std::pair<ReportColumn, QString>>& cells);

    // Makes `detail` a detail of `master`: each master row gets the detail
    // rows whose key columns equal its own key columns (same count, in order;
    // a composite key has several). Detail rows need not be in master order.
    // Links nest up to three levels (master, detail, sub-detail).
    void link(const QString& detail, const QString& master, const QStringList& detailKeys,
              const QStringList& masterKeys);
    void link(const QString& detail, const QString& master, const QString& detailKey, const QString& masterKey) {
        link(detail, master, QStringList{detailKey}, QStringList{masterKey});
    }

    // A picture for <img src="pic:Name">: the file is read when the report
    // renders; a missing file leaves the place blank.
    void setPicture(const QString& name, const QString& filePath);
    const QHash<QString, QString>& pictures() const { return m_pictures; }

    // Replaces the text of a block <!--block:Name-->...<!--/block--> (plain
    // text: escaped, line breaks kept).
    void setBlockText(const QString& name, const QString& text);
    const QHash<QString, QString>& blockTexts() const { return m_blocks; }

    bool hasConnection(const QString& name) const { return m_connections.count(name) > 0; }
    int rowCount(const QString& connection) const;
    QStringList connectionNames() const;
    void clear();

    struct Connection {
        QStringList columns;
        QVector<int> widths;
        QVector<QVariantList> rows;
        QString master;
        QStringList keys;       // in this connection
        QStringList masterKeys; // in the master
    };
    const Connection* connection(const QString& name) const;

private:
    QHash<QString, QString> m_params;
    std::map<QString, Connection> m_connections;
    QStringList m_order; // connections in the order they were first bound
    QHash<QString, QString> m_pictures;
    QHash<QString, QString> m_blocks;

    Connection& conn(const QString& name);
};

// The text a value prints as: numbers with the decimal comma (with the
// column's format when it has one; a format starting with "%" prints a
// fraction as percent), stored date-times as "dd.MM.yyyy" (or the format),
// null as empty.
QString reportValueText(const QVariant& v, const QString& format = {});
// True for a value that holds a number (summed, formatted as one).
bool isReportNumber(const QVariant& v);

} // namespace lv::ui
