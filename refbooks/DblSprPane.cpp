/*
 * Shows a reference book of goods or counterparties as a group tree beside a list, with a search
 * box, an information strip and an optional panel of chosen rows. The constructor only lays the
 * widgets out; SetKindSpr must follow to pick the book and fill it, and SetModeSelect comes after
 * that because it builds on the caption and price type set there. The tree and OpenGroup set
 * m_idGroup and m_levelGroup, from which RefreshDoublTab opens the list. Moves in the list reach
 * afterScroll, which puts off the stock and price lookup until the list rests. Search settings are
 * kept in globals, so they outlive the pane.
 */
#include "refbooks/DblSprPane.h"

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/services/Rights.h"
#include "core/util/Messages.h"
#include "platform/DataGrid.h"
#include "platform/FormParts.h"
#include "refbooks/EditRights.h"
#include "refbooks/GroupTreeView.h"
#include "shell/Dispatch.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>
#include <memory>

namespace lv::refbooks {

// Written by setSearchFilter and read back by SetKindSpr for the goods book; the counterparty book
// opens with the box unticked.
bool gSelSearchFilter = false;
// Gives m_btnQueryKolvo its state when SetModeSelect enters multiple choice.
bool gQueryKolvoSel = false;

namespace {
// The constant exists for its initializer, which registers the callback at program start.
const bool searchFlagsReset = registerGlobalsReset([] {
    gSelSearchFilter = false;
    gQueryKolvoSel = false;
});
}

using namespace shell;

namespace {

// The list's first column: a picture of the row's kind on a light ground.
// The icon of a row's kind (group or element), the two made once for the
// list: an icon made anew is decoded anew from its picture at every paint of
// every row, which was most of what a key typed into the search cost.
std::function<QIcon(const QVariant&)> rowKindIcons() {
    // The standard icons come from the application's style, so this must run after QApplication
    // exists.
    QStyle* style = QApplication::style();
    // std::function copies its lambda; the shared pointer lets every copy use the same two icons.
    auto icons = std::make_shared<const std::array<QIcon, 2>>(
        std::array<QIcon, 2>{style->standardIcon(QStyle::SP_DirClosedIcon), style->standardIcon(QStyle::SP_FileIcon)});
    // Any value but GroupRow gets the file icon. An invalid QVariant converts to 0, which is
    // GroupRow, and so shows the folder.
    return [icons](const QVariant& v) { return (*icons)[v.toInt() == dblspr::GroupRow ? 0 : 1]; };
}

const QColor kKindBackground(0xFF, 0xFB, 0xF0);

} // namespace

// The book is not chosen yet, so nothing is loaded here. The menus and their shortcuts belong to
// the MDI host alone.
DblSprPane::DblSprPane(Host host, QWidget* parent) : QWidget(parent), m_host(host) {
    buildUi();
    if (m_host == Host::Mdi)
        buildMenus();
}

DblSprPane::~DblSprPane() = default;

// The tool bar goes on top, the tree beside the list in the middle, the select panel at the
// bottom. The widgets get a parent, so Qt deletes them with the pane. The signals are connected
// last, once the objects they name exist.
void DblSprPane::buildUi() {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(2, 2, 2, 2);

    auto* bar = new QHBoxLayout;
    m_btnNew = ui::toolButton(QStringLiteral("btnNew"), QStringLiteral("Новая запись"), QStyle::SP_FileIcon, this);
    m_btnEdit = ui::toolButton(QStringLiteral("btnEdit"), QStringLiteral("Редактировать запись"),
                               QStyle::SP_FileDialogDetailedView, this);
    m_btnDel = ui::toolButton(QStringLiteral("btnDel"), QStringLiteral("Удалить запись"), QStyle::SP_TrashIcon, this);
    m_btnNewGroup = ui::toolButton(QStringLiteral("btnNewGroup"), QStringLiteral("Новая группа"),
                                   QStyle::SP_FileDialogNewFolder, this);
    m_btnCopy = ui::toolButton(QStringLiteral("btnCopy"), QStringLiteral("Копировать элемент справочника"),
                               QStyle::SP_FileLinkIcon, this);
    m_btnMove = ui::toolButton(QStringLiteral("btnMove"), QStringLiteral("Перенести в группу"),
                               QStyle::SP_FileDialogToParent, this);
    m_btnGroups = ui::toolButton(QStringLiteral("btnGroups"), QStringLiteral("Отключить группы"),
                                 QStyle::SP_FileDialogListView, this);
    m_btnRefresh =
        ui::toolButton(QStringLiteral("btnRefresh"), QStringLiteral("Обновить"), QStyle::SP_BrowserReload, this);
    m_btnColumns = ui::toolButton(QStringLiteral("btnColumns"), QStringLiteral("Выбрать колонки"),
                                  QStyle::SP_FileDialogContentsView, this);
    m_btnRecount = ui::toolButton(QStringLiteral("btnRecount"), QStringLiteral("Пересчитать остатки по фирме"),
                                  QStyle::SP_DialogApplyButton, this);
    m_hide = new QCheckBox(QStringLiteral("Скрыть"), this);
    m_hide->setObjectName(QStringLiteral("cbHide"));
    m_hide->setToolTip(QStringLiteral("Скрыть номенклатуру, которой нет на складах"));
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_btnNew, m_btnEdit, m_btnDel, m_btnNewGroup, m_btnCopy, m_btnMove,
                                         m_btnGroups, m_btnRefresh, m_btnColumns, m_btnRecount, m_hide})
        bar->addWidget(w);
    bar->addSpacing(12);
    m_findField = new QComboBox(this);
    m_findField->setObjectName(QStringLiteral("cbFindField"));
    m_findStr = new QLineEdit(this);
    m_findStr->setObjectName(QStringLiteral("FindStr"));
    m_findStr->setClearButtonEnabled(true);
    m_findStr->setPlaceholderText(QStringLiteral("Поиск"));
    m_filter = new QCheckBox(QStringLiteral("Фильтр"), this);
    m_filter->setObjectName(QStringLiteral("cbFilter"));
    bar->addWidget(m_findField);
    bar->addWidget(m_findStr, 1);
    bar->addWidget(m_filter);
    lay->addLayout(bar);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("TW_Groups"));
    m_tree->setHeaderHidden(true);
    m_grid = new ui::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGrid"));

    m_infoPanel = new QWidget(this);
    m_infoPanel->setObjectName(QStringLiteral("PanelInfo"));
    auto* info = new QHBoxLayout(m_infoPanel);
    info->setContentsMargins(4, 2, 4, 2);
    // The order stock, reserve, price is a contract: setInfo and infoText reach the labels by
    // index 0, 1, 2.
    const char* infoNames[3] = {"stOst", "stReserv", "stCena"};
    const QString infoCaptions[3] = {QStringLiteral("Остаток:"), QStringLiteral("Резерв:"), QStringLiteral("Цена:")};
    for (int i = 0; i < 3; ++i) {
        info->addWidget(new QLabel(infoCaptions[i], m_infoPanel));
        m_info[i] = new QLabel(QStringLiteral("-"), m_infoPanel);
        m_info[i]->setObjectName(QString::fromLatin1(infoNames[i]));
        m_info[i]->setMinimumWidth(90);
        m_info[i]->setFrameShape(QFrame::StyledPanel);
        info->addWidget(m_info[i]);
    }
    info->addStretch();

    auto* right = new QWidget(this);
    auto* rightLay = new QVBoxLayout(right);
    rightLay->setContentsMargins(0, 0, 0, 0);
    rightLay->addWidget(m_grid, 1);
    rightLay->addWidget(m_infoPanel);

    m_selPanel = new QWidget(this);
    m_selPanel->setObjectName(QStringLiteral("PanelSel"));
    auto* selLay = new QHBoxLayout(m_selPanel);
    selLay->setContentsMargins(0, 0, 0, 0);
    m_gridSel = new ui::DataGrid(m_selPanel);
    m_gridSel->setObjectName(QStringLiteral("DBGridSel"));
    selLay->addWidget(m_gridSel, 1);
    auto* selButtons = new QVBoxLayout;
    m_btnAddSel = ui::namedButton(QStringLiteral("btnAddSel"), QStringLiteral("Добавить строку в подбор"), m_selPanel);
    m_btnDelSel = ui::namedButton(QStringLiteral("btnDelSel"), QStringLiteral("Удалить строку из подбора"), m_selPanel);
    m_btnQueryKolvo = new QToolButton(m_selPanel);
    m_btnQueryKolvo->setObjectName(QStringLiteral("btnQueryKolvo"));
    m_btnQueryKolvo->setText(QStringLiteral("Запрашивать количество"));
    m_btnQueryKolvo->setCheckable(true);
    selButtons->addWidget(m_btnAddSel);
    selButtons->addWidget(m_btnDelSel);
    selButtons->addWidget(m_btnQueryKolvo);
    selButtons->addStretch();
    selLay->addLayout(selButtons);
    // Stays hidden until SetModeSelect is called with SelectMany.
    m_selPanel->hide();

    m_vsplit = new QSplitter(Qt::Vertical, this);
    m_vsplit->addWidget(right);
    m_vsplit->addWidget(m_selPanel);
    m_vsplit->setStretchFactor(0, 3);
    m_vsplit->setStretchFactor(1, 1);

    auto* hsplit = new QSplitter(Qt::Horizontal, this);
    hsplit->addWidget(m_tree);
    hsplit->addWidget(m_vsplit);
    hsplit->setStretchFactor(0, 1);
    hsplit->setStretchFactor(1, 3);
    hsplit->setSizes({220, 600});
    lay->addWidget(hsplit, 1);

    // Fills m_btnSelect through the pointer, so it must run before the button is connected below.
    m_selectPanel = ui::addSelectPanel(lay, this, &m_btnSelect);

    // Neither timer is single-shot; each handler stops its own timer first, or it would go on
    // firing. They work as a pair: the first waits 250 ms and notes the scroll counter, the second
    // checks 200 ms later whether it has changed.
    m_timerCalc = new QTimer(this);
    m_timerCalc->setObjectName(QStringLiteral("TimerCalcTime"));
    m_timerCalc->setInterval(250);
    m_timerWork = new QTimer(this);
    m_timerWork->setObjectName(QStringLiteral("TimerWork"));
    m_timerWork->setInterval(200);
    connect(m_timerCalc, &QTimer::timeout, this, &DblSprPane::TimerCalcTimeTimer);
    connect(m_timerWork, &QTimer::timeout, this, &DblSprPane::TimerWorkTimer);

    // This also fires while the tree is being rebuilt or moved by code; treeChanged ignores such
    // calls by m_treeReady.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* cur) { treeChanged(cur); });
    // The connection is to this selection model object. If the grid's model were replaced later,
    // Qt would make a new selection model and afterScroll would have to be connected again.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &DblSprPane::afterScroll);
    ui::onRowDoubleClick(m_grid, [this] { activateRow(); });
    m_grid->installEventFilter(this);
    m_tree->installEventFilter(this);
    m_gridSel->installEventFilter(this);
    // The box leads to the list; a code and Enter are the pane's own (the
    // filter installed last sees the keys first).
    ui::leadSearchToList(m_findStr, m_grid);
    m_findStr->installEventFilter(this);

    connect(m_btnSelect, &QPushButton::clicked, this, &DblSprPane::btnSelectClick);
    connect(m_btnAddSel, &QPushButton::clicked, this, &DblSprPane::btnAddSelClick);
    connect(m_btnDelSel, &QPushButton::clicked, this, &DblSprPane::btnDelSelClick);
    connect(m_btnNew, &QToolButton::clicked, this, &DblSprPane::btnNewClick);
    connect(m_btnEdit, &QToolButton::clicked, this, &DblSprPane::btnEditClick);
    connect(m_btnDel, &QToolButton::clicked, this, &DblSprPane::btnDelClick);
    connect(m_btnNewGroup, &QToolButton::clicked, this, &DblSprPane::btnNewGroupClick);
    connect(m_btnCopy, &QToolButton::clicked, this, &DblSprPane::btnCopyClick);
    connect(m_btnMove, &QToolButton::clicked, this, &DblSprPane::btnMoveClick);
    connect(m_btnGroups, &QToolButton::clicked, this, [this] { SetGroupsOn(!m_groupsOn); });
    connect(m_btnRefresh, &QToolButton::clicked, this, &DblSprPane::RequeryKeepPos);
    connect(m_btnColumns, &QToolButton::clicked, this, &DblSprPane::btnColumnsClick);
    connect(m_btnRecount, &QToolButton::clicked, this, &DblSprPane::btnRecountClick);
    // clicked, unlike toggled, is not emitted by setChecked, so SetKindSpr can set this box
    // without running the handler.
    connect(m_hide, &QCheckBox::clicked, this, &DblSprPane::cbHideClick);
    connect(m_findField, &QComboBox::currentIndexChanged, this, &DblSprPane::setSearchField);
    // toggled is emitted by setChecked as well, so code that sets this box has to block its
    // signals, as SetKindSpr and FindKod do.
    connect(m_filter, &QCheckBox::toggled, this, &DblSprPane::setSearchFilter);
    connect(m_findStr, &QLineEdit::textChanged, this, &DblSprPane::setSearchText);

    if (m_host == Host::Modal) {
        // The modal picker chooses only: nothing is created, edited, copied or deleted.
        for (QToolButton* b : {m_btnNew, m_btnEdit, m_btnDel, m_btnNewGroup, m_btnCopy})
            b->setEnabled(false);
        m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    } else {
        m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
}

