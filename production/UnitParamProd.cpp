/*
 * Edits one production line through a LineParams object held in m_line, which supplies the SQL of
 * the four grids and does most of the writes. The grid handlers share one path: pick or type a
 * value, ask mayChange(), write through m_line, refresh the grid and, where a new calculation is
 * needed, raise m_changed. That flag swaps "Закрыть" for "Применить" and blocks Esc. It is settled
 * either by entering "Материалы", which runs the calculation callback, or by "Применить", which
 * saves the summary and leaves the calculation to the caller. LoadLine must run first, since the
 * handlers do nothing while m_line is null.
 */
#include "production/UnitParamProd.h"

#include "core/app/Globals.h"
#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/kinds/Kinds.h"
#include "core/production/NumberText.h"
#include "core/services/Rights.h"
#include "core/util/Messages.h"
#include "documents/DocParts.h"
#include "platform/CellEditor.h"
#include "platform/DataGrid.h"
#include "platform/GridDelegate.h"
#include "platform/GridKeys.h"
#include "platform/ModalRun.h"
#include "refbooks/UnitDSprMR.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace lv::production {

// Asked before a material's quantity is edited or a material is deleted, when LineParams says that
// this change would end the automatic calculation of the line.
const QString TfrmParamProd::kManualComposition =
    QStringLiteral("Ручное изменение состава изделия приведет\rк НЕВОЗМОЖНОСТИ дальнейшего автоматического "
                   "расчета\rрасхода по данной позиции изделия. ПРОДОЛЖИТЬ?");
const QString TfrmParamProd::kAskDeleteMaterial = QStringLiteral("Хотите удалить материал?");

namespace {
using Col = ui::QueryRowsModel::Column;
// Makes a column that is loaded but not shown, so that handlers can read keys and flags by field
// name. Hidden columns still count in column indexes.
Col hidden(const char* f) {
    return Col{QString::fromLatin1(f), {}, 0, {}, true};
}
} // namespace

