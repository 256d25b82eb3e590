// The till window's lines: the right panel, search and scanner, the add
// modes, in-grid edits, deletion and totals.
#include "cashdesk/UnitKassa.h"

#include "cashdesk/KassaFiscal.h"

#include "cashdesk/UnitSprSelProd.h"
#include "core/app/AplConf.h"
#include "core/app/AplConfK.h"
#include "core/db/Query.h"
#include "core/documents/LinePricing.h"
#include "core/kinds/Kinds.h"
#include "core/serial/ScanPort.h"
#include "core/stock/StockQueries.h"
#include "core/util/Format.h"
#include "core/util/Messages.h"
#include "documents/LineGrids.h"
#include "platform/CellEditor.h"
#include "platform/DataGrid.h"
#include "platform/FormParts.h"
#include "platform/GridDelegate.h"
#include "platform/GridKeys.h"
#include "platform/ModalRun.h"
#include "platform/SplitButton.h"
#include "platform/SteadyText.h"
#include "refbooks/SprSelect.h"
#include "refbooks/UnitDSprMR.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace lv::cashdesk {

namespace {

// Position of a field among the grid's columns, or -1 when the grid has no such column; a caller
// that makes an index of it has to allow for the -1.
int gridColumn(const ui::DataGrid* grid, const QString& field) {
    const auto& cols = grid->rows()->columns();
    for (size_t i = 0; i < cols.size(); ++i)
        if (cols[i].field == field)
            return int(i);
    return -1;
}

// The whole text selected, so that the next code typed replaces it. Set as a
// selection, not by selectAll(), which lays the edit's text out again; left
// as it is when it already is.
void selectWhole(QLineEdit* e) {
    if (e->selectionStart() != 0 || e->selectionLength() != e->text().size())
        e->setSelection(0, int(e->text().size()));
}

// The reverse of gridColumn. A column out of range, such as the -1 of an invalid index, gives an
// empty name, which matches neither of the editable fields.
QString gridField(const ui::DataGrid* grid, int column) {
    const auto& cols = grid->rows()->columns();
    return column >= 0 && column < int(cols.size()) ? cols[size_t(column)].field : QString();
}

// The totals of the lines a grid shows, summed in the order the database
// sums them; none when it does not show them all.
std::optional<LineTotals> totalsShown(const ui::QueryRowsModel& rows) {
    // Both fields must be among the rows, and no filter may hide lines, or the sums would be too
    // small. The caller then asks the sale for its totals instead. A grid without rows gives
    // zeros.
    const int summa = rows.fieldIndex(QStringLiteral("summa"));
    const int skd = rows.fieldIndex(QStringLiteral("sum_skd"));
    if (summa < 0 || skd < 0 || rows.isFiltered())
        return std::nullopt;
    LineTotals t;
    for (int r = 0; r < rows.rowCount(); ++r) {
        t.summa += rows.rowAt(r)[summa].toDouble();
        t.sumSkd += rows.rowAt(r)[skd].toDouble();
    }
    return t;
}

const QString kNotFound = QStringLiteral("Товар не найден...");
// The grid's columns of a line, after its keys, code and name.
const QString kLineColumns = QStringLiteral("T1.kolvo, T1.cena, T1.summa, tTovar.sklMesto, T1.sum_skd");

} // namespace