void DblSprPane::buildMenus() {
    // Makes one action, hangs it on the list or the tree and keeps it in m_actions by its object
    // name, so the names must be unique.
    auto add = [this](QWidget* on, const QString& name, const QString& caption, const QKeySequence& key,
                      std::function<void()> f) {
        auto* a = new QAction(caption, on);
        a->setObjectName(name);
        a->setShortcut(key);
        // The list and the tree both use Ctrl+N, Ctrl+E and Ctrl+D. This context limits a shortcut
        // to the widget that owns the action, so the same keys do not clash.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QAction::triggered, this, std::move(f));
        on->addAction(a);
        m_actions[name] = a;
    };
    // With this policy Qt builds the context menu from the widget's own actions, in the order they
    // are added below.
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    add(m_grid, QStringLiteral("N_New"), QStringLiteral("Новый"), QKeySequence(QStringLiteral("Ctrl+N")),
        [this] { btnNewClick(); });
    add(m_grid, QStringLiteral("N_Edit"), QStringLiteral("Редактировать"), QKeySequence(QStringLiteral("Ctrl+E")),
        [this] { btnEditClick(); });
    add(m_grid, QStringLiteral("N_Copy"), QStringLiteral("Копировать"), QKeySequence(QStringLiteral("Ctrl+C")),
        [this] { btnCopyClick(); });
    add(m_grid, QStringLiteral("N_Del"), QStringLiteral("Удалить"), QKeySequence(QStringLiteral("Ctrl+D")),
        [this] { btnDelClick(); });
    add(m_grid, QStringLiteral("N_SelAll"), QStringLiteral("Выделить все"), QKeySequence(QStringLiteral("Ctrl+A")),
        [this] { selectAll(); });
    // An empty key sequence: the command is in the menu only, and eventFilter skips it when
    // matching keys.
    add(m_grid, QStringLiteral("N_Columns"), QStringLiteral("Выбор колонок"), {}, [this] { btnColumnsClick(); });
    add(m_grid, QStringLiteral("N_Move"), QStringLiteral("Переместить в группу"),
        QKeySequence(QStringLiteral("Ctrl+G")), [this] { N_MoveClick(); });
    m_tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    add(m_tree, QStringLiteral("NT_Edit"), QStringLiteral("Редактировать"), QKeySequence(QStringLiteral("Ctrl+E")),
        [this] { btnEditClick(); });
    add(m_tree, QStringLiteral("NT_NewGroup"), QStringLiteral("Новая группа"), QKeySequence(QStringLiteral("Ctrl+N")),
        [this] { btnNewGroupClick(); });
    add(m_tree, QStringLiteral("NT_Del"), QStringLiteral("Удалить"), QKeySequence(QStringLiteral("Ctrl+D")),
        [this] { btnDelClick(); });
}

