#pragma once

#include "core/db/DbError.h"
#include "core/documents/TillSaleRecord.h"

#include <QDateTime>
#include <QList>
#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTimer;
class QToolButton;

namespace lv::ui {
class CellEditor;
class DataGrid;
class SplitButton;
} // namespace lv::ui

namespace lv::cashdesk {

class KassaFiscal;

// The till window of the cash-desk program: on the left the cashier's sales
// of a period, the sale's project and the discount-card box; on the right
// the sale being made, its search line, its lines and totals, "Новый" /
// "Сохранить" (F5), "КАССА" (F9) and the goods receipt. A sale is an
// ordinary sale document kept by TillSaleRecord; the window writes nothing
// of its own.
//
// The fiscal-register layer hooks in through cardBox() and its controls,
// shiftButton(), fiscalPanel() and the FiscalPrinting interface.
class TfrmKassa : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmKassa(QWidget* parent = nullptr);
    ~TfrmKassa() override;

    // ---- the sale ----
    TillSaleRecord& sale() { return *m_sale; }
    bool isEditing() const { return m_editing; }
    bool isSaved() const { return m_saved; }
    bool isReadOnly() const { return m_readOnly; }
    bool hasSale() const { return m_hasSale; }

    // ---- seams for the fiscal layer and discount cards ----
    QWidget* cardBox() const { return m_panSkidka; }       // PanSkidka
    QToolButton* cardButton() const { return m_btnDCard; } // btnDCard
    QLineEdit* cardEdit() const { return m_leDK; }         // leDK
    QToolButton* cardSearchButton() const { return m_btnSearchDC; }
    QToolButton* cardDropButton() const { return m_btnDelDC; }
    QPlainTextEdit* cardHolderMemo() const { return m_memoNameDC; } // MemoNameDC
    QPushButton* shiftButton() const { return m_btnSmena; }         // btnSmena
    QLabel* fiscalPanel() const { return m_statPanels[2]; }         // StatBar panel 2
    // After the lines were re-priced from outside (a card applied): the grid,
    // the totals and the saved flag follow the record.
    void linesChangedOutside();
    // The focus back where the keyboard scanner types: the search line while a
    // sale can take lines, else "Новый". Every dialog of the till ends so.
    void focusSearch();
    // The register's state in the status bar, as fiscal printing has it now.
    void refreshFiscalState();
    // The receipts owed may have changed: the list's marks, the shown sale's
    // note and "КАССА" follow.
    void owedChanged();
    // The shown sale's note and "КАССА" as the receipts owed have them,
    // without the list (nothing asked of the database).
    void showOwedState();
    // The shown sale is posted and its receipt owed.
    bool receiptOwed() const;

    // ---- controls (tests and the keyboard) ----
    ui::DataGrid* docList() const { return m_listDoc; }
    ui::DataGrid* linesGrid() const { return m_tabDoc; }
    QLineEdit* searchEdit() const { return m_strSearch; }
    QLabel* searchResult() const { return m_strResultSearch; }
    QLabel* totalLabel() const { return m_stITOGO; }
    QLabel* discountLabel() const { return m_stSumSkidka; }
    QPushButton* newSaveButton() const { return m_btnNewSave; }
    QPushButton* kassaButton() const { return m_btnKassa; }
    ui::SplitButton* addButton() const { return m_btnAddSTR; }
    ui::SplitButton* printButton() const { return m_btnLoadPRN; }
    QLabel* statusPanel(int i) const { return m_statPanels[i]; }
    QWidget* waitPanel() const { return m_panProv; }
    QLineEdit* cellEditor() const; // EditTXT
    int sessionId() const { return m_sessionId; }
    double pendingQuantity() const { return m_pendingKolvo; }

    // ---- handlers ----
    void btnNewSaveClick();
    bool SaveDoc();
    void NewDoc();
    // What showing a sale reads, each read stated once: its header, the
    // totals of its lines and the grid's lines, for a caller that sends them
    // ahead with its own reads.
    struct SaleReads {
        db::Read header;
        db::Read totals;
        db::Read lines;
    };
    bool LoadDoc(int id, SaleReads* sent = nullptr);
    void LoadDocList();
    void RefreshDocList();
    void btnPeriodClick();
    void btnSelProectClick();
    double GetUserSalesSum() const;
    // The same, from the list of the period's sales shown.
    double listedSalesSum() const;

    void applySearchMode(int mode); // btnKodSearch / btnArtSearch / btnShtrihSearch
    void SearchTovar();
    void AddSearchSTR();
    // Ctrl+Enter: the quantity prompt (when QueryToKolvo is 1), then the found item.
    void askQuantityAndAdd();
    void N_AddOneTovClick();
    void N_AddMultyTovClick();
    void N_AddProdClick();
    void TimerShtrihTimer();
    void editCurrentCell();
    void btnDelClick();
    // `sent`: the totals' read sent ahead (DocumentRecord::totalsRead).
    void RefreshSum(db::Read* sent = nullptr);

    void btnKassaClick();
    void TimerProvDocTimer();
    void applySaleDoubt();
    // The server's answer to an F9 whose commit it lost: the stored sale
    // shown (its receipt owed) or the sale kept to be saved again.
    bool saleInDoubt() const { return m_saleInDoubt; }
    void TimerPrintChekTimer();
    void btnTovChekClick();
    void btnBlockClick();
    void btnParamClick();
    void ApplyUserLevel(int level);
    void tmrCONTimer();

    QDateTime periodBegin() const { return m_dateBeg; }
    QDateTime periodEnd() const { return m_dateEnd; }
    void setPeriod(const QDate& first, const QDate& last);

signals:
    // The window closed for good (the program ends).
    void closed();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLeft(QWidget* left);
    void buildRight(QWidget* right);
    void buildMenu();
    void FormCreate();
    void FormShow();
    void FormClose();