// Builds the panel from top to bottom: number, search row, result line, grid, totals, buttons. The
// list of sales must exist already, since its selection model is connected at the end.
void TfrmKassa::buildRight(QWidget* right) {
    auto* lay = new QVBoxLayout(right);
    lay->setContentsMargins(0, 0, 0, 0);

    auto* numRow = new QHBoxLayout;
    auto* numLabel = new QLabel(QStringLiteral("Реализация  №   "), right);
    numLabel->setFont(QFont(numLabel->font().family(), 14, QFont::Bold));
    m_leNomerDoc = new QLineEdit(right);
    m_leNomerDoc->setObjectName(QStringLiteral("leNomerDoc"));
    m_leNomerDoc->setReadOnly(true);
    m_leNomerDoc->setFocusPolicy(Qt::NoFocus);
    m_leNomerDoc->setFont(numLabel->font());
    m_leNomerDoc->setMaximumWidth(160);
    numRow->addWidget(numLabel);
    numRow->addWidget(m_leNomerDoc);
    numRow->addStretch();
    lay->addLayout(numRow);

    // The search box.
    m_panBTNTop = new QWidget(right);
    m_panBTNTop->setObjectName(QStringLiteral("panBTNTop"));
    auto* top = new QVBoxLayout(m_panBTNTop);
    top->setContentsMargins(0, 0, 0, 0);
    auto* searchRow = new QHBoxLayout;
    auto* group = new QButtonGroup(m_panBTNTop);
    group->setExclusive(true);
    // The three arrays run in step, and the index is also the search mode kept in kSelSearch: 0
    // searches by code, 1 by article, 2 by barcode. Changing the order here changes what the modes
    // mean to SearchTovar.
    static const char* const names[] = {"btnKodSearch", "btnArtSearch", "btnShtrihSearch"};
    static const char* const hints[] = {"Поиск по коду", "Поиск по артикулу", "Поиск по штрихкоду"};
    static const char* const texts[] = {"Код", "Арт.", "Ш/К"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QToolButton(m_panBTNTop);
        b->setObjectName(QString::fromLatin1(names[i]));
        b->setToolTip(QString::fromUtf8(hints[i]));
        b->setText(QString::fromUtf8(texts[i]));
        b->setCheckable(true);
        b->setMinimumSize(44, 32);
        // Reached by Tab and by the keys of the hidden menu; a click leaves
        // the focus in the search line.
        b->setFocusPolicy(Qt::TabFocus);
        group->addButton(b, i);
        searchRow->addWidget(b);
        m_searchButtons[i] = b;
        connect(b, &QToolButton::clicked, this, [this, i] { applySearchMode(i); });
    }
    m_strSearch = new ui::CodeLine(m_panBTNTop);
    m_strSearch->setObjectName(QStringLiteral("StrSearch"));
    m_strSearch->setMaxLength(250);
    m_strSearch->setFont(QFont(m_strSearch->font().family(), 14));
    // Enter, Ctrl+Enter and Down in the search line are handled in eventFilter.
    m_strSearch->installEventFilter(this);
    searchRow->addWidget(m_strSearch, 1);
    m_btnAddSTR = new ui::SplitButton(QStringLiteral("Добавить/Найти"), m_panBTNTop);
    m_btnAddSTR->setObjectName(QStringLiteral("btnAddSTR"));
    m_btnAddSTR->addItem(QStringLiteral("Добавить товар"), [this] { N_AddOneTovClick(); });
    m_btnAddSTR->addItem(QStringLiteral("Подбор товара"), [this] { N_AddMultyTovClick(); });
    m_btnAddSTR->addItem(QStringLiteral("Добавить продукцию"), [this] { N_AddProdClick(); });
    m_btnAddSTR->addItem(QStringLiteral("Поиск"), [this] {
        if (!m_strSearch->text().isEmpty())
            SearchTovar();
    });
    m_btnAddSTR->addItem(QStringLiteral("Добавить строку в документ"), [this] { AddSearchSTR(); });
    m_btnAddSTR->setFocusPolicy(Qt::NoFocus);
    searchRow->addWidget(m_btnAddSTR);
    m_btnDel = ui::toolButton(QStringLiteral("btnDel"), QStringLiteral("Удалить строку"),
                              QStyle::SP_DialogDiscardButton, m_panBTNTop);
    m_btnDel->setFocusPolicy(Qt::NoFocus);
    connect(m_btnDel, &QToolButton::clicked, this, &TfrmKassa::btnDelClick);
    searchRow->addWidget(m_btnDel);
    top->addLayout(searchRow);
    m_strResultSearch = new QLabel(m_panBTNTop);
    m_strResultSearch->setObjectName(QStringLiteral("strResultSearch"));
    m_strResultSearch->setFont(QFont(m_strResultSearch->font().family(), 11, QFont::Bold));
    // -1 stands for nothing found, the same value forgetFound sets.
    ui::setTag(m_strResultSearch, -1);
    top->addWidget(ui::labelPlace(m_strResultSearch, ui::LabelWidth::Free, m_panBTNTop));
    lay->addWidget(m_panBTNTop);

    m_tabDoc = new ui::DataGrid(right);
    m_tabDoc->setObjectName(QStringLiteral("TabDoc"));
    m_tabDoc->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Every sale's lines are read by one text of its state, the sale bound.
    m_tabDoc->rows()->setPreparedByConnection(true);
    // A line that is no plain goods line has a frame around its code, red for
    // a made item.
    ui::DataGrid* lines = m_tabDoc;
    // The delegate looks at the code column alone. An invalid QColor means no frame: VT 0 gives
    // none, VT 1 red, and another value, say 2, black.
    lines->setItemDelegate(new ui::FramedCells(
        [lines](const QModelIndex& cell) {
            if (cell.column() != gridColumn(lines, QStringLiteral("kod")))
                return QColor();
            const int vt = lines->rows()->value(cell.row(), QStringLiteral("VT")).toInt();
            return vt == 0 ? QColor() : vt == 1 ? QColor(Qt::red) : QColor(Qt::black);
        },
        lines));
    m_tabDoc->installEventFilter(this);
    // The active check switches these keys off while a read-only sale is shown. Insert repeats
    // whichever entry of the add button is current.
    ui::GridKeys::install(m_tabDoc, {.enter = [this] { editCurrentCell(); },
                                     .insert = [this] { m_btnAddSTR->runCurrent(); },
                                     .remove = [this] { btnDelClick(); },
                                     .active = [this] { return !m_readOnly; }});
    connect(m_tabDoc, &QAbstractItemView::doubleClicked, this, [this] { editCurrentCell(); });
    lay->addWidget(m_tabDoc, 1);
    m_editTXT = new ui::CellEditor(m_tabDoc);
    connect(m_editTXT, &ui::CellEditor::committed, this, &TfrmKassa::commitCell);
    // Kept hidden: addFound writes the id of the item being added here, and afterLineChange clears
    // it once the line is in.
    m_strNomEdit = new QLineEdit(right);
    m_strNomEdit->setObjectName(QStringLiteral("StrNomEdit"));
    m_strNomEdit->hide();

    auto* totals = new QHBoxLayout;
    m_stSumSkidka = new QLabel(right);
    m_stSumSkidka->setObjectName(QStringLiteral("stSumSkidka"));
    m_stSumSkidka->setFont(QFont(m_stSumSkidka->font().family(), 14, QFont::Bold));
    m_stITOGO = new QLabel(right);
    m_stITOGO->setObjectName(QStringLiteral("stITOGO"));
    m_stITOGO->setFont(QFont(m_stITOGO->font().family(), 22, QFont::Bold));
    m_stITOGO->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    totals->addWidget(new QLabel(QStringLiteral("СКИДКА:"), right));
    totals->addWidget(ui::labelPlace(m_stSumSkidka, ui::LabelWidth::Grows, right));
    totals->addStretch();
    auto* itogo = new QLabel(QStringLiteral("ИТОГО:"), right);
    itogo->setFont(m_stITOGO->font());
    totals->addWidget(itogo);
    totals->addWidget(ui::labelPlace(m_stITOGO, ui::LabelWidth::Grows, right));
    lay->addLayout(totals);

    m_panBTNBot = new QWidget(right);
    m_panBTNBot->setObjectName(QStringLiteral("panBTNBot"));
    auto* bot = new QHBoxLayout(m_panBTNBot);
    bot->setContentsMargins(0, 0, 0, 0);
    m_btnNewSave = ui::namedButton(QStringLiteral("btnNewSave"), QStringLiteral("Новый"), m_panBTNBot);
    m_btnNewSave->setMinimumSize(150, 48);
    m_btnNewSave->setToolTip(QStringLiteral("F5"));
    connect(m_btnNewSave, &QPushButton::clicked, this, &TfrmKassa::btnNewSaveClick);
    // Watched so that a code scanned while this button has the focus starts the next sale, see
    // eventFilter.
    m_btnNewSave->installEventFilter(this);
    // The payment button needs this box as its parent: KassaFiscal takes the button's
    // parentWidget() as the place that shows the register's state.
    auto* panKassa = new QWidget(m_panBTNBot);
    panKassa->setObjectName(QStringLiteral("PanKassa"));
    auto* kl = new QHBoxLayout(panKassa);
    kl->setContentsMargins(0, 0, 0, 0);
    m_btnKassa = ui::namedButton(QStringLiteral("btnKassa"), QStringLiteral("КАССА"), panKassa);
    m_btnKassa->setMinimumSize(200, 48);
    m_btnKassa->setFont(QFont(m_btnKassa->font().family(), 14, QFont::Bold));
    m_btnKassa->setToolTip(QStringLiteral("F9"));
    connect(m_btnKassa, &QPushButton::clicked, this, &TfrmKassa::btnKassaClick);
    kl->addWidget(m_btnKassa);
    m_btnLoadPRN = new ui::SplitButton(QStringLiteral("Печать"), m_panBTNBot);
    m_btnLoadPRN->setObjectName(QStringLiteral("btnLoadPRN"));
    m_btnLoadPRN->setHintPrefix(QStringLiteral("Печать: "));
    m_btnLoadPRN->addItem(QStringLiteral("Товарный чек - 1хА4"), [this] { btnTovChekClick(); });
    m_btnLoadPRN->addItem(QStringLiteral("Товарный чек - 58мм"), [this] { btnTovChekClick(); });
    m_btnLoadPRN->setMinimumSize(120, 48);
    bot->addWidget(m_btnNewSave);
    bot->addWidget(panKassa);
    bot->addStretch();
    bot->addWidget(m_btnLoadPRN);
    lay->addWidget(m_panBTNBot);
    m_btnLoadPRN->setIndex(0);

    connect(m_listDoc->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { docListRowChanged(); });
}

