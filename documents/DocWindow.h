#pragma once

#include "core/documents/DocumentRecord.h"
#include "core/services/Rights.h"
#include "documents/DocLines.h"
#include "platform/report/ReportProject.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace lv::ui {
class DateEdit;
class SelectionEdit;
class SplitButton;
} // namespace lv::ui

namespace lv::refbooks {
struct TSelContext;
}

namespace lv::documents {

class DocLines;
class FastSearch;
class PaymentBox;
class PriceSettings;

// ---------------------------------------------------------------------------
// The base of every document window: the header (number, date, the kind's
// reference pickers, comment), the lines (DocLines: the grid, its in-grid
// editor and keys), the add-line and print arrow buttons with their settings
// keys, the goods pickers and multiple choice, the quick search and scanner,
// "Провести", "Сохранить", "Закрыть", the caption marks, the read-only state
// and the question on closing. Everything it decides it asks of the window's
// DocumentRecord; the kind's entry (DocSpec) names the tables, pickers, texts
// and rules. A concrete window adds its own controls to the layouts below,
// says how its grid reads (the DocLinesHost hooks) and how a goods item
// becomes a line, and fills the hooks it needs.
//
// The parts live in their own files: DocWindow.cpp (building, showing,
// keys), DocWindowLines.cpp (pickers, multiple choice, the lines' hooks),
// DocWindowSave.cpp (save, post, close) and DocWindowPrint.cpp (printed
// forms, the buttons' remembered items).
class TfrmDocWindow : public QWidget, protected DocLinesHost {
    Q_OBJECT
public:
    ~TfrmDocWindow() override;

    // The load entry of the dispatcher and the journal: an ID below 1 starts
    // a new document.
    void LoadDoc(int id);

    DocumentRecord& record() { return *m_record; }
    const DocumentRecord& record() const { return *m_record; }
    const DocSpec& entry() const { return m_record->entry(); }

    // "Сохранить": true when the document was saved (a refusal is shown).
    bool btnSaveClick();
    // "Провести": saves first where the kind allows it, then posts.
    void btnProvestyClick();
    void btnCancelClick();
    void btnDelStrClick();
    // The grid's double-click, Enter or "Изменить строку": edits the
    // current cell, or picks other goods for the line on its name.
    void TabDocDblClick();
    // A digit, a separator or a minus typed on an editable cell opens its
    // editor with that character; false when the cell takes no typing.
    bool startTypingInCell(const QString& typed);
    // "Товар" and "Подбор товара" of the add-line button.
    void N_one_tovClick();
    void N_multy_tovClick();
    // "Продукция" (windows that take made products): one made product from
    // the list of made products, from the document's date.
    void N_AddProdClick();

    void SetReadOnly(bool readOnly);
    void refreshTab();

    // ---- controls ----
    QLineEdit* edtNumDoc() const { return m_edtNumDoc; }
    ui::DateEdit* dtDateDoc() const { return m_dtDateDoc; }
    ui::SelectionEdit* refEdit(const QString& column) const;
    QLineEdit* leKoment() const { return m_leKoment; }
    ui::DataGrid* TabDoc() const;
    QLineEdit* EditTXT() const;
    QLineEdit* StrNomEdit() const { return m_strNom; }
    ui::SplitButton* btnAddSTR() const { return m_btnAdd; }
    ui::SplitButton* printButton() const { return m_btnPrint; }
    QPushButton* btnSave() const { return m_btnSave; }
    QPushButton* btnProvesty() const { return m_btnPost; }
    QLabel* stWsego() const { return m_stWsego; }
    FastSearch* fastSearch() const { return m_search; }

protected:
    explicit TfrmDocWindow(std::unique_ptr<DocumentRecord> record, QWidget* parent = nullptr);

    // ---- where a kind puts its own controls ----
    // The header grid: row 0 holds number and date, then the pickers two to
    // a row; headerRow() is the first free row.
    QGridLayout* headerGrid() const { return m_header; }
    int headerRow() const;
    // The row of the line buttons (after the delete button) and of the
    // bottom buttons (after the print button).
    QHBoxLayout* lineTools() const { return m_lineTools; }
    QHBoxLayout* bottomTools() const { return m_bottomTools; }
    // The "Действие" menu.
    QMenu* actionMenu() const { return m_actionMenu; }
    // Adds a print form to the print button (the first one added is item 0).
    void addPrintForm(const QString& caption, std::function<void()> run);
    // Whether the document may be printed now; else says why (a new one is
    // saved first, unless only posted ones print; then the kind's print gate).
    bool printAllowed();
    // Runs a printed form; a project file that is missing or broken is told.
    void runReport(const std::function<ui::ReportProject()>& build);
    // A form of the stored document at a price type the user may choose
    // (none: ID 0): a new document must be saved first, and the kind's print
    // gate is asked; a refusal is told.
    void printAtPriceType(const std::function<ui::ReportProject(const TElementRef& chosen)>& build);

    // The document takes made products (production-order lines) as lines:
    // the add-line item "Продукция", and made products the quick search
    // finds by their barcode, go to addProduct(). Lines whose grid field
    // "VT" is 1 are marked as made products.
    void acceptMadeProducts();