    // The sale may be saved now (a sale to save, lines in a new one); a card
    // without a discount leaves no holder behind.
    bool readyToSave();
    // What the cashier sees after a save: the refusal, or the saved sale.
    bool afterSave(const SaveOutcome& o);
    void SetDocSaved(bool saved);
    void SetEditMode(bool editing);
    void SetReadOnly(bool readOnly);
    void showHeader();
    // `appended`: the change was one line added at the end, which alone is
    // read into the grid.
    // `sent`: linesRead() sent ahead.
    void openLines(bool appended = false, db::Read* sent = nullptr);
    // The grid's read of the sale's lines as openLines makes it now (none
    // without a sale).
    db::Read linesRead() const;
    // The lines after the last one shown read into the grid; false when
    // they could not be (the grid is then read whole).
    bool appendLines();
    void refreshTab(bool toLast, bool appended = false);
    void afterLineChange(const QString& refusal, bool appended = false);
    void showTotals(const LineTotals& t);
    void addFound(int id, int kind);
    // What the last search found (id -1: nothing), shown and kept for adding;
    // forgotten after a picker.
    void showFound(int id, int kind, const QString& name, double stock);
    void keepFound(int id, int kind);
    void forgetFound();
    // The sale takes a line now without a new sale started first.
    bool takesLinesNow() const;
    // The scanned code to its line at once, in one transaction; false, nothing
    // done, when no goods carry it.
    bool scanToLine();
    bool ensureSaleForAdd();
    void commitCell(const QVariant& rowKey, int column, const QString& text);
    // What the cashier reads above the lines of a read-only sale.
    void showReadOnlyNote();
    // "КАССА" prints the receipt of an owed sale.
    void printOwedReceipt();
    // A receipt printed by `print` (true: the register closed it), then the
    // receipts owed shown again. A database that fails it leaves the receipt
    // owed, and the cashier hears so in the till's words.
    void runPrinting(const std::function<bool()>& print);
    // The F9's sale committed: its receipt owed, the payment taken and the
    // sale shown as stored, whatever the connection does meanwhile.
    void salePaid();
    // The paid sale shown again as the database holds it; the failure when
    // it could not be read (the window then stays on the paid sale,
    // read-only).
    std::optional<db::DbError> showPaidSale(int id);
    void docListRowChanged();
    void closeScanner();

    std::unique_ptr<TillSaleRecord> m_sale;
    KassaFiscal* m_fiscal = nullptr; // the register and the cards, owned as a child
    bool m_hasSale = false;
    bool m_editing = false;
    bool m_saved = false;
    bool m_readOnly = false;
    bool m_posting = false;
    bool m_saleInDoubt = false;         // the server lost the answer to the last F9's commit
    QDateTime m_doubtSince;             // when that F9 began
    int m_doubtSale = 0;                // the window's unsaved sale of that F9
    std::optional<bool> m_doubtOutcome; // what the server said of it, not yet shown
    int m_unshownSale = 0;              // a paid sale shown as the till knew it, not read back yet
    bool m_listFollows = false;         // moving in the list loads its sale
    bool m_shown = false;
    bool m_closeConfirmed = false;
    bool m_openDrawer = true;
    bool m_printRequested = false;
    double m_cash = 0;
    double m_pendingKolvo = 0;
    int m_foundId = -1;
    int m_foundKind = 0;
    int m_sessionId = 0;
    int m_tick = 0;
    QDateTime m_dateBeg;
    QDateTime m_dateEnd;
    QString m_linesSql;      // the statement the lines grid shows
    int m_linesSale = 0;     // the sale bound into it
    QString m_linesAfterSql; // the same for the lines after one (a scan's line)

    // left
    ui::DataGrid* m_listDoc = nullptr;
    QWidget* m_panProect = nullptr;
    QLineEdit* m_proectDoc = nullptr;
    QWidget* m_panSkidka = nullptr;
    QToolButton* m_btnDCard = nullptr;
    QLineEdit* m_leDK = nullptr;
    QToolButton* m_btnSearchDC = nullptr;
    QToolButton* m_btnDelDC = nullptr;
    QPlainTextEdit* m_memoNameDC = nullptr;
    QPushButton* m_btnParam = nullptr;
    QPushButton* m_btnSmena = nullptr;
    QPushButton* m_btnBlock = nullptr;
    QPushButton* m_btnClose = nullptr;
    // right
    QLineEdit* m_leNomerDoc = nullptr;
    QWidget* m_panBTNTop = nullptr;
    QToolButton* m_searchButtons[3] = {};
    QLineEdit* m_strSearch = nullptr;
    ui::SplitButton* m_btnAddSTR = nullptr;
    QToolButton* m_btnDel = nullptr;
    QLabel* m_strResultSearch = nullptr;
    ui::DataGrid* m_tabDoc = nullptr;
    ui::CellEditor* m_editTXT = nullptr;
    QLineEdit* m_strNomEdit = nullptr;
    QLabel* m_stITOGO = nullptr;
    QLabel* m_stSumSkidka = nullptr;
    QWidget* m_panBTNBot = nullptr;
    QPushButton* m_btnNewSave = nullptr;
    QPushButton* m_btnKassa = nullptr;
    ui::SplitButton* m_btnLoadPRN = nullptr;
    QLabel* m_statPanels[3] = {};
    QWidget* m_panProv = nullptr;
    QTimer* m_tmrCON = nullptr;
    QTimer* m_timerProvDoc = nullptr;
    QTimer* m_timerPrintChek = nullptr;
    QTimer* m_timerShtrih = nullptr;
};

} // namespace lv::cashdesk