// ---------------------------------------------------------------------------
// The grid

void TfrmKassa::openLines(bool appended, db::Read* sent) {
    // Without a sale the remembered query texts go too, so the next sale cannot match them and
    // takes the full path below, with its columns laid out anew.
    if (!m_hasSale) {
        m_tabDoc->rows()->clear();
        m_linesSql.clear();
        m_linesAfterSql.clear();
        return;
    }
    // The sale is bound: every sale shown after another of its state is read
    // by one statement, which a server plans once.
    db::Read own = linesRead();
    // A read the caller has already sent is used when there is one; otherwise the one built here
    // is.
    db::Read& read = db::sentOr(sent, own);
    const QString& sql = read.sql();
    // The same lines again (a line added, changed, deleted): read anew into
    // the grid as it is, its columns already laid out. A line appended (a
    // scan) is read alone, after the last one shown.
    if (sql == m_linesSql && m_sale->id() == m_linesSale) {
        // appendLines() is tried first for an appended line; when it returns false, the whole sale
        // is read.
        if (!appended || !appendLines())
            m_tabDoc->open(read);
        return;
    }
    // Reached when the sale or its query text differs from the last one shown. Text, sale and the
    // after-line text are remembered together, because appendLines() runs the last of them for the
    // sale the grid was laid out for.
    m_linesSql = sql;
    m_linesSale = m_sale->id();
    m_linesAfterSql = documents::linesGridSql(*m_sale, kLineColumns, documents::LinesOf::AfterLine);
    documents::GridColumns cols = documents::linesGridKeys(*m_sale, 19);
    for (auto& c : cols) {
        if (c.field == QLatin1String("kod"))
            c.width = 5;
        else if (c.field == QLatin1String("TovarName")) {
            c.caption = QStringLiteral("Наименование");
            c.width = 30;
        }
    }
    cols.push_back({QStringLiteral("kolvo"), QStringLiteral("Кол-во"), 7, QStringLiteral("#,##0.00")});
    cols.push_back({QStringLiteral("cena"), QStringLiteral("Цена"), 8, QStringLiteral("#,##0.00")});
    cols.push_back({QStringLiteral("summa"), QStringLiteral("Сумма"), 10, QStringLiteral("#,##0.00")});
    cols.push_back({QStringLiteral("sklMesto"), QStringLiteral("Место"), 5});
    // Has no caption and no width: the cashier does not need it, but totalsShown sums this field
    // for the discount total.
    cols.push_back({QStringLiteral("sum_skd"), {}, 0, {}, true});
    documents::addMadeProductColumn(cols);
    m_tabDoc->setColumns(cols);
    // Lines of a read-only sale are known by idStr, those of an open one by idStrTMP. Deleting and
    // appending take their key from this field, so it has to suit the state of the sale.
    m_tabDoc->setKeyField(m_sale->isReadOnly() ? QStringLiteral("idStr") : QStringLiteral("idStrTMP"));
    m_tabDoc->open(read);
}