// ---------------------------------------------------------------------------
// Kind and mode

void DblSprPane::SetKindSpr(int kind) {
    // From here on the helpers that look up tables, fields and groups depend on m_kind, so it is
    // set before anything else.
    m_kind = kind;
    const bool goods = kind == spr::Tovar;
    // The number of columns the user can switch: typefields, kod, name and koment, plus artikul
    // for goods. It must agree with the order of cols below, since flag i is applied to column i.
    const int n = goods ? 5 : 4;
    m_columnFlags.assign(n, true);
    TBoolArray flags(n, true);
    BitsToBoolArray(goods ? gColumnShowT : gColumnShowK, flags);
    for (int i = 0; i < n; ++i)
        m_columnFlags[i] = flags[i];

    std::vector<ui::QueryRowsModel::Column> cols = {
        {QStringLiteral("typefields"),
         QStringLiteral("::::"),
         2,
         {},
         false,
         false,
         {},
         rowKindIcons(),
         kKindBackground},
        {QStringLiteral("kod"), QStringLiteral("Код"), 7},
        {QStringLiteral("name"), QStringLiteral("Наименование"), 30},
        {QStringLiteral("koment"), QStringLiteral("Коментарий"), 10},
    };
    if (goods)
        cols.push_back({QStringLiteral("artikul"), QStringLiteral("Артикул"), 10});
    // ID and vid_nom have no caption; they are there for the code, which reads them from the
    // current row. They stand after the switchable columns, so applyColumnFlags does not touch
    // them.
    cols.push_back({QStringLiteral("ID"), {}, 0, {}, true});
    if (goods)
        cols.push_back({QStringLiteral("vid_nom"), {}, 0, {}, true});
    m_grid->setColumns(cols);
    // The name takes the width the other columns leave.
    m_grid->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);

    // The remembered group may have been deleted since, in which case CheckGroupID gives 0, the
    // top level.
    m_idGroup = CheckGroupID(goods ? gSelGroupID_Tov : gSelGroupID_KA);
    m_levelGroup = groupLevel(bookTables(kind).group, m_idGroup);
    m_caption = goods ? QStringLiteral("Справочник: Номенклатура") : QStringLiteral("Справочник: Контрагенты");

    m_infoPanel->setVisible(goods);
    m_hide->setVisible(goods);
    m_btnRecount->setVisible(goods);
    m_btnCopy->setVisible(goods);
    if (goods) {
        m_idTypeCenaR = GetDefOption(gUser.ID, defopt::TypeCenaRaschod).ID;
        // The box has the opposite sense to the global: ticked means that goods without stock are
        // not shown.
        m_hide->setChecked(!gVisibleTovarNUL);
    }

    {
        // Without the blockers the refill would run setSearchField. With a saved mode of 3, adding
        // the first items would make index 0 current and store 0 in gSelSearchMode before it is
        // read below. Setting the filter box would likewise overwrite gSelSearchFilter.
        const QSignalBlocker b1(m_findField), b2(m_filter);
        m_findField->clear();
        // The order of the items must match the array in searchFieldName, which is read by the
        // index of this box.
        m_findField->addItems({QStringLiteral("Код"), QStringLiteral("Наименование"), QStringLiteral("Комментарий")});
        if (goods)
            m_findField->addItem(QStringLiteral("Артикул"));
        // A saved value out of range is clamped, so 7 becomes 3 and -1 becomes 0. Counterparties
        // have no article item and start on the name.
        m_findField->setCurrentIndex(goods ? qBound(0, gSelSearchMode, 3) : 1);
        m_filter->setChecked(goods && gSelSearchFilter);
    }
    m_findStr->clear();
    m_grid->setFilter(searchFieldName(), {});
    if (m_host == Host::Mdi || isVisible())
        m_findStr->setFocus();

    // The tree goes first: it may send m_idGroup back to 0 and correct m_levelGroup, and the list
    // is opened from both.
    LoadGroupTree();
    RefreshDoublTab();
}