// The window flags leave a title bar without a close button, so the user leaves by the dialog's
// own buttons or by Esc, and both respect pending changes.
TfrmParamProd::TfrmParamProd(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmParamProd"));
    setWindowTitle(QStringLiteral("Параметры изделия"));
    pcParProd = new QTabWidget(this);
    pcParProd->setObjectName(QStringLiteral("pcParProd"));

    auto* vars = new QWidget(pcParProd);
    auto* varsLay = new QHBoxLayout(vars);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Простые переменные"), vars));
    TabT1 = new ui::DataGrid(vars);
    TabT1->setObjectName(QStringLiteral("TabT1"));
    TabT1->setKeyField(QStringLiteral("PeremID"));
    // TabT1DblClick opens the editor at column 3, which is ZnachAA here: PeremID 0, name 1, bukva
    // 2, ZnachAA 3. A column added before it must move that index too.
    TabT1->setColumns({hidden("PeremID"), Col{QStringLiteral("name"), QStringLiteral("Параметр"), 16},
                       Col{QStringLiteral("bukva"), QStringLiteral("Перем."), 6, {}, false, false, Qt::AlignCenter},
                       Col{QStringLiteral("ZnachAA"), QStringLiteral("Значение"), 10}});
    left->addWidget(TabT1);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Переменные выбора"), vars));
    TabT2 = new ui::DataGrid(vars);
    TabT2->setObjectName(QStringLiteral("TabT2"));
    TabT2->setKeyField(QStringLiteral("NameID"));
    // ZnachBB is column 2, the cell over which TabT2DblClick lays the combo box.
    TabT2->setColumns({hidden("NameID"), Col{QStringLiteral("name"), QStringLiteral("Параметр"), 16},
                       Col{QStringLiteral("ZnachBB"), QStringLiteral("Значение"), 12}});
    right->addWidget(TabT2);
    // A child of the viewport, not of the grid, so that the rectangle from visualRect() can be
    // used as its geometry without conversion.
    cSelectBB = new QComboBox(TabT2->viewport());
    cSelectBB->setObjectName(QStringLiteral("cSelectBB"));
    cSelectBB->hide();
    varsLay->addLayout(left);
    varsLay->addLayout(right);
    pcParProd->addTab(vars, QStringLiteral("Переменные"));

    tabMat = new ui::DataGrid(pcParProd);
    tabMat->setObjectName(QStringLiteral("tabMat"));
    Col kolvo{QStringLiteral("kolvo"), QStringLiteral("Кол-во"), 10};
    // The order matters to tabMatDblClick, which edits column 4: ID 0, kod 1, name 2, EdIzm 3,
    // kolvo 4.
    tabMat->setColumns({hidden("ID"), Col{QStringLiteral("kod"), QStringLiteral("Код"), 7},
                        Col{QStringLiteral("name"), QStringLiteral("Наименование"), 33},
                        Col{QStringLiteral("EdIzm"), QStringLiteral("Ед. изм."), 7, {}, false, false, Qt::AlignCenter},
                        kolvo, hidden("type_calc")});
    // The quantity of a material the calculation did not write is framed,
    // in red for one added by hand.
    tabMat->setItemDelegate(new ui::FramedCells(
        [this](const QModelIndex& cell) {
            const ui::QueryRowsModel* rows = tabMat->rows();
            if (cell.column() != rows->fieldIndex(QStringLiteral("kolvo")))
                return QColor();
            const int kind = rows->value(cell.row(), QStringLiteral("type_calc")).toInt();
            // An invalid colour means no frame. So type_calc 0 gives a plain cell, 2 a red frame
            // and any other value, such as 1, a black one.
            return kind == 0 ? QColor() : kind == 2 ? QColor(Qt::red) : QColor(Qt::black);
        },
        tabMat));
    pcParProd->addTab(tabMat, QStringLiteral("Материалы"));

    tabTZ = new ui::DataGrid(pcParProd);
    tabTZ->setObjectName(QStringLiteral("tabTZ"));
    // Columns 0 to 2 describe the calculated material, 3 and 4 the actual one. tabTZDblClick
    // decides which of the two to replace by this split.
    tabTZ->setColumns({hidden("ID"), hidden("id_mat_old"),
                       Col{QStringLiteral("NameOLD"), QStringLiteral("Расчетный материал"), 35}, hidden("id_mat_new"),
                       Col{QStringLiteral("NameNEW"), QStringLiteral("Действительный материал"), 40}});
    pcParProd->addTab(tabTZ, QStringLiteral("Таблица замены"));

    auto* bottom = new QHBoxLayout;
    btnAdd = new QPushButton(QStringLiteral("Добавить строку"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnDel = new QPushButton(QStringLiteral("Удалить строку"), this);
    btnDel->setObjectName(QStringLiteral("btnDel"));
    auto* typeCaption = new QLabel(QStringLiteral("Тип цен:"), this);
    stTypeCena = new QLabel(this);
    stTypeCena->setObjectName(QStringLiteral("stTypeCena"));
    stTypeCena->setToolTip(QStringLiteral("Тип цен комплектующих при расчете цены изделия"));
    stTypeCena->setFrameShape(QFrame::StyledPanel);
    stTypeCena->setMinimumWidth(160);
    btnSelTC = documents::pickButton(QStringLiteral("btnSelTC"), QStringLiteral("Выбрать тип цен"), this);
    btnNameProd = new QPushButton(QStringLiteral("Наименование"), this);
    btnNameProd->setObjectName(QStringLiteral("btnNameProd"));
    btnNameProd->setToolTip(QStringLiteral("Изменить наименование изделия"));
    btnShtrich = new QPushButton(QStringLiteral("Штрихкод"), this);
    btnShtrich->setObjectName(QStringLiteral("btnShtrich"));
    btnOk = new QPushButton(QStringLiteral("Применить"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    for (QWidget* w :
         std::initializer_list<QWidget*>{btnAdd, btnDel, typeCaption, stTypeCena, btnSelTC, btnNameProd, btnShtrich})
        bottom->addWidget(w);
    bottom->addStretch();
    bottom->addWidget(btnOk);
    bottom->addWidget(btnClose);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(pcParProd);
    lay->addLayout(bottom);
    resize(720, 420);

    m_valueEditor = new ui::CellEditor(TabT1, QStringLiteral("EditTXT"));
    m_matEditor = new ui::CellEditor(tabMat, QStringLiteral("MatEditTXT"));
    // The key is the PeremID handed over when the editor was opened, so the value goes to that
    // variable even if the current row has moved since. mayChange() is asked here and not on
    // opening, so looking into a cell leaves the order untouched.
    connect(m_valueEditor, &ui::CellEditor::committed, this, [this](const QVariant& key, int, const QString& text) {
        if (!m_line || !mayChange())
            return;
        m_line->setSimpleValue(key.toInt(), text);
        TabT1->refresh();
        SetChanged(true);
    });
    connect(m_matEditor, &ui::CellEditor::committed, this, [this](const QVariant& key, int, const QString& text) {
        bool ok = false;
        // Text that does not parse as a number is dropped without a message, before mayChange()
        // gets to do anything to the order.
        const double v = textToFloat(controlData(text.trimmed()), kDecimalSeparator, &ok);
        if (!m_line || !ok || !mayChange())
            return;
        // The mode is read before the write because setting a quantity may change it. The line
        // becomes pending only if the mode is below 2 both before and after: going from 1 to 2
        // leaves the flag as it was.
        const bool wasAutomatic = m_line->mode() < 2;
        m_line->setMaterialQuantity(key.toInt(), v);
        tabMat->refresh();
        if (wasAutomatic && m_line->mode() < 2)
            SetChanged(true);
    });
    // activated fires on a user's pick and not on setCurrentIndex(), so filling the list in
    // TabT2DblClick commits nothing.
    connect(cSelectBB, &QComboBox::activated, this, [this] { commitChoice(); });

    // These two grids get their Enter key from eventFilter. The materials and substitution grids
    // use GridKeys instead, as they also need Insert and Delete.
    for (ui::DataGrid* g : {TabT1, TabT2})
        g->installEventFilter(this);
    ui::GridKeys::install(tabMat, {.enter = [this] { tabMatDblClick(); },
                                   .insert = [this] { btnAddClick(); },
                                   .remove = [this] { btnDelClick(); }});
    ui::GridKeys::install(tabTZ, {.enter = [this] { tabTZDblClick(); },
                                  .insert = [this] { btnAddClick(); },
                                  .remove = [this] { btnDelClick(); }});
    cSelectBB->installEventFilter(this);
    connect(TabT1, &QTableView::doubleClicked, this, &TfrmParamProd::TabT1DblClick);
    connect(TabT2, &QTableView::doubleClicked, this, &TfrmParamProd::TabT2DblClick);
    connect(tabMat, &QTableView::doubleClicked, this, &TfrmParamProd::tabMatDblClick);
    connect(tabTZ, &QTableView::doubleClicked, this, &TfrmParamProd::tabTZDblClick);
    connect(pcParProd, &QTabWidget::currentChanged, this, &TfrmParamProd::pcParProdChange);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmParamProd::btnAddClick);
    connect(btnDel, &QPushButton::clicked, this, &TfrmParamProd::btnDelClick);
    connect(btnSelTC, &QToolButton::clicked, this, &TfrmParamProd::btnSelTCClick);
    connect(btnNameProd, &QPushButton::clicked, this, &TfrmParamProd::btnNameProdClick);
    connect(btnShtrich, &QPushButton::clicked, this, &TfrmParamProd::btnShtrichClick);
    connect(btnOk, &QPushButton::clicked, this, &TfrmParamProd::btnOkClick);
    // Closing by the button ends as Accepted, just like "Применить", so the result code does not
    // tell the two apart; isChanged() does.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    SetChanged(false);
    // No signal comes for the tab that is already current, so the buttons are matched to it by
    // hand. With m_line still null nothing is calculated.
    pcParProdChange();
}

TfrmParamProd::~TfrmParamProd() = default;

// Keeps one of the two leaving buttons visible at a time. The flag means that a new calculation is
// due, not that data is unsaved: values and choices are already written when it is raised.
void TfrmParamProd::SetChanged(bool changed) {
    m_changed = changed;
    btnOk->setVisible(changed);
    btnClose->setVisible(!changed);
}

// QDialog routes a window close through reject() as well, so a close request from the system is
// held back by the same test.
void TfrmParamProd::reject() {
    // Esc leaves as "Закрыть" does, never past pending changes.
    if (!m_changed)
        QDialog::reject();
}

// Call this last before a write, after input is checked and questions are answered, because the
// callback may act on the order and not just look at it. An empty answer allows the write. An
// answer of blanks refuses it silently: trimmed it is empty, so no message appears, but untrimmed
// it is not, so the result is false.
bool TfrmParamProd::mayChange() {
    if (!m_beforeChange)
        return true;
    const QString refused = m_beforeChange();
    if (!refused.trimmed().isEmpty())
        ShowMessage(refused);
    return refused.isEmpty();
}

// Replaces the line object and opens the four grids on its SQL. The pending flag is not touched
// here.
void TfrmParamProd::LoadLine(int lineId) {
    m_line = std::make_unique<LineParams>(lineId);
    // For an ID with no line, m_line is set but the grids stay unopened. That is why btnOkClick
    // asks exists() again before saving.
    if (!m_line->exists())
        return;
    btnShtrich->setToolTip(QStringLiteral("Изменить штрихкод:") + m_line->barcode());
    setWindowTitle(QStringLiteral("Параметры изделия: ") + m_line->name());
    // The line's own price type wins. At 0 or below, the current user's default is taken, and it
    // reaches the line when saveSummary is called.
    m_priceType = m_line->priceType() > 0 ? m_line->priceType() : GetDefOption(gUser.ID, defopt::TypeCenaRaschod).ID;
    stTypeCena->setText(priceTypeName());
    TabT1->open(m_line->simpleSql());
    TabT2->open(m_line->choiceSql());
    tabMat->open(m_line->materialsSql());
    tabTZ->open(m_line->substitutionsSql(), LineParams::substitutionsParams());
    TabT1->setFocus();
}

QString TfrmParamProd::priceTypeName() const {
    return db::scalar(QStringLiteral("SELECT name FROM tTypeCena WHERE ID=%1").arg(m_priceType)).toString();
}

void TfrmParamProd::refreshAll() {
    for (ui::DataGrid* g : {TabT1, TabT2, tabMat, tabTZ})
        g->refresh();
}

// Runs on each tab change and once from the constructor. Price type, name and barcode belong to
// the first tab; adding and deleting rows belong to the other two.
void TfrmParamProd::pcParProdChange() {
    const bool first = pcParProd->currentIndex() == 0;
    for (QWidget* w : std::initializer_list<QWidget*>{stTypeCena, btnSelTC, btnNameProd, btnShtrich})
        w->setVisible(first);
    btnAdd->setVisible(!first);
    btnDel->setVisible(!first);
    // Index 1 is "Материалы". Going from the variables straight to the substitution table
    // calculates nothing and leaves the changes pending.
    if (pcParProd->currentIndex() == 1 && m_line && m_changed) {
        // The materials shown are those of the values just chosen.
        if (m_calculate)
            m_calculate(m_line->lineId());
        // Clearing the flag hides "Применить", so the summary and price type that button would
        // have saved are written here. The grids are refreshed last, to show the state after both
        // steps.
        SetChanged(false);
        m_line->saveSummary(m_priceType);
        refreshAll();
    }
}

void TfrmParamProd::TabT1DblClick() {
    if (!m_line || TabT1->isEmpty())
        return;
    const QModelIndex cell = TabT1->model()->index(TabT1->currentRowIndex(), 3);
    // A null value opens as empty text rather than as 0, so that a variable with no value can be
    // told from one set to zero.
    m_valueEditor->open(cell,
                        TabT1->currentValue(QStringLiteral("ZnachAA")).isNull()
                            ? QString()
                            : floatToText(TabT1->currentValue(QStringLiteral("ZnachAA")).toDouble()),
                        TabT1->currentValue(QStringLiteral("PeremID")));
}

// Fills the combo box with the options of the current row's parameter and lays it over the value
// cell. Nothing is written until commitChoice().
void TfrmParamProd::TabT2DblClick() {
    if (!m_line || TabT2->isEmpty())
        return;
    // Remembered because commitChoice() may run after a click has already moved the grid to
    // another row.
    m_choiceParam = TabT2->currentValue(QStringLiteral("NameID")).toInt();
    m_choiceRow = TabT2->currentRowIndex();
    cSelectBB->clear();
    // Stands for no choice, with 0 as its ID. As the first item added it becomes current by
    // itself, and stays so if the stored option is not in the list.
    cSelectBB->addItem(LineParams::kNone, 0);
    const int chosen = m_line->chosenOption(m_choiceParam);
    for (const auto& [id, name] : m_line->options(m_choiceParam)) {
        cSelectBB->addItem(name, id);
        if (id == chosen)
            cSelectBB->setCurrentIndex(cSelectBB->count() - 1);
    }
    const QRect r = TabT2->visualRect(TabT2->model()->index(m_choiceRow, 2));
    // The box may outgrow the cell so that its text stays readable: a cell 90 wide gets 120, one
    // 150 wide gets 152.
    cSelectBB->setGeometry(r.left(), r.top(), std::max(r.width() + 2, 120),
                           std::max(r.height(), cSelectBB->sizeHint().height()));
    cSelectBB->show();
    cSelectBB->setFocus();
}

// Reached from a pick in the list, from Enter and from loss of focus, often twice for one choice.
// The visibility test lets the first call through and stops the rest.
void TfrmParamProd::commitChoice() {
    if (!cSelectBB->isVisible())
        return;
    // Must come before the focus moves: the focus-out event caused here leads back into this
    // method, which then finds the box hidden and returns.
    cSelectBB->hide();
    TabT2->setFocus();
    if (!m_line || m_choiceParam <= 0)
        return;
    const int option = cSelectBB->currentData().toInt();
    // An unchanged option ends here, before mayChange(), so opening the box and leaving it does
    // not disturb the order.
    if (option == m_line->chosenOption(m_choiceParam))
        return;
    if (!mayChange())
        return;
    m_line->choose(m_choiceParam, option);
    TabT2->refresh();
    SetChanged(true);
}

void TfrmParamProd::tabMatDblClick() {
    if (!m_line || tabMat->isEmpty())
        return;
    const int id = tabMat->currentValue(QStringLiteral("ID")).toInt();
    // Asked before the editor opens, so the user does not type a quantity and then learn what it
    // costs. The write itself waits for the editor's commit.
    if (m_line->changeEndsAutomatic(id) && !AskYesNo(kManualComposition, MsgType::Warning))
        return;
    m_matEditor->open(tabMat->model()->index(tabMat->currentRowIndex(), 4),
                      floatToText(tabMat->currentValue(QStringLiteral("kolvo")).toDouble()), id);
}

void TfrmParamProd::tabTZDblClick() {
    if (!m_line || tabTZ->isEmpty())
        return;
    // A double click on NameOLD (column 2) replaces the calculated material, one on NameNEW
    // (column 4) the actual one.
    const bool old = tabTZ->currentIndex().column() <= 2;
    const int row = tabTZ->currentValue(QStringLiteral("ID")).toInt();
    const int goods = pickGoods();
    // The picker comes first, so cancelling it does not reach the callback behind mayChange().
    if (goods <= 0 || !mayChange())
        return;
    m_line->setSubstitution(row, old, goods);
    tabTZ->refresh();
    SetChanged(true);
}

// Returns the ID chosen in the goods list, or 0 when the user cancels. Callers treat 0 and below
// as nothing chosen.
int TfrmParamProd::pickGoods() {
    refbooks::TfrmDSprMR picker(this);
    picker.SetKindSpr(spr::Tovar);
    picker.SetModeSelect(1);
    picker.resize(700, 450);
    if (ui::execDialog(picker) != QDialog::Accepted)
        return 0;
    return picker.ChosenID();
}

void TfrmParamProd::btnAddClick() {
    // The Insert key of both row grids also ends here. The variables tab has no rows to add.
    if (!m_line || pcParProd->currentIndex() == 0)
        return;
    const bool materials = pcParProd->currentIndex() == 1;
    const int goods = pickGoods();
    if (goods <= 0 || !mayChange())
        return;
    const bool added = materials ? m_line->addMaterial(goods) : m_line->addSubstitution(goods);
    if (!added) {
        ShowMessage(LineParams::kNotAllowed);
        return;
    }
    refreshAll();
    // A substitution makes a calculation due in any mode. An added material does so only if the
    // mode, read after the addition, is still below 2.
    if (!materials || m_line->mode() < 2)
        SetChanged(true);
}

// Deletes the current row of the visible tab. For a material the questions come in order: the
// deletion itself, then the loss of automatic calculation, then mayChange(). A no at any step
// leaves the row in place.
void TfrmParamProd::btnDelClick() {
    if (!m_line || pcParProd->currentIndex() == 0)
        return;
    if (pcParProd->currentIndex() == 1) {
        if (tabMat->isEmpty())
            return;
        const int id = tabMat->currentValue(QStringLiteral("ID")).toInt();
        if (!AskDeleteYesNo(kAskDeleteMaterial))
            return;
        if (m_line->changeEndsAutomatic(id) && !AskYesNo(kManualComposition, MsgType::Warning))
            return;
        if (!mayChange())
            return;
        m_line->deleteMaterial(id);
        tabMat->refresh();
        return;
    }
    if (tabTZ->isEmpty() || !mayChange())
        return;
    m_line->deleteSubstitution(tabTZ->currentValue(QStringLiteral("ID")).toInt());
    tabTZ->refresh();
    SetChanged(true);
}

// Holds the new type in m_priceType and shows its name. The write is done by saveSummary, to which
// btnOkClick and pcParProdChange pass it.
void TfrmParamProd::btnSelTCClick() {
    const auto chosen = documents::pickFromList(listkind::TypeCena, this);
    if (!chosen)
        return;
    m_priceType = chosen->ID;
    stTypeCena->setText(chosen->Name);
    if (m_line && m_line->mode() < 2)
        SetChanged(true);
}

void TfrmParamProd::btnNameProdClick() {
    if (!m_line)
        return;
    const auto name =
        InputQuery(QStringLiteral("Смена наименования изделия"), QStringLiteral("Новое наименование:"), m_line->name());
    if (!name || name->isEmpty() || *name == m_line->name())
        return;
    // The writer is asked before anything changes here, so a refusal leaves the line object and
    // the window title with the old name.
    if (m_setName) {
        if (const QString refused = m_setName(m_line->lineId(), *name); !refused.isEmpty()) {
            ShowMessage(refused);
            return;
        }
    }
    m_line->setName(*name);
    setWindowTitle(QStringLiteral("Параметры изделия: ") + *name);
}

void TfrmParamProd::btnShtrichClick() {
    if (!m_line)
        return;
    const auto code =
        InputQuery(QStringLiteral("Смена штрихкода изделия"), QStringLiteral("Новый штрихкод:"), m_line->barcode());
    // Compared after trimming, so retyping the same code with a space around it counts as no
    // change.
    if (!code || code->trimmed().isEmpty() || code->trimmed() == m_line->barcode())
        return;
    if (m_setBarcode) {
        if (const QString refused = m_setBarcode(m_line->lineId(), code->trimmed()); !refused.isEmpty()) {
            ShowMessage(refused);
            return;
        }
    }
    m_line->setBarcode(code->trimmed());
    // The tooltip is the place where the dialog shows the current barcode, so it is rebuilt after
    // each change.
    btnShtrich->setToolTip(QStringLiteral("Изменить штрихкод:") + m_line->barcode());
}

// The pending flag stays raised on purpose of the contract with the caller: isChanged() read after
// the dialog closes tells that the line must still be calculated.
void TfrmParamProd::btnOkClick() {
    if (m_line && m_line->exists())
        m_line->saveSummary(m_priceType);
    accept();
}

bool TfrmParamProd::eventFilter(QObject* watched, QEvent* event) {
    // Opening the drop-down list takes the focus from the box as well. Committing then would hide
    // the box under the user's hand, so a visible list is left alone.
    if (event->type() == QEvent::FocusOut && watched == cSelectBB && !cSelectBB->view()->isVisible()) {
        commitChoice();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (watched == cSelectBB) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            commitChoice();
            return true;
        }
        if (key == Qt::Key_Escape) {
            // Hiding first makes the focus-out that follows find an invisible box, so
            // commitChoice() returns at once and the choice is dropped.
            cSelectBB->hide();
            TabT2->setFocus();
            return true;
        }
        // Other keys, such as the arrows, go on to the combo box itself.
        return false;
    }
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Consuming Enter keeps it from going on to a default button of the dialog.
    if (watched == TabT1 && enter) {
        TabT1DblClick();
        return true;
    }
    if (watched == TabT2 && enter) {
        TabT2DblClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace lv::production