// The read that shows the whole sale, with the sale's id bound as :pLinesDoc and not written into
// the text. That keeps the text equal between sales of one state, which openLines compares.
// Without a sale the read is empty.
db::Read TfrmKassa::linesRead() const {
    if (!m_hasSale)
        return {};
    return db::Read(m_sale->connection(),
                    documents::linesGridSql(*m_sale, kLineColumns, documents::LinesOf::BoundDocument),
                    {{QStringLiteral(":pLinesDoc"), m_sale->id()}});
}

// Reads the lines that come after the last row shown. With three rows whose last key is 57,
// :pAfterLine is 57; an empty grid gives 0, so reading starts from the sale's first line. The
// result tells openLines whether the grid could be extended this way.
bool TfrmKassa::appendLines() {
    const ui::QueryRowsModel* rows = m_tabDoc->rows();
    const int last = rows->rowCount() - 1;
    const int lastId = last < 0 ? 0 : rows->value(last, m_tabDoc->keyField()).toInt();
    return m_tabDoc->refreshAppended(m_linesAfterSql, {{":pLinesDoc", m_sale->id()}, {":pAfterLine", lastId}});
}

// Reads the lines again and puts the cursor back. The row and column are noted before openLines(),
// since reading may move or clear the current cell.
void TfrmKassa::refreshTab(bool toLast, bool appended) {
    const int row = m_tabDoc->currentRowIndex();
    const int column = std::max(0, m_tabDoc->currentIndex().column());
    openLines(appended);
    const int rows = m_tabDoc->rows()->rowCount();
    if (rows == 0)
        return;
    // The old row is held within the new count: after the last of five lines is deleted, row 4
    // becomes min(4, 3) = 3. With toLast, or when no row was current, the cursor goes to the last
    // line.
    const int target = toLast || row < 0 ? rows - 1 : std::min(row, rows - 1);
    int col = column;
    // A hidden column cannot show the cursor, so it moves to the quantity; the max(0, ...) below
    // covers a grid without that column.
    if (m_tabDoc->isColumnHidden(col))
        col = gridColumn(m_tabDoc, QStringLiteral("kolvo"));
    m_tabDoc->setCurrentIndex(m_tabDoc->rows()->index(target, std::max(0, col)));
}