// The suffix is added to the caption that SetKindSpr made, so that call has to come first. A mode
// other than the two choices leaves the pane an ordinary book and only updates the commands.
void DblSprPane::SetModeSelect(int mode) {
    m_mode = mode;
    if (mode == mode::SelectOne) {
        m_selectPanel->show();
        m_caption += QStringLiteral(" (ВЫБОР)");
        m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    } else if (mode == mode::SelectMany) {
        m_selectPanel->show();
        m_caption += QStringLiteral(" (МУЛЬТИВЫБОР)");
        m_btnSelect->setText(QStringLiteral("Готово"));
        m_selPanel->show();
        m_btnQueryKolvo->setChecked(gQueryKolvoSel);
        // The builder takes the price type read in SetKindSpr for goods. From here a non-null
        // m_selection marks multiple choice for restartSelection and refreshSelected.
        m_selection = std::make_unique<SelectionBuilder>(gSelContext, m_idTypeCenaR);
        m_gridSel->setColumns({
            {QStringLiteral("NumPP"), QStringLiteral("№"), 5},
            {QStringLiteral("kod"), QStringLiteral("Код"), 7},
            {QStringLiteral("name"), QStringLiteral("Наименование"), 20},
            {QStringLiteral("kolvo"), QStringLiteral("Кол-во"), 10, QStringLiteral("#,##0.###")},
            {QStringLiteral("cena"), QStringLiteral("Цена"), 10, QStringLiteral("#,##0.00")},
            {QStringLiteral("ID"), {}, 0, {}, true},
            {QStringLiteral("vid_tov"), {}, 0, {}, true},
        });
        refreshSelected();
    }
    updateCommands();
}

