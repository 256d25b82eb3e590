#include "documents/DocWindow.h"

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/db/DbError.h"
#include "core/kinds/Kinds.h"
#include "core/services/Currency.h"
#include "core/services/Numbering.h"
#include "core/util/Format.h"
#include "core/util/IniFile.h"
#include "core/util/Messages.h"
#include "documents/DocParts.h"
#include "documents/FastSearch.h"
#include "documents/PaymentBox.h"
#include "documents/PriceSettings.h"
#include "platform/CellEditor.h"
#include "platform/DateEdit.h"
#include "platform/FormParts.h"
#include "platform/GridKeys.h"
#include "platform/SelectionEdit.h"
#include "platform/SplitButton.h"
#include "platform/report/ReportError.h"
#include "refbooks/SprSelect.h"
#include "shell/Dispatch.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace lv::documents {

namespace {

const char* const kModeAdd = "ModeButAddTOV";
const char* const kModePrint = "ModeButPRN";

QString money(double v) {
    return formatFloat(QStringLiteral("#,##0.00"), v);
}

// The name of the picker buttons beside a header edit: leKA -> btnAddKA.
QString pickerButtonName(const QString& control) {
    QString base = control;
    if (base.startsWith(QStringLiteral("le")) || base.startsWith(QStringLiteral("st")))
        base = base.mid(2);
    return QStringLiteral("btnAdd") + base;
}

// Made products stand out among the goods: the first shown cell of their line
// (the grid's field "VT" is 1) has a red frame.
class MadeProductMark : public QStyledItemDelegate {
public:
    explicit MadeProductMark(ui::DataGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(p, option, index);
        const ui::QueryRowsModel* rows = m_grid->rows();
        int first = 0;
        while (first < rows->columnCount() && m_grid->isColumnHidden(first))
            ++first;
        if (index.column() != first || rows->value(index.row(), QStringLiteral("VT")).toInt() != 1)
            return;
        p->save();
        p->setPen(QPen(Qt::red, 1));
        p->drawRect(option.rect.adjusted(0, 0, -1, -1));
        p->restore();
    }

private:
    ui::DataGrid* m_grid;
};

} // namespace

TfrmDocWindow::TfrmDocWindow(std::unique_ptr<DocumentRecord> record, QWidget* parent)
    : QWidget(parent), m_record(std::move(record)) {
    setObjectName(QStringLiteral("frmDoc%1").arg(entry().kind));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 2, 4, 4);
    auto* menuBar = new QMenuBar(this);
    m_actionMenu = menuBar->addMenu(QStringLiteral("&Действие"));
    m_actionMenu->setObjectName(QStringLiteral("N_WorkMenu"));
    lay->setMenuBar(menuBar);
    // The menu holds line commands: a document that is its header has none.
    menuBar->setVisible(entry().hasLines());
    buildHeader();
    buildLines();
    buildBottom();
    if (entry().hasLines())
        setMinimumSize(880, 520);
    else
        setMinimumWidth(640);
    readIniModes();
}

TfrmDocWindow::~TfrmDocWindow() = default;

void TfrmDocWindow::buildHeader() {
    auto* lay = static_cast<QVBoxLayout*>(layout());
    m_panShapDoc = new QWidget(this);
    m_panShapDoc->setObjectName(QStringLiteral("PanShapDoc"));
    m_header = new QGridLayout(m_panShapDoc);
    m_header->setContentsMargins(0, 0, 0, 0);

    auto* first = new QHBoxLayout;
    m_labName = new QLabel(entry().name + QStringLiteral("  №"), m_panShapDoc);
    m_labName->setObjectName(QStringLiteral("LabNameDOC"));
    QFont big = m_labName->font();
    big.setBold(true);
    m_labName->setFont(big);
    m_edtNumDoc = new QLineEdit(m_panShapDoc);
    m_edtNumDoc->setObjectName(QStringLiteral("edtNumDoc"));
    m_edtNumDoc->setAlignment(Qt::AlignRight);
    m_edtNumDoc->setMaximumWidth(90);
    m_labName->setBuddy(m_edtNumDoc);
    m_dtDateDoc = new ui::DateEdit(QStringLiteral("dtDateDoc"), m_panShapDoc);
    first->addWidget(m_labName);
    first->addWidget(m_edtNumDoc);
    first->addWidget(new QLabel(QStringLiteral("от"), m_panShapDoc));
    first->addWidget(m_dtDateDoc);
    first->addStretch();
    m_header->addLayout(first, 0, 0, 1, 2);

    int i = 0;
    for (const RefField& f : entry().refs) {
        auto* se = new ui::SelectionEdit(f.caption, QString(), m_panShapDoc);
        const QString base = pickerButtonName(f.control);
        se->setNames(f.control, base, QStringLiteral("btnDel") + base.mid(6));
        se->captionLabel()->setMinimumWidth(90);
        se->edit()->installEventFilter(this);
        connect(se, &ui::SelectionEdit::selectRequested, this,
                [se, f] { refbooks::askForSelection(se->edit(), f.refKind, shell::mode::SelectOne); });
        connect(se, &ui::SelectionEdit::changed, this, [this, se, column = f.column] {
            if (m_showing)
                return;
            m_record->setRef(column, se->tag() > 0 ? se->tag() : 0, se->text());
            updateCaption();
        });
        m_header->addWidget(se, 1 + i / 2, i % 2);
        m_refs.emplace_back(f.column, se);
        ++i;
    }
    lay->addWidget(m_panShapDoc);

    connect(m_edtNumDoc, &QLineEdit::editingFinished, this, &TfrmDocWindow::edtNumDocExit);
    connect(m_dtDateDoc, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& dt) {
        if (m_showing)
            return;
        m_record->setDate(dt);
        updateCaption();
    });
}