// Takes the totals from the sale's record and not from the grid, so it holds whatever the grid
// shows at the moment. A read sent ahead by the caller is passed on to the record.
void TfrmKassa::RefreshSum(db::Read* sent) {
    if (!m_hasSale) {
        m_stITOGO->clear();
        m_stSumSkidka->clear();
        return;
    }
    showTotals(m_sale->totals(sent));
}

// A discount of zero is shown as an empty label, not as a sum of 0.
void TfrmKassa::showTotals(const LineTotals& t) {
    m_stITOGO->setText(formatPlainMoney(t.summa));
    m_stSumSkidka->setText(t.sumSkd > 0 ? formatPlainMoney(t.sumSkd) : QString());
}

// Common end of every change that gives a refusal text. An empty text means the change was made;
// any other is shown to the cashier, and the grid, the totals and the saved state stay as they
// were.
void TfrmKassa::afterLineChange(const QString& refusal, bool appended) {
    if (!refusal.isEmpty()) {
        ShowMessage(refusal);
        return;
    }
    if (appended) {
        // The grid comes first here because the totals are summed from its rows, which spares a
        // query per scan. In the other branch the record gives the totals, so they do not depend
        // on the grid.
        refreshTab(true, true);
        // The grid, just read, holds every line of the sale.
        if (const std::optional<LineTotals> t = totalsShown(*m_tabDoc->rows()))
            showTotals(*t);
        else
            RefreshSum();
    } else {
        RefreshSum();
        refreshTab(true);
    }
    showHeader();
    SetDocSaved(false);
    if (!m_strNomEdit->text().isEmpty())
        m_strNomEdit->clear();
}

// While the search panel is disabled the focus goes to the new-sale button instead, where
// eventFilter catches the first character of the next code.
void TfrmKassa::focusSearch() {
    if (m_panBTNTop->isEnabled()) {
        m_strSearch->setFocus();
        m_strSearch->selectAll();
    } else if (m_panBTNBot->isEnabled()) {
        m_btnNewSave->setFocus();
    }
}

// For changes made to the lines by others, such as a discount card. The cursor stays on its row,
// unlike after an added line.
void TfrmKassa::linesChangedOutside() {
    RefreshSum();
    refreshTab(false);
    showHeader();
    SetDocSaved(false);
}

// ---------------------------------------------------------------------------
// Search

void TfrmKassa::closeScanner() {
    // The port is shared by the program, so it is closed only while it serves this window's timer;
    // a port opened for another timer is left alone.
    if (gScanPortOpen && gScanTimer == m_timerShtrih)
        CloseScanPort();
}

// The port is closed first in every mode and opened again just for barcode search (2) with a
// serial scanner (type 1). A keyboard scanner, type 2, types into the search line and needs no
// port.
void TfrmKassa::applySearchMode(int mode) {
    kSelSearch = mode;
    m_searchButtons[mode]->setChecked(true);
    closeScanner();
    if (mode == 2 && gTypeSkanerShtrih == 1)
        openScanPortTold(m_timerShtrih, gNumComPortShtrih);
    if (m_panBTNTop->isEnabled()) {
        m_strSearch->setFocus();
        m_strSearch->selectAll();
    }
}

void TfrmKassa::SearchTovar() {
    if (m_strSearch->text().isEmpty())
        return;
    // An open sale is moved to the present moment before the lookup, because the item is looked up
    // as of the sale's date.
    if (m_hasSale && !m_readOnly)
        m_sale->setDate(db::clockNow(m_sale->connection()));
    // A keyboard scanner types the code and Enter: the item goes in at once.
    const bool addAtOnce = kSelSearch == 2 && gTypeSkanerShtrih == 2;
    // With a keyboard scanner scanToLine() finds and adds the goods in one step. The general
    // lookup follows when the sale takes no lines now or the code is not goods, and it may find a
    // made product or start a new sale through AddSearchSTR().
    if (!addAtOnce || !takesLinesNow() || !scanToLine()) {
        TTovarLookup r;
        FindTovarByCode(m_strSearch->text().left(250), kSelSearch, r, m_hasSale ? m_sale->date() : db::clockNow());
        showFound(r.ID, r.kind, r.name, r.stock);
        // In the other modes the item is only shown and remembered; a later AddSearchSTR() adds
        // it.
        if (r.ID < 0 || !addAtOnce)
            return;
        AddSearchSTR();
    }
    m_strSearch->setFocus();
    selectWhole(m_strSearch);
}

