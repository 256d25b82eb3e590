#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <utility>

namespace lv::db {
class Query;
}

namespace lv::reports {

// More rows than a page of a report holds: a report's first page is read
// from its first rows alone (see readFirstRows).
constexpr int kFirstPageRows = 100;

// Keys of a report's order read by a walk: record IDs in the walk's order,
// or a span of days. The keys of one step, or every key read so far.
struct KeyChunk {
    QList<int> ids;
    QDate first, last; // days, both within

    bool isEmpty() const { return ids.isEmpty() && !first.isValid(); }
    // "1,2,3": the IDs as a statement's text takes them (integers only).
    QString idList() const;
    // The keys of `next` after these.
    void append(const KeyChunk& next);
};

// Keys in a report's order, read a step at a time.
class KeyWalk {
public:
    virtual ~KeyWalk() = default;
    // The next `count` keys at most after those read before; fewer when the
    // keys end. False when the walk cannot go on (a key it has no place to
    // step on from): the report is read whole instead.
    virtual bool next(int count, KeyChunk& keys) = 0;
    // Whether the keys ended with `keys`, read for `count`: by default when
    // they are fewer than asked. A walk over groups of keys steps short at a
    // group's end with groups still to come.
    virtual bool ended(const KeyChunk& keys, int count) const;
};

// Records of a reference book (tTovar, tKontra, tSklad) in name order, as
// its lists read them along the index of its folded name, then by ID.
// `condition`: " AND ..." over the table's columns (integers only), or empty.
// A record without a name stops the walk.
class NameOrderWalk : public KeyWalk {
public:
    NameOrderWalk(const QString& table, const QString& condition = {});
    bool next(int count, KeyChunk& keys) override;
    // "<folded name>, <table>.ID": the order, for a report's ORDER BY.
    static QString order(const QString& table);

private:
    QString m_table;
    QString m_condition;
    QVariant m_lastName;
    int m_lastId = 0;
    bool m_started = false;
};

// The days from `first` to `last` in calendar order, so many at a step.
class DayWalk : public KeyWalk {
public:
    DayWalk(const QDate& first, const QDate& last) : m_next(first), m_last(last) {}
    bool next(int count, KeyChunk& keys) override;

private:
    QDate m_next;
    QDate m_last;
};

// A register's rows of the days from :pDays_Beg to before :pDays_End alone,
// as a source "(...)" for a FROM: found by their documents along each
// header's index by date (`docs`: the kinds with their header tables), for a
// register without an index by date of its own; a posted document's rows
// stand at its date. The caller keeps its condition on the rows' own date.
QString registerRowsOfDays(const QString& reg, const QList<std::pair<int, QString>>& docs);

// What readFirstRows bound.
struct FirstRows {
    enum Result {
        None,  // nothing: the walk cannot go on, the report is read whole
        Empty, // nothing: no key has a row
        Part,  // the whole report's first rows, more than a page holds
        Whole  // every row of the report: its keys ended first
    };
    // Rows bound: a first part or the whole report.
    bool bound() const { return result == Part || result == Whole; }
    Result result = None;
    int rows = 0;
};

// The report's rows of some keys, `limit` at most (0: every row), in the
// report's order, its statement run and ready to step.
using RowsOfKeys = std::function<std::unique_ptr<db::Query>(const KeyChunk& keys, int limit)>;
// Binds the report's rows of `keys`, `limit` at most (0: every row), to the
// report: its rows and whatever stands over them (groups, headers). A report
// whose keys head groups with sums binds every row of the keys: a group
// whole, its sum the whole report's.
using BindKeys = std::function<void(const KeyChunk& keys, int limit)>;

// A report's first page without reading the whole report: the walk's keys a
// few at a time (4, then twice as many at each step up to 512; a report
// whose keys each hold many rows fills a page from a few), each step's rows
// counted by `rowsOf`, until more rows than a page holds are read or the keys
// end. Then `bind` binds the rows of every key read: the first
// kFirstPageRows of them unless the keys ended, so that a first part holds
// the whole report's first rows in its order. Nothing is bound when the walk
// cannot go on (None) or no key has a row (Empty).
FirstRows readFirstRows(KeyWalk& walk, const RowsOfKeys& rowsOf, const BindKeys& bind);

} // namespace lv::reports
