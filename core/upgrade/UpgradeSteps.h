#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace lv::upgrade {

class UpgradeRun;

// One statement of an upgrade step. Structural actions name a table (and a
// column) of the schema definitions, so that an upgraded database gets the
// very declarations a delivered one has.
struct UpgradeAction {
    enum class Kind { CreateTable, AddColumn, DropColumn, DropTable, InsertDocKind, Custom };

    Kind kind = Kind::Custom;
    QString table;
    QString column;
    // Shown after "Ошибка при обновлении структуры БД до версии " when the
    // statement fails; empty: the failure reaches the caller as it is.
    QString label;

    // AddColumn: run only while the table has fewer columns than this (0: test
    // the column's name instead).
    int whenFewerColumns = 0;
    // AddColumn: a statement run right after the column was added, and whether
    // it counts as a change of its own.
    QString followUpSql;
    QString followUpLabel;
    bool followUpCounts = false;

    // InsertDocKind: the document kind whose tVidDoc row is added when missing.
    int docKind = 0;

    // Custom: the step's own work (questions, data repairs, seed rows).
    std::function<void(UpgradeRun&)> custom;
};

struct UpgradeStep {
    int number = 0;
    std::vector<UpgradeAction> actions;
};

// The steps from structure version 0 to the current one, in order.
const std::vector<UpgradeStep>& upgradeSteps();

// The indexes and unique keys every reader relies on, for whatever is still
// missing them; indexes a wider one now serves are dropped.
void bringIndexesUpToDate(UpgradeRun& r);

// The tables of the current structure that a database of it still lacks:
// one an earlier build of this structure did not make yet; and the lock
// table's own rows, where they are gone.
void bringTablesUpToDate(UpgradeRun& r);

// What an engine keeps beside the tables, as this build makes it: the
// server's own functions, and the scratch tables kept out of its log.
void bringEnginePartsUpToDate(UpgradeRun& r);

// The fill factors of the tables that have one (schema::Table::fillFactor),
// given to those a database holds.
void giveFillFactors(UpgradeRun& r);

} // namespace lv::upgrade