void TfrmKassa::keepFound(int id, int kind) {
    // The tags hold what the fields hold: set only when it changes (a
    // property is looked up by its name).
    if (id != m_foundId)
        ui::setTag(m_strResultSearch, id);
    if (kind != m_foundKind)
        ui::setTag(m_btnAddSTR, kind);
    m_foundId = id;
    m_foundKind = kind;
}

// A negative id shows the not-found text and is remembered as well, so that AddSearchSTR(), which
// wants an id above zero, cannot add the item of an earlier search.
void TfrmKassa::showFound(int id, int kind, const QString& name, double stock) {
    keepFound(id, kind);
    m_strResultSearch->setText(id < 0 ? kNotFound
                                      : QStringLiteral("Ост.: ") + formatPlainMoney(stock) + QStringLiteral(" --> ") + name);
}

// Drops the id and leaves the kind as it was: without an id above zero the kind is not used.
void TfrmKassa::forgetFound() {
    keepFound(-1, m_foundKind);
    m_strResultSearch->clear();
}

bool TfrmKassa::takesLinesNow() const {
    // As ensureSaleForAdd() finds it, without starting a new sale.
    return m_hasSale && !m_readOnly && m_panBTNTop->isEnabled() && (m_editing || !m_listDoc->isEmpty());
}

// Finds the scanned goods and adds them in one call to the record. Returns whether the code was
// dealt with, not whether a line was added: a refused item gives true, so SearchTovar() does not
// look the same code up again.
bool TfrmKassa::scanToLine() {
    // A pending quantity of 0 means none was asked for, and one piece is sold.
    const double kolvo = m_pendingKolvo != 0 ? m_pendingKolvo : 1;
    // Without a discount the goods are one line more at the end.
    const bool appends = m_sale->discountPercent() == 0;
    TillSaleRecord::Scanned found;
    const QString refusal = m_sale->scanGoods(m_strSearch->text(), kolvo, found);
    // Leaves m_pendingKolvo untouched, so the lookup that follows in SearchTovar() still adds with
    // the quantity asked for.
    if (found.ID < 0)
        return false;
    showFound(found.ID, 0, found.name, found.stock);
    m_pendingKolvo = 0;
    // A product is never sold as goods here: nothing is added, nothing said.
    if (refusal != SaleRecord::kProductRefused)
        afterLineChange(refusal, appends);
    return true;
}

// Empties the queue of codes from the port, since several may have come before the timer ran. The
// card button is looked at anew for every code: a card found releases it in cardRecord(), and the
// next code in the same queue is then taken as goods.
void TfrmKassa::TimerShtrihTimer() {
    m_timerShtrih->stop();
    while (const auto code = gScanText.take()) {
        if (m_btnDCard->isChecked()) {
            m_fiscal->cardRecord(*code);
            continue;
        }
        // The code is already out of the queue, so one that arrives while the search panel is
        // disabled is dropped and not kept for the next sale.
        if (gTypeSkanerShtrih != 1 || !m_panBTNTop->isEnabled())
            continue;
        m_strSearch->setText(*code);
        SearchTovar();
        // SearchTovar() adds the item itself for a keyboard scanner only; for a serial one it just
        // finds it, and the line is added here.
        if (!(kSelSearch == 2 && gTypeSkanerShtrih == 2))
            AddSearchSTR();
    }
    m_strSearch->selectAll();
}

// Starts a new sale when there is none, the list is empty or the one shown is read-only, unless a
// sale is being edited. The state is then checked again, because what counts is whether lines can
// go in after NewDoc().
bool TfrmKassa::ensureSaleForAdd() {
    if ((!m_hasSale || m_listDoc->isEmpty() || m_readOnly) && !m_editing)
        NewDoc();
    return m_hasSale && !m_readOnly && m_panBTNTop->isEnabled();
}

// Ctrl+Enter in the search line. It adds the item found last and does not look up the text typed
// since.
void TfrmKassa::askQuantityAndAdd() {
    if (QueryToKolvo == 1) {
        const auto answer =
            InputQuery(QStringLiteral("Запрос количества"), QStringLiteral("Количество:"), QStringLiteral("1"));
        if (answer) {
            bool ok = false;
            const double q = parseNumber(answer->trimmed(), &ok);
            // Written as !(q > 0) so that NaN is refused along with zero and negatives. An answer
            // of 2.5 is kept as 2.5, 0 is refused, and a text that is no number counts as 1.
            if (ok && !(q > 0)) {
                // A sale line's quantity is above zero.
                ShowMessage(TillSaleRecord::kQuantityNotPositive);
                return;
            }
            m_pendingKolvo = ok ? q : 1;
        }
    }
    AddSearchSTR();
    focusSearch();
}

