#pragma once

#include "exchange/ImportData.h"
#include "exchange/SheetTable.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <vector>

namespace lv::exchange {

// The parameters of a mode, in order ("Наименование", "Ед.измерения", ...).
QStringList importParams(int mode);
// "Номенклатура" / "Поступление ТМЦ".
QString modeCaption(int mode);
// The search choices of a mode: by name, by article, and the mode's third.
QStringList searchChoices(int mode);

// Colours of the grid: the start row's, and each parameter's column.
QColor startRowColor();
QColor paramColor(int index);

// The column assignment of the import wizard and the steps that lead the
// user through it: first the start row is clicked, then, parameter by
// parameter, the column that holds it (or "Далее" skips one). Grid rows and
// columns count from 0; row 0 is the grid's heading and never data; a
// parameter's column is kept as its number from 1 (0: not assigned).
class ImportWizard {
public:
    ImportWizard();

    int mode() const { return m_mode; }
    void setMode(int mode);
    int searchMode() const { return m_searchMode; }
    void setSearchMode(int m) { m_searchMode = m; }

    // Choosing a mode from the menu starts the wizard at its first step.
    void start(int mode);
    // "Стоп": back to no wizard.
    void stop();
    bool active() const { return m_step >= 0; }
    int step() const { return m_step; }

    // A click on a grid cell while the wizard awaits it; false when it did
    // nothing (no wizard, the heading row, past the last step).
    bool click(int row, int column);
    // "Далее": the awaited parameter keeps its column and the next is asked.
    bool skip();
    bool canSkip() const { return active() && m_skipEnabled; }
    // A parameter chosen in the list once the start row is known: it is the
    // one the next click gives its column to, and the steps go on from it.
    // False when the wizard awaits no column (not started, no start row).
    bool choose(int param);
    bool canImport() const { return m_importEnabled; }

    QString prompt() const { return m_prompt; }
    bool promptBlue() const { return m_promptBlue; }
    // The parameter the combo shows (the one last assigned or skipped).
    int shownParam() const { return m_shownParam; }

    int startRow() const { return m_startRow; }
    void setStartRow(int row) { m_startRow = row; }
    const std::vector<int>& columns() const { return m_columns; }
    int column(int param) const;

    // Cell colour: the start row in its colour, a parameter's column in the
    // parameter's colour below the start row; invalid for the rest.
    QColor cellColor(int row, int column) const;

    // The rows to import: from the start row down, stopping before the first
    // row whose key cell (the column the search goes by) is empty; a text per
    // parameter of the mode, empty for a parameter without a column.
    std::vector<ImportRow> collectRows(const SheetTable& grid) const;
    int keyParam() const;

    // The assignment file (section "ParamLoad": "NumStr", "Par_" + i).
    bool saveAssignment(const QString& path) const;
    // Loads it for the current mode and goes to the final step.
    void loadAssignment(const QString& path);

private:
    void assign(int param, int column);
    void advance();
    bool skippable(int param) const;
    // The wizard awaits the column of `param` (past the last: the import).
    void await(int param);
    QString promptFor(int param) const;

    int m_mode = ModeGoods;
    int m_searchMode = SearchName;
    int m_step = -1;
    int m_startRow = 0;
    std::vector<int> m_columns;
    QString m_prompt;
    bool m_promptBlue = true;
    bool m_skipEnabled = false;
    bool m_importEnabled = false;
    int m_shownParam = 0;
};

} // namespace lv::exchange