QWidget* TfrmDocWindow::startField() const {
    return entry().hasLines() ? static_cast<QWidget*>(m_grid) : m_edtNumDoc;
}

QSize TfrmDocWindow::sizeHint() const {
    if (entry().hasLines())
        return {1040, 640};
    return {760, minimumSizeHint().height()};
}

int TfrmDocWindow::headerRow() const {
    return 1 + (int(m_refs.size()) + 1) / 2;
}

void TfrmDocWindow::buildLines() {
    auto* lay = static_cast<QVBoxLayout*>(layout());
    m_lineTools = new QHBoxLayout;
    m_btnAdd = new ui::SplitButton(QStringLiteral("Добавить"), this);
    m_btnAdd->setObjectName(QStringLiteral("btnAddSTR"));
    m_btnAdd->setHintPrefix(QStringLiteral("Добавить: "));
    if (entry().madeProductLines) {
        m_btnAdd->addItem(QStringLiteral("Продукция"), [this] { N_AddProdClick(); });
    } else {
        m_btnAdd->addItem(QStringLiteral("Товар"), [this] { N_one_tovClick(); });
        m_btnAdd->addItem(QStringLiteral("Подбор товара"), [this] { N_multy_tovClick(); });
    }
    m_btnDelStr = ui::toolButton(QStringLiteral("btnDelStr"), QStringLiteral("Удалить строку"),
                                 QStyle::SP_DialogDiscardButton, this, true);
    connect(m_btnDelStr, &QToolButton::clicked, this, &TfrmDocWindow::btnDelStrClick);
    m_search = new FastSearch(this);
    m_search->setDateSource([this] { return m_record->date(); });
    connect(m_search, &FastSearch::addRequested, this, [this](int id, int kind, const QString&) {
        m_replaceKey = 0;
        takeLine(id, kind == 1);
    });
    m_lineTools->addWidget(m_btnAdd);
    m_lineTools->addWidget(m_btnDelStr);
    auto* tail = new QHBoxLayout;
    tail->addStretch();
    tail->addWidget(m_search->codeButton());
    tail->addWidget(m_search->articleButton());
    tail->addWidget(m_search->barcodeButton());
    auto* row = new QHBoxLayout;
    row->addLayout(m_lineTools);
    row->addLayout(tail, 1);
    lay->addLayout(row);
    lay->addWidget(m_search);

    m_grid = new ui::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("TabDoc"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_cellEditor = new ui::CellEditor(m_grid);
    connect(m_cellEditor, &ui::CellEditor::committed, this, &TfrmDocWindow::EditTXTComit);
    ui::GridKeys::install(m_grid, {.enter = [this] { TabDocDblClick(); },
                                   .insert = [this] { m_btnAdd->runCurrent(); },
                                   .remove = [this] { btnDelStrClick(); },
                                   .active = [this] { return !m_record->isReadOnly(); },
                                   .typed =
                                       [this](const QString& t) {
                                           // A number typed on a quantity or price starts its
                                           // editing, as in a spreadsheet: no keystroke is lost.
                                           const bool numeric =
                                               t.size() == 1 &&
                                               (t.at(0).isDigit() || QStringLiteral(",.-").contains(t.at(0)));
                                           return numeric && startTypingInCell(t);
                                       }});
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &TfrmDocWindow::TabDocDblClick);
    lay->addWidget(m_grid, 1);
    if (!entry().hasLines()) {
        // A money document is its header: no lines, no line tools.
        for (QWidget* w : std::initializer_list<QWidget*>{m_btnAdd, m_btnDelStr, m_search->codeButton(),
                                                          m_search->articleButton(), m_search->barcodeButton(), m_grid})
            w->hide();
        lay->addStretch();
    }
    if (entry().madeProductLines)
        // Made products come from their list only: the quick search finds goods.
        for (QWidget* w : std::initializer_list<QWidget*>{m_search->codeButton(), m_search->articleButton(),
                                                          m_search->barcodeButton()})
            w->hide();

    m_strNom = new QLineEdit(this);
    m_strNom->setObjectName(QStringLiteral("StrNomEdit"));
    m_strNom->hide();

    QAction* add = m_actionMenu->addAction(QStringLiteral("Добавить строку"));
    add->setObjectName(QStringLiteral("N_AddStr"));
    connect(add, &QAction::triggered, m_btnAdd, &ui::SplitButton::runCurrent);
    QAction* edit = m_actionMenu->addAction(QStringLiteral("Изменить строку"));
    edit->setObjectName(QStringLiteral("N_EditStr"));
    connect(edit, &QAction::triggered, this, &TfrmDocWindow::TabDocDblClick);
    QAction* del = m_actionMenu->addAction(QStringLiteral("Удалить строку"));
    del->setObjectName(QStringLiteral("N_DelStr"));
    connect(del, &QAction::triggered, this, &TfrmDocWindow::btnDelStrClick);
}