void TfrmKassa::AddSearchSTR() {
    if (m_foundId <= 0)
        return;
    addFound(m_foundId, m_foundKind);
}

// Adds an item by its id, with kind 1 for a made product and goods otherwise. Search and the
// single-item pickers both end here.
void TfrmKassa::addFound(int id, int kind) {
    const double kolvo = m_pendingKolvo != 0 ? m_pendingKolvo : 1;
    // Cleared before the first return, so that a quantity meant for this item cannot pass to the
    // next one.
    m_pendingKolvo = 0;
    if (!ensureSaleForAdd())
        return;
    m_strNomEdit->setText(QString::number(id));
    if (kind == 1) {
        afterLineChange(m_sale->addProduct(id, kolvo));
        return;
    }
    // Without a discount the goods are one line more at the end; a discount
    // prices every line again.
    const bool appends = m_sale->discountPercent() == 0;
    const QString refusal = m_sale->addGoods(id, kolvo);
    // A product is never sold as goods here: nothing is added, nothing said.
    if (refusal == SaleRecord::kProductRefused)
        return;
    afterLineChange(refusal, appends);
}

// ---------------------------------------------------------------------------
// Pickers

void TfrmKassa::N_AddOneTovClick() {
    refbooks::TfrmDSprMR picker(this);
    picker.SetKindSpr(spr::Tovar);
    picker.SetModeSelect(1);
    picker.resize(size());
    const bool ok = ui::execDialog(picker) == QDialog::Accepted && picker.ChosenID() > 0;
    // Done after a cancel too: the item of an earlier search must not be added by the next
    // AddSearchSTR().
    forgetFound();
    if (ok)
        addFound(picker.ChosenID(), 0);
}

void TfrmKassa::N_AddMultyTovClick() {
    // The sale has to exist before the picker opens, since the picker's context takes its price
    // type, discount and date.
    if (!ensureSaleForAdd())
        return;
    refbooks::gSelContext = refbooks::TSelContext{0, m_sale->priceType(), m_sale->discountPercent(), 0,
                                                  0, m_sale->date(),      refbooks::seldop::Sale};
    refbooks::TfrmDSprMR picker(this);
    picker.SetKindSpr(spr::Tovar);
    picker.SetModeSelect(2);
    picker.resize(size());
    const bool ok = ui::execDialog(picker) == QDialog::Accepted && picker.ChosenID() > 0;
    forgetFound();
    if (!ok)
        return;
    // In this mode the chosen id is the code of a whole selection, not of an item; the rows are
    // read by it and the selection is finished by it.
    const int code = picker.ChosenID();
    // The chosen rows become lines through the record, priced as chosen.
    for (const refbooks::SelectedRow& r : refbooks::readSelection(code)) {
        // Rows without a quantity above zero make no line, in keeping with the rule for typed
        // quantities.
        if (r.kolvo <= 0)
            continue;
        m_sale->addLine({{QStringLiteral("id_tovar"), r.id_element},
                         {QStringLiteral("kolvo"), r.kolvo},
                         {QStringLiteral("cena"), r.cena.isNull() ? 0.0 : r.cena.toDouble()},
                         {QStringLiteral("summa"), r.summa.isNull() ? 0.0 : r.summa.toDouble()},
                         {QStringLiteral("vid_tov"), r.vid_tov},
                         {QStringLiteral("sum_skd"), 0.0}});
    }
    // Comes after the loop, when all the chosen rows have been read and made into lines.
    refbooks::finishSelection(m_strNomEdit, code);
    m_sale->linesTakenOver();
    afterLineChange({});
}

// Picks a made product as of the sale's date, or of the present moment without a sale, and adds it
// as kind 1, which sends it to addProduct().
void TfrmKassa::N_AddProdClick() {
    TfrmSprSelProd picker(this);
    picker.setDateMax(m_hasSale ? m_sale->date() : db::clockNow());
    picker.resize(size());
    const bool ok = ui::execDialog(picker) == QDialog::Accepted && picker.selectedId() > 0;
    forgetFound();
    if (ok)
        addFound(picker.selectedId(), 1);
}

// ---------------------------------------------------------------------------
// In-grid edits and deletion

QLineEdit* TfrmKassa::cellEditor() const {
    return m_editTXT->edit();
}