    // Documents with direct lines are saved before lines are written to
    // them: a new one is saved now ("Ошибка при сохранении документа!" when
    // that fails). True when the lines may be written.
    bool ensureStored();

    // Marks the window changed when the user edits the widget (the caption
    // follows).
    void watch(QWidget* w);
    // The window follows the shared header parts: the VAT columns, lines,
    // totals and caption follow the price settings; an edited payment marks
    // the document changed.
    void follow(PriceSettings* prices);
    void follow(PaymentBox* payment);
    // The caption, the totals and the enabled state again, after the kind
    // changed the record.
    void updateCaption();
    void updateTotals();
    // Everything shown again from the record: header, kind's controls,
    // read-only state, lines and caption (after a fill changed the header).
    void showState();

    // ---- what a kind says ----
    // How its grid reads and which cells the user edits: the DocLinesHost
    // hooks (gridSql, gridColumns, goodsColumn, lineTakesOtherGoods,
    // cellCommand, editableField, commitCell: the record's by default).
    QString commitCell(int key, const QString& field, double value) override {
        return m_record->editLine(key, field, value);
    }
    // The record's values shown in the kind's own controls (after a load, a
    // new document and a save).
    virtual void showHeader() {}
    // The kind's own controls read into the record before a save; a text
    // refuses the save with that message.
    virtual QString readHeader() { return {}; }
    // One goods item (a picker's or the search's) as a new line, or on the
    // line `key`; "" when done, else the refusal to show. The record's line
    // entry by default.
    virtual QString addGoods(int goods) { return m_record->addGoods(goods); }
    virtual QString replaceGoods(int key, int goods) { return m_record->replaceGoods(key, goods); }
    // One made product (a production-order line) as a new line.
    virtual QString addProduct(int orderLine) { return m_record->addProduct(orderLine); }
    // The multi-selection context of "Подбор товара" and the columns its rows
    // fill besides the line's own (the receipt's planned price).
    virtual void selectionContext(refbooks::TSelContext& context) const;
    virtual void selectionColumns(QStringList& columns, QStringList& expressions) const {}
    // Before the rows of a multiple choice (selection `code` of tTmpSELECT)
    // become lines: the kind drops the rows it does not take and returns
    // the message to show about them ("" none).
    virtual QString dropRefusedSelection(int code) { return {}; }
    // The totals line under the grid: filled for priced kinds, or where the
    // kind says so (it shows the line itself then).
    virtual bool showsTotal() const { return entry().priced; }
    virtual void showTotals(const LineTotals& totals);
    // After a successful save (the journals are refreshed afterwards).
    virtual void afterSave(const SaveOutcome& outcome) {}
    // The kind's own controls follow the read-only state.
    virtual void setKindReadOnly(bool readOnly) {}
    // What the caption of a read-only document ends with ("" for none).
    virtual QString readOnlyMark() const { return {}; }

    // The field a new or opened document starts at when its references are
    // filled: the lines, or the number of a document without lines.
    virtual QWidget* startField() const;

    QSize sizeHint() const override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* e) override;

private:
    // The lines' side of the window.
    void pickOtherGoods(int key) override;
    void addLineAsked() override;
    void linesShown() override { updateTotals(); }
    void linesEdited() override { updateCaption(); }

    void buildHeader();
    void buildLines();
    void buildBottom();
    void askGoods(int mode);
    void NomChange(int tag, const QString& text);
    void takeLine(int id, bool product);
    void AddMultyTOV(int code);
    // The save; a posted document that the save unposted is offered for
    // posting again when `offerRepost` (posted again without asking where
    // the kind says so).
    bool saveDocument(bool offerRepost);
    void edtNumDocExit();
    void readIniModes();
    void writeIniModes();

    std::unique_ptr<DocumentRecord> m_record;
    QGridLayout* m_header = nullptr;
    QHBoxLayout* m_lineTools = nullptr;
    QHBoxLayout* m_bottomTools = nullptr;
    QMenu* m_actionMenu = nullptr;
    QWidget* m_panShapDoc = nullptr;
    QLabel* m_labName = nullptr;
    QLineEdit* m_edtNumDoc = nullptr;
    ui::DateEdit* m_dtDateDoc = nullptr;
    std::vector<std::pair<QString, ui::SelectionEdit*>> m_refs;
    QLineEdit* m_leKoment = nullptr;
    DocLines* m_lines = nullptr;
    QLineEdit* m_strNom = nullptr;
    ui::SplitButton* m_btnAdd = nullptr;
    QToolButton* m_btnDelStr = nullptr;
    ui::SplitButton* m_btnPrint = nullptr;
    QPushButton* m_btnPost = nullptr;
    QPushButton* m_btnSave = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QLabel* m_stWsego = nullptr;
    QLabel* m_nameVal = nullptr;
    FastSearch* m_search = nullptr;
    int m_replaceKey = 0; // the line whose goods the picker replaces; 0 appends
    bool m_showing = false;
    bool m_closed = false;
};

} // namespace lv::documents