// Drops the rows chosen so far and begins again from the present gSelContext. Does nothing outside
// multiple choice, where there is no builder.
void DblSprPane::restartSelection() {
    if (!m_selection)
        return;
    m_selection->discard();
    m_selection->restart(gSelContext);
    refreshSelected();
}

void DblSprPane::refreshSelected() {
    if (!m_selection)
        return;
    // The statement is built anew on each call, so the panel follows the builder's code after a
    // restart.
    m_gridSel->open(selectionListSql(m_selection->code()));
}

// ---------------------------------------------------------------------------
// Tree and list

int DblSprPane::CheckGroupID(int group) const {
    return groupExists(bookTables(m_kind).group, group) ? group : 0;
}

// Rebuilds the tree and puts the cursor back on the current group. It does not reopen the list, so
// the caller does that afterwards if the group may have changed.
void DblSprPane::LoadGroupTree() {
    // Filling the tree and setting its current item emit currentItemChanged. While this is false
    // treeChanged ignores them; otherwise the root selected below would replace the group being
    // restored.
    m_treeReady = false;
    m_nodes = loadGroupTree(bookTables(m_kind).group);
    m_items = fillGroupTree(m_tree, m_nodes);
    m_tree->setCurrentItem(m_items[0]);
    auto it = m_items.find(m_idGroup);
    if (it == m_items.end()) {
        // The group is gone (deleted here or elsewhere): back to the root.
        m_idGroup = 0;
        m_levelGroup = 0;
    } else if (m_idGroup != 0) {
        m_tree->setCurrentItem(it->second);
        it->second->setExpanded(true);
        // The level is taken from the nodes just loaded, since the group may have been moved to
        // another depth.
        for (const GroupNode& n : m_nodes)
            if (n.id == m_idGroup)
                m_levelGroup = n.level;
    }
    m_treeReady = true;
}