void TfrmKassa::editCurrentCell() {
    if (!m_hasSale || m_readOnly || m_tabDoc->isEmpty())
        return;
    QModelIndex cell = m_tabDoc->currentIndex();
    if (!cell.isValid())
        return;
    const QString field = gridField(m_tabDoc, cell.column());
    const bool price = field == QLatin1String("cena");
    // The quantity can be edited in any open sale, the price only when the sale allows it. Every
    // other cell leads to the quantity of the same line.
    if (field != QLatin1String("kolvo") && !(price && m_sale->mayChangePrice())) {
        // Enter elsewhere edits the quantity of the line.
        cell = m_tabDoc->rows()->index(cell.row(), gridColumn(m_tabDoc, QStringLiteral("kolvo")));
        m_tabDoc->setCurrentIndex(cell);
    }
    // The editor carries the line's key, so commitCell() changes that line by its key and not by
    // its row number.
    m_editTXT->open(cell,
                    formatNumber(m_tabDoc->rows()->value(cell.row(), gridField(m_tabDoc, cell.column())).toDouble()),
                    m_tabDoc->rows()->value(cell.row(), QStringLiteral("idStrTMP")));
}

// Checks the sale again, because it may have changed since the editor was opened. A text that is
// no number, or a quantity not above zero, is told to the cashier and changes nothing. A price of
// 0 gets past these checks; editLine() has the last word and its refusal is shown.
void TfrmKassa::commitCell(const QVariant& rowKey, int column, const QString& text) {
    if (!m_hasSale || m_readOnly)
        return;
    const QString field = gridField(m_tabDoc, column);
    const int key = rowKey.toInt();
    bool ok = false;
    const double v = parseNumber(text, &ok);
    if (!ok) {
        ShowMessage(QStringLiteral("Значение \"") + text + QStringLiteral("\" не является числом!"));
        return;
    }
    if (field == QLatin1String("kolvo") && !(v > 0)) {
        ShowMessage(TillSaleRecord::kQuantityNotPositive);
        return;
    }
    afterLineChange(m_sale->editLine(key, field, v));
    m_tabDoc->setFocus();
}

void TfrmKassa::btnDelClick() {
    if (!m_hasSale || m_readOnly || m_tabDoc->isEmpty())
        return;
    const int key = m_tabDoc->currentId();
    // No usable key means no line to delete.
    if (key <= 0)
        return;
    m_sale->removeLine(key);
    RefreshSum();
    // Keeps the cursor at the same row, which now holds the line after the deleted one, or the new
    // last line.
    refreshTab(false);
    SetDocSaved(false);
}

// ---------------------------------------------------------------------------
// Keys

bool TfrmKassa::eventFilter(QObject* watched, QEvent* event) {
    // Handles the keys of the search line, the grid, the new-sale button and the list of sales.
    // Returning true swallows the key; what is not handled goes on to the base class.
    if (event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (watched == m_strSearch) {
        // Tested before plain Enter, since the enter flag is set with Ctrl held as well.
        if (enter && (k->modifiers() & Qt::ControlModifier)) {
            askQuantityAndAdd();
            return true;
        }
        if (enter) {
            SearchTovar();
            // Needed here because SearchTovar() returns early when it does not add the item; the
            // next code typed then replaces this one.
            selectWhole(m_strSearch);
            return true;
        }
        if (k->key() == Qt::Key_Down && !m_tabDoc->isEmpty()) {
            m_tabDoc->setFocus();
            return true;
        }
    } else if (watched == m_tabDoc) {
        if (m_readOnly)
            return QMainWindow::eventFilter(watched, event);
        // Up leaves the grid from its first row, and also when there is no current row, where the
        // index is below zero.
        if (k->key() == Qt::Key_Escape || (k->key() == Qt::Key_Up && m_tabDoc->currentRowIndex() <= 0)) {
            m_strSearch->setFocus();
            m_strSearch->selectAll();
            return true;
        }
    } else if (watched == m_btnNewSave && !m_editing && !k->text().isEmpty() && k->text().at(0).isPrint() &&
               !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // The next customer's first code, scanned while the posted sale is
        // shown: it starts the new sale instead of being lost.
        NewDoc();
        // The key caught here would otherwise be lost to the button. For a code 4607 the 4 is
        // inserted by hand, and 607 follows into the search line, which has the focus by then.
        if (m_panBTNTop->isEnabled()) {
            m_strSearch->setFocus();
            m_strSearch->insert(k->text());
        }
        return true;
    } else if (watched == m_listDoc && enter) {
        // Enter in the list shows the sale and moves to the new-sale button, from where the next
        // scanned code starts a sale.
        docListRowChanged();
        m_btnNewSave->setFocus();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace lv::cashdesk
