#pragma once

#include "core/db/Query.h"
#include "core/db/Read.h"

#include <memory>

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>
#include <vector>

namespace lv::ui {

// The index of a field among the names of a list's fields, whatever the
// case; -1 when none.
int indexOfField(const QStringList& fields, const QString& field);

// How a text is looked for in a field: the whole value, its start, or
// anywhere in it; always ignoring case, in every alphabet.
enum class TextMatch { Exact, Prefix, Contains };

// One part of a list: the rows of one table, shown after those of the parts
// before it.
struct ListPart {
    QString table;
    // Every field of the list with what this part gives it: a column ("kod")
    // or a constant ("0", "NULL").
    std::vector<std::pair<QString, QString>> fields;
    QString where; // a condition on the table's rows; empty: every row
    db::ParamList params;
};

// A list ordered by a text field ignoring case (as every list sorts names),
// then by its integer key, read from the database a page at a time from any
// of its rows on, forwards or backwards, and searched and filtered in the
// database. Every read is a range of an index in the list's order (the
// table's index on the ordered field in the same collation), so a book of a
// million elements shows its first rows, or the rows around a name typed into
// its search, as soon as one of a hundred; and no statement stays open between
// two reads.
//
// A row holds the values of fields() in order, then the index of its part.
// Rows whose ordered field is NULL come first in their part, by key.
class KeysetList {
public:
    using Row = std::vector<QVariant>;

    KeysetList(std::vector<ListPart> parts, QString orderField, QString keyField, db::Connection& c = db::current());

    const QStringList& fields() const { return m_fields; }
    int fieldIndex(const QString& field) const { return indexOfField(m_fields, field); }

    // Only the rows whose field contains the text; an empty text: every row.
    void setFilter(const QString& field, const QString& text);

    // Up to `n` rows that follow `row` in the list (`row` itself too when
    // `inclusive`); from the list's first row when `row` is null.
    std::vector<Row> after(const Row* row, int n, bool inclusive = false);
    // Up to `n` rows that come before `row`, the nearest first; from the
    // list's last row when `row` is null.
    std::vector<Row> before(const Row* row, int n);
    // The rows around `row`: up to `nBefore` before it (the nearest first)
    // and up to `nAfter` from it on (itself first when it is in the list);
    // as before() and after(), the two first reads in one round trip.
    std::pair<std::vector<Row>, std::vector<Row>> around(const Row& row, int nBefore, int nAfter);

    // The first row, in the list's order, whose field matches the text.
    std::optional<Row> find(const QString& field, const QString& text, TextMatch how);
    // The first row whose key field holds `key`, when it is in the list (in
    // that part of it when `part` is not -1).
    std::optional<Row> rowOfKey(const QVariant& key, int part = -1);
    const QString& keyField() const { return m_keyField; }
    // Whether two rows are the same row of the list (part and key).
    bool sameRow(const Row& a, const Row& b) const;

private:
    struct Section;
    enum class Dir { Forward, Backward };
    // A read of one section: its statement and values, and the handle that
    // sent it ahead, when it went.
    struct Step {
        QString sql;
        db::ParamList params;
        int part = 0;
        db::Read ahead;
    };
    Step prepare(const Section& s, const Row* from, Dir dir, bool inclusive, int n, const QString& extra = {},
                 const db::ParamList& extraParams = {}, bool sortFound = false);
    // Sends the step ahead on a server (false on the file, which reads as
    // cheaply when it is taken); the rows are taken from the answer then.
    bool send(Step& step);
    std::vector<Row> take(Step& step);
    std::vector<Row> read(const Section& s, const Row* from, Dir dir, bool inclusive, int n, const QString& extra = {},
                          const db::ParamList& extraParams = {}, bool sortFound = false);
    // The rows of the sections after (before) `section`, from their start
    // (end), added to `out` until it holds `n`.
    void readOn(int section, std::vector<Row>& out, int n);
    void readBack(int section, std::vector<Row>& out, int n);
    // The first row of the steps, in their order: on a server all of them
    // sent in one round trip, each an index's step.
    std::optional<Row> firstOf(std::vector<Step>& steps);
    QString expr(int part, const QString& field) const;
    QString selectSql(int part) const;
    int sectionOf(const Row& r) const;

    std::vector<ListPart> m_parts;
    QString m_orderField;
    QString m_keyField;
    db::Connection* m_conn;
    QStringList m_fields;
    int m_orderIndex = -1;
    int m_keyIndex = -1;
    QString m_filterField;
    QString m_filterText;
};

} // namespace lv::ui