void DblSprPane::treeChanged(QTreeWidgetItem* item) {
    if (!m_treeReady || !item)
        return;
    const int id = groupOfItem(item);
    // The root is handled apart from m_nodes and has level 0 by definition.
    if (id == 0) {
        m_idGroup = 0;
        m_levelGroup = 0;
    } else {
        auto n = std::find_if(m_nodes.begin(), m_nodes.end(), [id](const GroupNode& g) { return g.id == id; });
        // An item with no node behind it leaves the current group and the list as they were.
        if (n == m_nodes.end())
            return;
        m_idGroup = n->id;
        m_levelGroup = n->level;
    }
    // With groups off only the current group changes: it is where "Перенести
    // в группу" puts the marked elements.
    if (m_groupsOn)
        RefreshDoublTab();
}

// Moves to a group from code. A group that is not in the tree changes nothing, so callers that
// need to know must check m_items first, as showElement does.
void DblSprPane::OpenGroup(int group) {
    auto it = m_items.find(group);
    if (it == m_items.end())
        return;
    // Keeps treeChanged quiet, so the list is opened once, at the end, and not a second time by
    // the signal.
    m_treeReady = false;
    m_tree->setCurrentItem(it->second);
    m_treeReady = true;
    m_idGroup = group;
    // Right for the root; for another group the loop replaces it.
    m_levelGroup = 0;
    for (const GroupNode& n : m_nodes)
        if (n.id == group)
            m_levelGroup = n.level;
    it->second->setExpanded(true);
    RefreshDoublTab();
}

// The current group is kept while groups are off, so switching them on again returns to it. The
// tooltip names what the next click will do.
void DblSprPane::SetGroupsOn(bool on) {
    m_groupsOn = on;
    m_btnGroups->setToolTip(on ? QStringLiteral("Отключить группы") : QStringLiteral("Включить группы"));
    RefreshDoublTab();
}

// Opens the list from scratch, and must be called after any change of book, group, grouping or the
// stock setting, because the list's parts are worked out here.
void DblSprPane::RefreshDoublTab() {
    // The stock setting concerns goods only; for counterparties the last argument of listParts is
    // true whatever the global says.
    m_grid->open(std::make_shared<ui::KeysetList>(
        dblspr::listParts(m_kind, m_idGroup, m_levelGroup, m_groupsOn, gVisibleTovarNUL || m_kind != spr::Tovar),
        QStringLiteral("name"), QStringLiteral("ID")));
    // Gives the list a current row when it has rows but no cursor, since the current ID, name and
    // information panel all depend on one.
    if (m_grid->isEmpty() || m_grid->currentRowIndex() < 0) {
        if (!m_grid->isEmpty())
            m_grid->selectRow(0);
    }
    applyColumnFlags();
    if (m_grid->isEmpty() && m_kind == spr::Tovar)
        setInfo(dblspr::emptyInfo());
    // Called directly because an empty list may bring no row change, and the commands must be
    // updated then too.
    afterScroll();
}

// Rereads the list already open. The group and filter settings it was opened with stay, so a
// change of those needs RefreshDoublTab instead.
void DblSprPane::RequeryKeepPos() {
    m_grid->refresh();
    applyColumnFlags();
    afterScroll();
}

void DblSprPane::RequeryAndFindKod(int code) {
    RequeryKeepPos();
    if (!m_grid->isEmpty())
        FindKod(code);
}

void DblSprPane::FindKod(int code) {
    {
        // Looking for a code leaves the user's search settings as they are.
        const QSignalBlocker b1(m_findField), b2(m_filter), b3(m_findStr);
        m_findField->setCurrentIndex(0);
        m_filter->setChecked(false);
        m_findStr->clear();
    }
    // The blocked signals did not reach the grid, so a filter set earlier is removed here;
    // otherwise the code would be looked for only among the filtered rows.
    m_grid->setFilter(searchFieldName(), {});
    // The search is run by hand and the box is filled afterwards with its signals blocked, so it
    // runs once. For code 120 the list is positioned on "120" in kod, and the box turns red if
    // there is no match.
    setSearchText(QString::number(code));
    const QSignalBlocker b(m_findStr);
    m_findStr->setText(QString::number(code));
}

void DblSprPane::applyColumnFlags() {
    for (int i = 0; i < static_cast<int>(m_columnFlags.size()); ++i)
        m_grid->setColumnHidden(i, !m_columnFlags[i]);
}

// Gives -1 for an empty list. The ID may be a group's or an element's, so check currentIsGroup
// before using it.
int DblSprPane::currentId() const {
    return m_grid->isEmpty() ? -1 : m_grid->currentId();
}

bool DblSprPane::currentIsGroup() const {
    return !m_grid->isEmpty() && m_grid->currentValue(QStringLiteral("typefields")).toInt() == dblspr::GroupRow;
}

QString DblSprPane::currentName() const {
    return m_grid->currentValue(QStringLiteral("name")).toString();
}

