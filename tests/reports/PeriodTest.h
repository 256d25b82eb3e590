#pragma once

#include "core/util/Format.h"
#include "platform/report/ReportProject.h"
#include "tests/fixtures/ReportHook.h"
#include "tests/fixtures/TestDb.h"
#include "tests/reports/PeriodData.h"

#include <QHash>
#include <QVariant>

#include <gtest/gtest.h>

namespace lv::test {

// A test on the generated period, with the period reports' project files in
// the program folder.
class PeriodTest : public ::testing::Test {
protected:
    void SetUp() override {
        data.install(folder);
        installReportProject(QStringLiteral("RepSaleTov.html"));
        installReportProject(QStringLiteral("RepDDS.html"));
    }

    // The whole generated period, or a stretch of it (days counted from its
    // first day), as the report windows pass it.
    QDateTime beg(int day = 0) const { return QDateTime(PeriodData::shape().firstDay.addDays(day), QTime(0, 0)); }
    QDateTime end(int day = -1) const {
        const QDate last = day < 0 ? PeriodData::shape().lastDay() : PeriodData::shape().firstDay.addDays(day);
        return QDateTime(last, QTime(23, 59, 59));
    }

    TestProgramFolder folder;
    PeriodData data;
};

// Sums of a connection's column, in all or by the text of a key column.
inline const ui::ReportData::Connection& rowsOf(const ui::ReportProject& rep, const QString& connection) {
    const ui::ReportData::Connection* c = rep.data().connection(connection);
    if (!c)
        throw std::logic_error("no connection " + connection.toStdString() + " in " +
                               rep.data().connectionNames().join(QLatin1Char(',')).toStdString());
    return *c;
}
inline int columnOf(const ui::ReportData::Connection& c, const QString& column) {
    const int i = int(c.columns.indexOf(column));
    if (i < 0)
        throw std::logic_error("no column " + column.toStdString() + " in " +
                               c.columns.join(QLatin1Char(',')).toStdString());
    return i;
}
inline double columnSum(const ui::ReportProject& rep, const QString& connection, const QString& column) {
    const auto& c = rowsOf(rep, connection);
    const int i = columnOf(c, column);
    double s = 0;
    for (const QVariantList& r : c.rows)
        s += r[i].toDouble();
    return s;
}
inline QHash<QString, double> sumsBy(const ui::ReportProject& rep, const QString& connection, const QStringList& keys,
                                     const QString& column) {
    const auto& c = rowsOf(rep, connection);
    const int i = columnOf(c, column);
    QList<int> k;
    for (const QString& key : keys)
        k << columnOf(c, key);
    QHash<QString, double> out;
    for (const QVariantList& r : c.rows) {
        QStringList key;
        for (int x : k)
            key << r[x].toString();
        out[key.join(QLatin1Char('|'))] += r[i].toDouble();
    }
    return out;
}

// Compares two sets of sums key by key (both must hold the same keys).
inline void expectSums(const QHash<QString, double>& got, const QHash<QString, double>& want,
                       double tolerance = 0.005) {
    EXPECT_EQ(got.size(), want.size());
    for (auto it = want.begin(); it != want.end(); ++it) {
        EXPECT_TRUE(got.contains(it.key())) << "missing " << it.key().toStdString();
        EXPECT_NEAR(got.value(it.key()), it.value(), tolerance) << it.key().toStdString();
    }
}

// Whether a text (the report's HTML, or its PDF's text where the no-break
// space between thousands reads as a space) shows a sum of money as printed.
// A sum worked out elsewhere may differ from the report's own in its last
// bit, which can turn a half kopeck either way.
inline bool showsMoney(const QString& text, double v) {
    for (double d : {v, v + 1e-6, v - 1e-6}) {
        QString f = formatFloat(QStringLiteral("#,##0.00"), d);
        if (text.contains(f) || text.contains(f.replace(QChar(0x00A0), QLatin1Char(' '))))
            return true;
    }
    return false;
}

} // namespace lv::test