void TfrmDocWindow::buildBottom() {
    auto* lay = static_cast<QVBoxLayout*>(layout());
    auto* totals = new QHBoxLayout;
    auto* komentLabel = new QLabel(QStringLiteral("Комментарий:"), this);
    m_leKoment = new QLineEdit(this);
    m_leKoment->setObjectName(QStringLiteral("leKoment"));
    m_leKoment->setMaxLength(250);
    komentLabel->setBuddy(m_leKoment);
    auto* labWsego = new QLabel(QStringLiteral("Всего:"), this);
    labWsego->setObjectName(QStringLiteral("LabWseo"));
    m_stWsego = new QLabel(this);
    m_stWsego->setObjectName(QStringLiteral("stWsego"));
    m_stWsego->setMinimumWidth(110);
    m_stWsego->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = m_stWsego->font();
    bold.setBold(true);
    m_stWsego->setFont(bold);
    m_nameVal = new QLabel(gValuta.wNameKurc, this);
    m_nameVal->setObjectName(QStringLiteral("nameVal"));
    totals->addWidget(komentLabel);
    totals->addWidget(m_leKoment, 1);
    totals->addSpacing(20);
    totals->addWidget(labWsego);
    totals->addWidget(m_stWsego);
    totals->addWidget(m_nameVal);
    lay->addLayout(totals);
    labWsego->setVisible(entry().priced);
    m_stWsego->setVisible(entry().priced);
    m_nameVal->setVisible(entry().priced);

    m_bottomTools = new QHBoxLayout;
    m_btnPrint = new ui::SplitButton(QStringLiteral("Печать"), this);
    m_btnPrint->setObjectName(QStringLiteral("btnLoadPRN"));
    m_btnPrint->setHintPrefix(QStringLiteral("Печать: "));
    m_btnPrint->hide();
    m_bottomTools->addWidget(m_btnPrint);
    auto* row = new QHBoxLayout;
    row->addLayout(m_bottomTools);
    row->addStretch();
    m_btnPost = ui::namedButton(QStringLiteral("btnProvesty"), QStringLiteral("Провести"), this);
    m_btnSave = ui::namedButton(QStringLiteral("btnSave"), QStringLiteral("Сохранить"), this);
    m_btnCancel = ui::namedButton(QStringLiteral("btnCancel"), QStringLiteral("Закрыть"), this);
    m_btnPost->setVisible(entry().posting);
    for (QPushButton* b : {m_btnPost, m_btnSave, m_btnCancel}) {
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    lay->addLayout(row);
    // Keys of the window's own commands, wherever its focus is (none of
    // them a key of the main window's menus).
    const auto shortcut = [this](const QKeySequence& keys, QAbstractButton* button) {
        auto* sc = new QShortcut(keys, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(sc, &QShortcut::activated, button, [button] {
            if (button->isVisible() && button->isEnabled())
                button->click();
        });
        if (!qobject_cast<ui::SplitButton*>(button))
            button->setToolTip(button->text() + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) +
                               QLatin1Char(')'));
    };
    shortcut(QKeySequence(Qt::Key_F2), m_btnSave);
    shortcut(QKeySequence(Qt::Key_F9), m_btnPost);
    shortcut(QKeySequence(Qt::Key_F5), m_btnPrint);
    connect(m_btnPost, &QPushButton::clicked, this, &TfrmDocWindow::btnProvestyClick);
    connect(m_btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(m_btnCancel, &QPushButton::clicked, this, &TfrmDocWindow::btnCancelClick);
    connect(m_leKoment, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_record->setValue(QStringLiteral("koment"), t);
        updateCaption();
    });
}

void TfrmDocWindow::addPrintForm(const QString& caption, std::function<void()> run) {
    m_btnPrint->addItem(caption, std::move(run));
    m_btnPrint->show();
    readIniModes();
}

bool TfrmDocWindow::printAllowed() {
    if (m_record->isNew() && entry().printGate != PrintGate::PostedOnly) {
        ShowMessage(doctext::kSaveBeforePrinting);
        return false;
    }
    if (const QString refusal = m_record->printRefusal(); !refusal.isEmpty()) {
        ShowMessage(refusal);
        return false;
    }
    return true;
}

void TfrmDocWindow::runReport(const std::function<ui::ReportProject()>& build) {
    try {
        build().execute(this);
    } catch (const ui::ReportError& e) {
        ShowMessage(e.text());
    }
}

void TfrmDocWindow::printAtPriceType(const std::function<ui::ReportProject(const TElementRef& chosen)>& build) {
    if (!printAllowed())
        return;
    const TElementRef chosen = pickFromList(listkind::TypeCena, this).value_or(TElementRef{});
    runReport([&] { return build(chosen); });
}

void TfrmDocWindow::follow(PriceSettings* prices) {
    connect(prices, &PriceSettings::applied, this, [this] {
        refreshTab();
        updateCaption();
    });
}

void TfrmDocWindow::follow(PaymentBox* payment) {
    connect(payment, &PaymentBox::edited, this, [this] {
        m_record->markChanged();
        updateCaption();
    });
}

ui::SelectionEdit* TfrmDocWindow::refEdit(const QString& column) const {
    for (const auto& [c, se] : m_refs)
        if (c == column)
            return se;
    return nullptr;
}

QLineEdit* TfrmDocWindow::EditTXT() const {
    return m_cellEditor->edit();
}

void TfrmDocWindow::watch(QWidget* w) {
    const auto changed = [this] {
        if (m_showing)
            return;
        m_record->markChanged();
        updateCaption();
    };
    if (auto* e = qobject_cast<QLineEdit*>(w))
        connect(e, &QLineEdit::textEdited, this, changed);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        connect(b, &QAbstractButton::clicked, this, changed);
    else if (auto* c = qobject_cast<QComboBox*>(w))
        connect(c, &QComboBox::activated, this, changed);
    else if (auto* d = qobject_cast<QDateTimeEdit*>(w))
        connect(d, &QDateTimeEdit::dateTimeChanged, this, changed);
}

// ---------------------------------------------------------------------------
// Opening and showing

void TfrmDocWindow::LoadDoc(int id) {
    if (id < 1) {
        m_record->startNew();
    } else if (!m_record->load(id)) {
        ShowMessage(QStringLiteral("Документ не найден!"));
    }
    showState();
    // The user starts where the document needs him: at a reference the
    // defaults left empty, else at the lines (or the kind's first field).
    QWidget* first = startField();
    for (const RefField& f : entry().refs)
        if (f.required && m_record->refId(f.column) < 1 && !m_record->isReadOnly()) {
            first = refEdit(f.column)->edit();
            break;
        }
    first->setFocus();
    // What the field holds is selected: the first keystroke replaces it (a
    // cashier typing 100 over the proposed 0,00 means 100).
    if (auto* edit = qobject_cast<QLineEdit*>(first))
        edit->selectAll();
}

void TfrmDocWindow::showState() {
    m_showing = true;
    m_edtNumDoc->setText(QString::number(m_record->number()));
    m_dtDateDoc->setDateTime(m_record->date());
    for (const auto& [column, se] : m_refs) {
        const int id = m_record->refId(column);
        se->choose(id > 0 ? id : 0, m_record->refName(column));
    }
    m_leKoment->setText(m_record->value(QStringLiteral("koment")).toString());
    showHeader();
    m_showing = false;
    SetReadOnly(m_record->isReadOnly());
    refreshTab();
    updateCaption();
}

void TfrmDocWindow::SetReadOnly(bool readOnly) {
    m_btnPost->setEnabled(!readOnly);
    m_btnSave->setEnabled(!readOnly);
    m_btnAdd->setEnabled(!readOnly);
    m_btnDelStr->setEnabled(!readOnly);
    m_panShapDoc->setEnabled(!readOnly);
    m_actionMenu->setEnabled(!readOnly);
    m_leKoment->setReadOnly(readOnly);
    for (int i = 0; i < 3; ++i)
        (i == 0   ? m_search->codeButton()
         : i == 1 ? m_search->articleButton()
                  : m_search->barcodeButton())
            ->setEnabled(!readOnly);
    if (readOnly)
        m_search->setMode(FastSearch::Off);
    setKindReadOnly(readOnly);
}

void TfrmDocWindow::updateCaption() {
    QString caption = entry().name;
    if (m_record->isChanged() && !m_record->isReadOnly())
        caption += doctext::kChangedMark;
    else if (m_record->isNew() && entry().newMark)
        caption += doctext::kNewMark;
    setWindowTitle(caption);
}

void TfrmDocWindow::openGrid() {
    if (!entry().hasLines()) {
        m_grid->hide();
        return;
    }
    m_grid->setKeyField(keyField());
    m_grid->setColumns(gridColumns());
    m_grid->open(gridSql());
    // The goods' name takes the width the other columns leave; a number is
    // never cut short ("1000,…" tells nobody how many), its column grows.
    const auto& columns = m_grid->rows()->columns();
    for (int c = 0; c < int(columns.size()); ++c) {
        if (columns[c].field == goodsColumn()) {
            m_grid->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
            continue;
        }
        if (columns[c].hidden)
            continue;
        const int wanted = static_cast<QAbstractItemView*>(m_grid)->sizeHintForColumn(c);
        if (wanted > m_grid->columnWidth(c))
            m_grid->setColumnWidth(c, wanted);
    }
    if (!m_grid->currentIndex().isValid())
        focusCell(0, -1, false);
    updateTotals();
}

QString TfrmDocWindow::keyField() const {
    return m_record->linesTable() == entry().workTable ? QStringLiteral("idStrTMP") : QStringLiteral("idStr");
}

int TfrmDocWindow::currentKey() const {
    return m_grid->currentValue(keyField()).toInt();
}

void TfrmDocWindow::refreshTab() {
    // The statement names the document's current ID: a new document gets
    // its own at the first save, or another temporary one before its first
    // line, and the grid follows. The current cell stays on its line, or on
    // the same row number when the line is gone (or was stored anew).
    const QVariant key = m_grid->currentValue(keyField());
    const int row = m_grid->currentRowIndex();
    const int column = m_grid->currentIndex().column();
    openGrid();
    const int rows = m_grid->rows()->rowCount();
    int r = key.isValid() && !key.isNull() ? m_grid->rows()->findRow(keyField(), key) : -1;
    if (r < 0 && rows > 0)
        r = qBound(0, row, rows - 1);
    focusCell(r, column, false);
}

void TfrmDocWindow::updateTotals() {
    if (showsTotal())
        showTotals(m_record->totals());
}

void TfrmDocWindow::showTotals(const LineTotals&) {
    m_stWsego->setText(money(m_record->payable()));
}

void TfrmDocWindow::edtNumDocExit() {
    if (m_showing)
        return;
    bool ok = false;
    const int n = parseInt(m_edtNumDoc->text(), &ok);
    if (ok) {
        m_record->setNumber(n);
    } else {
        m_record->setNumber(GetNewDocNumber(entry().kind));
        m_edtNumDoc->setText(QString::number(m_record->number()));
    }
    updateCaption();
}

// ---------------------------------------------------------------------------
// Lines

void TfrmDocWindow::N_one_tovClick() {
    m_replaceKey = 0;
    askGoods(shell::mode::SelectOne);
}

void TfrmDocWindow::N_multy_tovClick() {
    m_replaceKey = 0;
    selectionContext(refbooks::gSelContext);
    askGoods(shell::mode::SelectMany);
}

void TfrmDocWindow::acceptMadeProducts() {
    m_btnAdd->addItem(QStringLiteral("Продукция"), [this] { N_AddProdClick(); });
    m_search->setProducedItemsAccepted(true);
    m_grid->setItemDelegate(new MadeProductMark(m_grid));
    // The remembered item may be the one just added.
    readIniModes();
}

void TfrmDocWindow::N_AddProdClick() {
    if (m_record->isReadOnly())
        return;
    m_replaceKey = 0;
    // The list of made products reads the document's date from the hint.
    m_strNom->setToolTip(formatDateTime(m_record->date()));
    refbooks::onSelection(m_strNom, [this](int tag, const QString&) {
        refbooks::detachSelection(m_strNom);
        m_strNom->clear();
        takeLine(tag, true);
    });
    if (!refbooks::askForSelection(m_strNom, spr::Product, shell::mode::SelectOne))
        refbooks::detachSelection(m_strNom);
}

void TfrmDocWindow::askGoods(int mode) {
    if (m_record->isReadOnly())
        return;
    // A line is goods, never a goods group (a filter of the window may have
    // asked for one before).
    refbooks::setAllowGroups(this, false);
    refbooks::onSelection(m_strNom, [this](int tag, const QString& text) { NomChange(tag, text); });
    if (!refbooks::askForSelection(m_strNom, spr::Tovar, mode))
        refbooks::detachSelection(m_strNom);
}

void TfrmDocWindow::selectionContext(refbooks::TSelContext& c) const {
    c = refbooks::TSelContext{};
    c.IdTypeCena = m_record->refId(QStringLiteral("id_typeCena"));
    c.UseNds = m_record->vatMode();
    c.NdsInSumma = m_record->value(QStringLiteral("ndsInSumma")).toInt();
    c.DateCena = m_record->date();
    c.ModeDop = entry().kind;
}

void TfrmDocWindow::NomChange(int tag, const QString& text) {
    if (text == refbooks::kMultySelect) {
        AddMultyTOV(tag);
        return;
    }
    refbooks::detachSelection(m_strNom);
    m_strNom->clear();
    takeLine(tag, false);
}

void TfrmDocWindow::takeLine(int id, bool product) {
    if (id <= 0 || m_record->isReadOnly())
        return;
    const int key = product ? 0 : m_replaceKey;
    m_replaceKey = 0;
    if (!ensureStored())
        return;
    QString refusal;
    try {
        refusal = product ? addProduct(id) : key > 0 ? replaceGoods(key, id) : addGoods(id);
    } catch (const db::DbError& e) {
        refusal = e.text();
    }
    if (!refusal.isEmpty())
        ShowMessage(refusal);
    refreshTab();
    // The new line is the current one, on its first editable cell, and the
    // grid has the focus: Enter edits it at once.
    if (key <= 0 && m_grid->rows()->rowCount() > 0)
        focusCell(m_grid->rows()->rowCount() - 1, firstEditableColumn(0));
    updateCaption();
}

int TfrmDocWindow::firstEditableColumn(int from) const {
    const auto& columns = m_grid->rows()->columns();
    for (int c = from; c < int(columns.size()); ++c)
        if (!columns[c].hidden && editableField(columns[c].field))
            return c;
    return -1;
}

void TfrmDocWindow::focusCell(int row, int column, bool focus) {
    if (row < 0 || row >= m_grid->rows()->rowCount())
        return;
    if (column < 0 || m_grid->isColumnHidden(column)) {
        column = 0;
        while (column < m_grid->rows()->columnCount() - 1 && m_grid->isColumnHidden(column))
            ++column;
    }
    m_grid->setCurrentIndex(m_grid->rows()->index(row, column));
    if (focus)
        m_grid->setFocus();
}

bool TfrmDocWindow::ensureStored() {
    // Lines written straight into the line table need the document's row:
    // a new document is saved before its first line.
    if (entry().lines != LineStore::Direct || !m_record->isNew())
        return true;
    if (btnSaveClick() && !m_record->isNew())
        return true;
    ShowMessage(doctext::kSaveFailed);
    return false;
}

void TfrmDocWindow::AddMultyTOV(int code) {
    if (!ensureStored()) {
        refbooks::finishSelection(m_strNom, code);
        return;
    }
    // The rows of the picker's selection become lines of the document: in
    // the working copy under the ID the record writes lines under now, or
    // straight in the line table.
    const QString dropped = dropRefusedSelection(code);
    const bool working = entry().lines == LineStore::WorkingCopy;
    const int id = m_record->lineTargetId();
    QStringList columns{QStringLiteral("id_doc")};
    QStringList values{QString::number(id)};
    if (working) {
        columns << QStringLiteral("ID_Str_tab") << QStringLiteral("Modific");
        values << QStringLiteral("0") << QStringLiteral("1");
    }
    static const QStringList fromSelection{
        QStringLiteral("id_tovar"),  QStringLiteral("kolvo"),    QStringLiteral("cena"),   QStringLiteral("summa"),
        QStringLiteral("ndsStavka"), QStringLiteral("ndsSumma"), QStringLiteral("vid_tov")};
    for (const QString& c : entry().lineColumns) {
        if (!fromSelection.contains(c))
            continue;
        columns << c;
        values << (c == QLatin1String("id_tovar") ? QStringLiteral("T1.id_element") : QStringLiteral("T1.") + c);
    }
    selectionColumns(columns, values);
    const int taken =
        refbooks::takeOverSelection(m_strNom, working ? entry().workTable : entry().lineTable, columns, values);
    if (taken > 0)
        m_record->linesTakenOver();
    refreshTab();
    updateCaption();
    if (!dropped.isEmpty())
        ShowMessage(dropped);
}

void TfrmDocWindow::btnDelStrClick() {
    if (m_record->isReadOnly() || m_grid->isEmpty())
        return;
    const int key = currentKey();
    if (key <= 0)
        return;
    if (const QString refused = m_record->deleteLine(key); !refused.isEmpty())
        ShowMessage(refused);
    refreshTab();
    updateCaption();
}

void TfrmDocWindow::TabDocDblClick() {
    if (m_record->isReadOnly() || m_grid->isEmpty())
        return;
    const QModelIndex cell = m_grid->currentIndex();
    if (!cell.isValid())
        return;
    const auto& columns = m_grid->rows()->columns();
    const QString field = cell.column() < int(columns.size()) ? columns[cell.column()].field : QString();
    const int key = currentKey();
    if (const std::optional<QString> done = cellCommand(key, field)) {
        if (!done->isEmpty())
            ShowMessage(*done);
        refreshTab();
        updateCaption();
        return;
    }
    if (field == goodsColumn()) {
        if (!lineTakesOtherGoods(key))
            return;
        m_replaceKey = key;
        askGoods(shell::mode::SelectOne);
        return;
    }
    if (!editableField(field))
        return;
    const QVariant v = m_grid->currentValue(field);
    m_cellEditor->open(cell, v.isNull() ? QString() : formatNumber(v.toDouble()), key);
}

bool TfrmDocWindow::startTypingInCell(const QString& typed) {
    if (m_record->isReadOnly() || m_grid->isEmpty())
        return false;
    const QModelIndex cell = m_grid->currentIndex();
    const auto& columns = m_grid->rows()->columns();
    if (!cell.isValid() || cell.column() >= int(columns.size()) || !editableField(columns[cell.column()].field))
        return false;
    m_cellEditor->openTyped(cell, typed, currentKey());
    return true;
}

void TfrmDocWindow::EditTXTComit(const QVariant& rowKey, int column, const QString& text) {
    const auto& columns = m_grid->rows()->columns();
    if (column < 0 || column >= int(columns.size()))
        return;
    const QString field = columns[column].field;
    const int key = rowKey.toInt();
    // A cell emptied and left so changes nothing: the line keeps its value
    // and the cursor moves on as after any other entry.
    if (text.trimmed().isEmpty()) {
        const int next = firstEditableColumn(column + 1);
        focusCell(m_grid->rows()->findRow(keyField(), key), next >= 0 ? next : column);
        return;
    }
    bool ok = false;
    const double v = parseNumber(text, &ok);
    if (!ok) {
        ShowMessage(doctext::notANumber(text));
        return;
    }
    QString refusal;
    try {
        refusal = commitCell(key, field, v);
    } catch (const db::DbError& e) {
        refusal = e.text();
    }
    if (!refusal.isEmpty())
        ShowMessage(refusal);
    refreshTab();
    // On to the next cell to fill in the same line.
    const int next = firstEditableColumn(column + 1);
    focusCell(m_grid->rows()->findRow(keyField(), key), next >= 0 ? next : column);
    updateCaption();
}

// ---------------------------------------------------------------------------
// Save, post, close

bool TfrmDocWindow::btnSaveClick() {
    return saveDocument(true);
}

bool TfrmDocWindow::saveDocument(bool offerRepost) {
    if (m_record->isReadOnly())
        return false;
    if (const QString problem = readHeader(); !problem.isEmpty()) {
        ShowMessage(problem);
        return false;
    }
    const SaveOutcome o = m_record->save();
    if (!o.ok()) {
        if (!o.message.isEmpty())
            ShowMessage(o.message);
        updateCaption();
        return false;
    }
    showState();
    if (o.offerRepost && (entry().repostAfterSave == RepostAfterSave::Always ||
                          (offerRepost && AskYesNo(doctext::kAskRepost, MsgType::Warning)))) {
        const PostOutcome p = m_record->post();
        if (!p.ok && !p.message.isEmpty())
            ShowMessage(p.refused ? p.message : doctext::kNotPosted + p.message);
    }
    afterSave(o);
    shell::gRefreshSprByKind(spr::Gurnal);
    return true;
}

void TfrmDocWindow::btnProvestyClick() {
    if (m_record->isReadOnly() || !entry().posting)
        return;
    if (m_record->isNew() || m_record->isChanged()) {
        if (entry().unsavedPosting == UnsavedPosting::Refuse) {
            ShowMessage(doctext::kSaveBeforePosting);
            return;
        }
        // A never-saved document is saved first, changed or not: a temporary
        // ID never reaches posting. A posted one is posted again below
        // without being asked whether to.
        const bool wasPosted = m_record->isPosted();
        if (!saveDocument(false)) {
            ShowMessage(doctext::kSaveFailed);
            return;
        }
        // The save of a posted document posted it again, or tried to and
        // said why it failed: once is enough.
        if (wasPosted && (m_record->isPosted() || entry().repostAfterSave == RepostAfterSave::Always))
            return;
    }
    const PostOutcome p = m_record->post();
    if (p.refused) {
        if (!p.message.isEmpty())
            ShowMessage(p.message);
        return;
    }
    if (!p.ok)
        ShowMessage(doctext::kNotPosted + p.message);
    shell::gRefreshSprByKind(spr::Gurnal);
}

void TfrmDocWindow::btnCancelClick() {
    ui::closeMdiWindow(this);
}

void TfrmDocWindow::closeEvent(QCloseEvent* e) {
    if (m_closed) {
        e->accept();
        return;
    }
    m_cellEditor->cancel();
    if (m_record->isChanged() && !m_record->isReadOnly() && AskYesNo(doctext::kAskSave, MsgType::Warning) &&
        !btnSaveClick()) {
        ShowMessage(doctext::kSaveFailed);
        e->ignore();
        return;
    }
    m_closed = true;
    m_search->setMode(FastSearch::Off);
    writeIniModes();
    try {
        m_record->close();
    } catch (const db::DbError& err) {
        ShowError(err.text());
    }
    e->accept();
}

void TfrmDocWindow::readIniModes() {
    if (entry().iniSection.isEmpty())
        return;
    const IniFile ini(aplConfPath());
    m_btnAdd->loadIndex(ini, entry().iniSection, QString::fromLatin1(kModeAdd));
    if (m_btnPrint->count() > 0)
        m_btnPrint->loadIndex(ini, entry().iniSection, QString::fromLatin1(kModePrint));
}

void TfrmDocWindow::writeIniModes() {
    if (entry().iniSection.isEmpty())
        return;
    IniFile ini(aplConfPath());
    if (m_btnPrint->count() > 0)
        m_btnPrint->saveIndex(ini, entry().iniSection, QString::fromLatin1(kModePrint));
    m_btnAdd->saveIndex(ini, entry().iniSection, QString::fromLatin1(kModeAdd));
    ini.save();
}

bool TfrmDocWindow::event(QEvent* e) {
    const bool done = QWidget::event(e);
    // The base and each kind add their parts, and rows come and go (the
    // payment, the quick search, an outgoing cash order's document): Tab
    // follows what the window shows, in the order it shows it.
    if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Show)
        ui::orderTabsByPosition(this);
    return done;
}

bool TfrmDocWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    // Insert in a header edit opens its picker.
    if (k->key() == Qt::Key_Insert)
        for (const auto& [column, se] : m_refs)
            if (watched == se->edit()) {
                emit se->selectRequested();
                return true;
            }
    return QWidget::eventFilter(watched, event);
}

} // namespace lv::documents