// Returns the rows a command should act on, each with its kind, since the list mixes groups and
// elements. An empty list or one without a current row gives an empty result.
std::vector<DblSprPane::Marked> DblSprPane::GetSelectedIDs() {
    std::vector<Marked> out;
    const int cur = m_grid->currentRowIndex();
    if (m_grid->isEmpty() || cur < 0)
        return out;
    auto* model = m_grid->rows();
    auto add = [&](int row) {
        out.push_back({model->value(row, QStringLiteral("ID")).toInt(),
                       model->value(row, QStringLiteral("typefields")).toInt() == dblspr::GroupRow});
    };
    // The modal picker works with a single row, so the current one is the whole answer.
    if (m_host == Host::Modal) {
        add(cur);
        return out;
    }
    QItemSelectionModel* sel = m_grid->selectionModel();
    // The current row always takes part, even when unmarked: with rows 2 and 5 marked and the
    // cursor on 7, three come back. The Rows flag is needed because selectedRows counts only rows
    // selected in full.
    if (!sel->isRowSelected(cur, {}))
        sel->select(model->index(cur, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    for (const QModelIndex& i : sel->selectedRows())
        add(i.row());
    return out;
}

void DblSprPane::selectAll() {
    if (m_host == Host::Mdi && m_grid->selectionMode() != QAbstractItemView::SingleSelection)
        m_grid->selectAll();
}

// ---------------------------------------------------------------------------
// Information panel: filled once the list has stood still for a while, so
// that scrolling issues no lookups.

void DblSprPane::afterScroll() {
    // Each move raises the counter but does not restart a running timer. A move at 0 ms is noted
    // at 250 and looked up at 450. If another comes at 300, the check at 450 sees 2 against 1 and
    // gives up, while the timer started at 300 leads to a lookup at 750.
    ++m_scrollCount;
    if (m_kind == spr::Tovar) {
        setInfo(dblspr::pendingInfo());
        if (!m_timerCalc->isActive())
            m_timerCalc->start();
    }
    updateCommands();
}

void DblSprPane::TimerCalcTimeTimer() {
    m_timerCalc->stop();
    m_scrollSnapshot = m_scrollCount;
    m_timerWork->start();
}

void DblSprPane::TimerWorkTimer() {
    m_timerWork->stop();
    // The list moved after the snapshot; that move has started m_timerCalc again, so a later round
    // will do the lookup.
    if (m_scrollSnapshot != m_scrollCount)
        return;
    ShowTovarInfo();
    // No move has come since the snapshot, so no other round is waiting and both counters can
    // start again from 0.
    m_scrollCount = 0;
    m_scrollSnapshot = 0;
}

void DblSprPane::ShowTovarInfo() {
    if (m_grid->isEmpty() || currentIsGroup()) {
        setInfo(dblspr::emptyInfo());
        return;
    }
    // The last argument is priceOfServices: in the modal picker services and products show no
    // price.
    setInfo(dblspr::goodsInfo(currentId(), m_grid->currentValue(QStringLiteral("vid_nom")).toInt(), m_idTypeCenaR,
                              m_host == Host::Mdi));
}

void DblSprPane::setInfo(const dblspr::Info& info) {
    m_info[0]->setText(info.stock);
    m_info[1]->setText(info.reserve);
    m_info[2]->setText(info.price);
}

QString DblSprPane::infoText(int box) const {
    // An index out of range is clamped, so 5 gives the price.
    return m_info[qBound(0, box, 2)]->text();
}

// ---------------------------------------------------------------------------
// Search

QString DblSprPane::searchFieldName() const {
    // Indexed by the position in m_findField, so both lists must change together. An empty box has
    // index -1 and gives kod.
    static const char* const fields[] = {"kod", "name", "koment", "artikul"};
    return QString::fromLatin1(fields[qBound(0, m_findField->currentIndex(), 3)]);
}

void DblSprPane::setSearchField(int index) {
    gSelSearchMode = index;
    m_findStr->clear();
    // clear() emits nothing when the box is already empty, so the filter is reset here in any
    // case, under the new field.
    m_grid->setFilter(searchFieldName(), {});
    m_findStr->setFocus();
}

void DblSprPane::setSearchFilter(bool on) {
    gSelSearchFilter = on;
    m_findStr->clear();
    // By the time the box is unticked, clear() leads setSearchText to the positioning branch,
    // which does not touch the filter. This call is what brings the full list back.
    m_grid->setFilter(searchFieldName(), {});
    m_findStr->setFocus();
}

void DblSprPane::codeEntered() {
    // The code's own element, wherever it is: the positioning search may stand
    // on another row (a code starting with the typed one, or none at all when
    // the element is in another group), and that row is never what was meant.
    const auto found = dblspr::elementByCode(m_kind, m_findStr->text());
    if (!found) {
        ShowMessage(dblspr::codeNotFoundText(m_kind));
        m_findStr->setFocus();
        m_findStr->selectAll();
        return;
    }
    // Showing the row is a convenience: the code below uses the element found by the lookup, so
    // the choice works even if the list cannot show it.
    showElement(found->id, found->group);
    if (m_mode == mode::SelectMany) {
        AddToSelection(found->id);
        refreshSelected();
        if (!m_gridSel->isEmpty())
            m_gridSel->selectRow(m_gridSel->rows()->rowCount() - 1);
        // The next code replaces this one.
        m_findStr->setFocus();
        m_findStr->selectAll();
    } else if (m_mode == mode::SelectOne) {
        // The name comes from the lookup and not from the current row, which may be a different
        // element.
        emit chosen(found->id, found->name);
    } else {
        // With nothing to choose for, the list takes the focus, so the next Enter acts on the row
        // instead of looking the code up again.
        m_grid->setFocus();
    }
}

// Tries the open list first, to avoid reopening it. If the element is still not found, for example
// goods hidden for lack of stock, the pane stays where it is without a message.
void DblSprPane::showElement(int id, int group) {
    if (m_grid->locateId(id))
        return;
    // With groups off the list is not limited to a group, and the element's own group may already
    // be open; in both cases opening it would not help.
    if (m_groupsOn && group != m_idGroup && m_items.count(group)) {
        OpenGroup(group);
        m_grid->locateId(id);
    }
}

// Runs at each change of the text. With the filter box ticked it narrows the list; otherwise it
// only moves the cursor to a match.
void DblSprPane::setSearchText(const QString& text) {
    if (m_filter->isChecked()) {
        m_grid->setFilter(searchFieldName(), text);
        applyColumnFlags();
        // Filtering can change what the current row is, so the panel and the commands are
        // refreshed here and not left to the row-change signal.
        afterScroll();
    } else {
        // Empty text counts as found, so clearing the box also removes the red.
        const bool found = text.isEmpty() || m_grid->findInField(searchFieldName(), text);
        // Nothing matches: the text turns red instead of the list jumping.
        m_findStr->setStyleSheet(found ? QString() : QStringLiteral("color: red"));
    }
}

// ---------------------------------------------------------------------------
// Keys

bool DblSprPane::eventFilter(QObject* o, QEvent* e) {
    // Edit and Delete act on the tree or the list, whichever the user was in
    // last (the tool buttons take no focus).
    if (e->type() == QEvent::FocusIn && (o == m_tree || o == m_grid)) {
        m_treeFocused = o == m_tree;
        updateCommands();
    }
    // The list's and the tree's own commands (Ctrl+N, Ctrl+D ...) come before
    // the main menu's of the same keys.
    if ((e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress) && (o == m_tree || o == m_grid)) {
        const QKeySequence keys(static_cast<QKeyEvent*>(e)->keyCombination());
        for (QAction* a : static_cast<QWidget*>(o)->actions()) {
            if (a->shortcut().isEmpty() || a->shortcut() != keys)
                continue;
            // Accepting ShortcutOverride makes Qt send the keys on as an ordinary KeyPress, which
            // comes back here and triggers the action. For a disabled action the key is still
            // consumed, so the main menu's command does not run in its place.
            if (e->type() == QEvent::ShortcutOverride)
                e->accept();
            else if (a->isEnabled())
                a->trigger();
            return true;
        }
    }
    if (e->type() != QEvent::KeyPress)
        return QWidget::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (o == m_findStr) {
        // Index 0 is the code field. Enter in another field, or with only blanks typed, falls
        // through to the false below and so on to the filter set by leadSearchToList.
        if (ui::isEnterPress(e) && m_findField->currentIndex() == 0 && !m_findStr->text().trimmed().isEmpty()) {
            codeEntered();
            return true;
        }
        // Insert adds from the search box as from the list (the box takes no
        // Insert of its own); Shift+Insert still pastes.
        if (m_host == Host::Mdi && k->key() == Qt::Key_Insert && !(k->modifiers() & ~Qt::KeypadModifier) &&
            m_btnNew->isEnabled()) {
            // Insert on the keypad counts too, as its modifier is masked out. The button's state
            // is checked because this call goes past the button itself.
            btnNewClick();
            return true;
        }
        return false;
    }
    if (o == m_gridSel) {
        if (k->key() == Qt::Key_Delete) {
            btnDelSelClick();
            return true;
        }
        return false;
    }
    if (o != m_grid)
        return QWidget::eventFilter(o, e);
    // Must come before the plain Enter below, which does not look at modifiers. The modal picker
    // swallows Ctrl+Enter, so it does not activate the row there.
    if (enter && (k->modifiers() & Qt::ControlModifier)) {
        if (m_host == Host::Mdi)
            btnSelectClick();
        return true;
    }
    // Enter does the same as a double click on the row.
    if (enter) {
        activateRow();
        return true;
    }
    if (m_host == Host::Mdi && k->key() == Qt::Key_Insert) {
        btnNewClick();
        return true;
    }
    if (m_host == Host::Mdi && k->key() == Qt::Key_Delete) {
        btnDelClick();
        return true;
    }
    // Other keys, and Insert and Delete in the modal picker, go on to the grid itself.
    return false;
}

} // namespace lv::refbooks
