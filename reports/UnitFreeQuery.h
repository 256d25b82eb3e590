#pragma once

#include "reports/QueryResult.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QToolButton;

namespace lv::db {
class DbError;
class GuardedConnection;
} // namespace lv::db
namespace lv::ui {
class DataGrid;
class SplitButton;
} // namespace lv::ui

namespace lv::reports {

// The free query editor: a statement typed by the user with typed
// parameters, run on a connection of its own that the user's rights bound,
// the rows of a query in a grid, saved queries, query files and exports.
// One window at a time, an MDI child freed when it closes.
class TfrmFQuery : public QWidget {
    Q_OBJECT
public:
    explicit TfrmFQuery(QWidget* parent = nullptr);
    ~TfrmFQuery() override;

    int tag() const;
    void setTag(int tag);

    // Indexes of the "Выполнить" and "Экспорт" menu items.
    enum ExecItem : int { ExecQuery = 0, ExecSaveToDb, ExecDelFromDb, ExecSaveToFile, ExecLoadFromFile };

    QTabWidget* pcWORK;
    QPlainTextEdit* MemoTXT;
    QComboBox* cbListQuery;
    QToolButton* btnEditnameQuery;
    ui::DataGrid* gridParam;
    QLabel* stNameParam;
    QLineEdit* leSnach;
    QPushButton* btnAddPar;
    QPushButton* btnDelPar;
    QPushButton* btnCommitPar;
    QTableView* dbgTab;
    QLineEdit* lePath;
    QToolButton* btnAddPathExport;
    QCheckBox* cbOpenFileExp;
    QLabel* stStatus;
    // On a server whose administrator's step was not done: what the editor's
    // users can still make the server do (hidden otherwise).
    QLabel* stServerNote;
    ui::SplitButton* btnExport;
    ui::SplitButton* btnExec;
    QPushButton* btnClose;

    QueryResultModel* result() const { return m_result; }
    const QString& queryName() const { return m_queryName; }

    // The handlers, as the controls and menus call them.
    void mExecQueryClick();
    void btnAddParClick();
    void btnCommitParClick();
    void btnDelParClick();
    void cbListQueryChange(int index);
    void btnEditnameQueryClick();
    void N_SaveToDBClick();
    void N_DelToDBClick();
    void N_SaveToFileClick();
    void N_LoadQueryToFileClick();
    void FileExport(int type);
    void btnAddPathExportClick();
    void stStatusClick();

    void LoadWorkParam();
    void LoadListQueryToBox();

    // Room for the statement, its parameters and a result of some columns.
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildControls();
    void readSettings();
    void writeSettings();
    // Re-reads the working set and stands on row `row` (the last when gone).
    void refreshTab(int row);
    void standOnRow(int row);
    void showCurrentParam();
    void setStatus(const QString& text, const QString& hint = {});
    QStringList textLines() const;
    // The ID of the chosen saved query; 0 for the first item.
    int chosenQueryId() const;
    // The connection that runs the user's statements, opened (again) for the
    // rules of the user's rights as they stand now.
    db::Connection& guardedConnection(bool allowChanges);
    // Binds the working parameters named in the text; false (after telling
    // the user) when a value does not read as its type.
    bool buildBinds(const QString& sql, db::ParamList& binds);
    // The status line of a failed statement, and the refusal of a statement
    // that reached for the structure of the database.
    void runFailed(const db::DbError& e);

    QueryResultModel* m_result;
    std::unique_ptr<db::GuardedConnection> m_guard;
    // The statement of the result shown, run again for an export of all its rows.
    QString m_lastSql;
    db::ParamList m_lastBinds;
    std::vector<int> m_queryIds; // parallel to cbListQuery
    QString m_queryName = QStringLiteral("Новый запрос");
    QString m_pathSaveQuery;
    QString m_pathLoadQuery;
    bool m_shown = false;
};

} // namespace lv::reports
