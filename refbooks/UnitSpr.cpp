/*
 * Builds and drives a list window over one reference book: a grid, command buttons, a search row
 * and a selection bar, shaped by the configuration found for a kind. SetKindSpr loads it into
 * m_cfg, and the handlers test that pointer, so a window without a configuration stays inert. For
 * books with a date range the target control's tooltip supplies the reference date, so the target
 * has to be set before SetKindSpr. SetModeSelect has to come after it, because it appends to the
 * title written there. Edits go to the generic dialog or to the kind's registered form; in
 * selection mode the current row is handed to m_target.
 */
#include "refbooks/UnitSpr.h"

#include "platform/DateEdit.h"

#include "core/db/DbError.h"
#include "core/params/ParApl.h"
#include "core/util/Messages.h"
#include "platform/DataGrid.h"
#include "platform/FormParts.h"
#include "platform/ModalRun.h"
#include "refbooks/ElementRefs.h"
#include "refbooks/SprKinds.h"
#include "refbooks/SprSelect.h"
#include "refbooks/UnitEditSpr.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace lv::refbooks {

using namespace shell;

namespace {

QString editorCaption(int kind, bool isNew) {
    if (isNew) {
        switch (kind) {
        case spr::OKEI:
            return QStringLiteral("Ввод новой единицы измерения");
        case spr::Proect:
            return QStringLiteral("Ввод нового проекта");
        case spr::User:
            return QStringLiteral("Ввод нового пользователя");
        default:
            return QStringLiteral("Ввод нового элемента");
        }
    }
    switch (kind) {
    case spr::OKEI:
        return QStringLiteral("Редактирование единицы измерения");
    case spr::Proect:
        return QStringLiteral("Редактирование проекта");
    case spr::User:
        return QStringLiteral("Редактирование пользователя");
    default:
        return QStringLiteral("Редактирование элемента");
    }
}

} // namespace

TfrmSpr::TfrmSpr(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmSpr"));
    setWindowTitle(QStringLiteral("Справочник"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(2, 2, 2, 2);

    auto* bar = new QHBoxLayout;
    m_btnNew =
        ui::toolButton(QStringLiteral("btnNew"), QStringLiteral("Новая запись"), QStyle::SP_FileIcon, this, true);
    m_btnEdit = ui::toolButton(QStringLiteral("btnEdit"), QStringLiteral("Редактировать запись"),
                               QStyle::SP_FileDialogDetailedView, this, true);
    m_btnDel =
        ui::toolButton(QStringLiteral("btnDel"), QStringLiteral("Удалить запись"), QStyle::SP_TrashIcon, this, true);
    m_btnRefresh =
        ui::toolButton(QStringLiteral("btnRefresh"), QStringLiteral("Обновить"), QStyle::SP_BrowserReload, this, true);
    for (QToolButton* b : {m_btnNew, m_btnEdit, m_btnDel, m_btnRefresh})
        bar->addWidget(b);
    bar->addStretch();

    m_searchPanel = new QWidget(this);
    m_searchPanel->setObjectName(QStringLiteral("PanelFind"));
    auto* find = new QHBoxLayout(m_searchPanel);
    find->setContentsMargins(0, 0, 0, 0);
    m_dateBegin = new ui::DateEdit(QStringLiteral("dtpBegin"), m_searchPanel);
    m_dateBegin->setToolTip(QStringLiteral("Левая граница даты производства изделий"));
    m_findField = new QComboBox(m_searchPanel);
    m_findField->setObjectName(QStringLiteral("cbFindField"));
    m_findStr = new QLineEdit(m_searchPanel);
    m_findStr->setObjectName(QStringLiteral("FindStr"));
    m_findStr->setClearButtonEnabled(true);
    m_findStr->setPlaceholderText(QStringLiteral("Поиск"));
    find->addWidget(m_dateBegin);
    find->addWidget(m_findField);
    find->addWidget(m_findStr);
    bar->addWidget(m_searchPanel);
    m_searchPanel->hide();
    lay->addLayout(bar);

    m_grid = new ui::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGrid"));
    lay->addWidget(m_grid, 1);

    m_selectPanel = ui::addSelectPanel(lay, this, &m_btnSelect);

    // The object name matters beyond lookup: updateCommands tells the delete action from the other
    // two by "N_Del", so a renamed action would follow the editor's availability instead of the
    // delete button.
    auto menu = [this](const QString& name, const QString& caption, std::function<void()> f) {
        auto* a = new QAction(caption, m_grid);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, std::move(f));
        m_grid->addAction(a);
    };
    // With this policy Qt builds the context menu from the grid's own action list, so adding an
    // action to the grid is enough to show it.
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    menu(QStringLiteral("N_New"), QStringLiteral("Новый"), [this] { btnNewClick(); });
    menu(QStringLiteral("N_Edit"), QStringLiteral("Редактировать"), [this] { btnEditClick(); });
    menu(QStringLiteral("N_Del"), QStringLiteral("Удалить"), [this] { btnDelClick(); });

    connect(m_btnNew, &QToolButton::clicked, this, &TfrmSpr::btnNewClick);
    connect(m_btnEdit, &QToolButton::clicked, this, &TfrmSpr::btnEditClick);
    connect(m_btnDel, &QToolButton::clicked, this, &TfrmSpr::btnDelClick);
    connect(m_btnRefresh, &QToolButton::clicked, this, &TfrmSpr::RefreshSpr);
    connect(m_btnSelect, &QPushButton::clicked, this, &TfrmSpr::btnSelectClick);
    ui::onRowDoubleClick(m_grid, [this] { activateRow(); });
    // The index is clamped because an empty selection in the combo reports -1, which becomes 0,
    // the first search field. The check for an empty search list must come first, since there is
    // no valid index to clamp to then.
    connect(m_findStr, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_cfg && !m_cfg->search.empty())
            m_grid->setFilter(
                m_cfg->search[qBound<int>(0, m_findField->currentIndex(), m_cfg->search.size() - 1)].field, text);
    });
    // Clearing a non-empty text fires the handler above with the new field already current, so
    // text typed for the previous field does not stay behind as the filter.
    connect(m_findField, &QComboBox::currentIndexChanged, this, [this] {
        m_findStr->clear();
        m_findStr->setFocus();
    });
    connect(m_dateBegin, &QDateTimeEdit::dateChanged, this, &TfrmSpr::setStartDate);
    // Whether a form kind is registered decides if its records can be edited, so the commands are
    // recomputed on every change of the registry while the window is open.
    connect(&windowRegistryNotifier(), &WindowRegistryNotifier::changed, this, &TfrmSpr::updateCommands);
    m_grid->installEventFilter(this);
    ui::leadSearchToList(m_findStr, m_grid);
}

void TfrmSpr::SetKindSpr(int kind) {
    m_kind = kind;
    m_cfg = sprKindConfig(kind);
    if (!m_cfg) {
        updateCommands();
        return; // a kind without a list of its own shows an empty window
    }
    setWindowTitle(m_cfg->caption);
    m_grid->setColumns(m_cfg->columns);
    {
        // Filling the combo changes its current index, and the handler for that clears the search
        // text and moves the focus there. The blocker keeps this from happening during setup.
        const QSignalBlocker b(m_findField);
        m_findField->clear();
        for (const auto& s : m_cfg->search)
            m_findField->addItem(s.caption);
    }
    m_searchPanel->setVisible(!m_cfg->search.empty());
    m_dateBegin->setVisible(m_cfg->dateRange);
    // A formKind of 0 marks a book that cannot be changed from here: the three buttons disappear,
    // while the context menu entries stay and depend on updateCommands.
    const bool readOnly = m_cfg->formKind == 0;
    m_btnNew->setVisible(!readOnly);
    m_btnEdit->setVisible(!readOnly);
    m_btnDel->setVisible(!readOnly);

    db::ParamList params;
    if (m_cfg->dateRange) {
        // The date comes from the target's tooltip, or is the current moment when there is no
        // target. It is kept in m_dateProd because setStartDate later derives the upper bound from
        // it again.
        m_dateProd = m_target ? dateFromHint(m_target->toolTip()) : QDateTime::currentDateTime();
        const DateRange r = productDateRange(m_dateProd);
        m_dateMin = r.min;
        {
            // An unblocked setDate could trigger setStartDate and run the query here, before the
            // regular opening below.
            const QSignalBlocker b(m_dateBegin);
            m_dateBegin->setDate(r.min.date());
        }
        params = {{QStringLiteral(":pDateMin"), r.min}, {QStringLiteral(":pDateMax"), r.max}};
    }
    // Without a connection for the kind the grid is not opened; title, columns and buttons are
    // already in place by then.
    if (db::Connection* c = connectionOfKind(kind))
        m_grid->open(m_cfg->sql, params, *c);
    updateCommands();
}

// The suffix is added to the current title, so one call per window keeps it single. Modes other
// than SelectOne are only stored.
void TfrmSpr::SetModeSelect(int mode) {
    m_mode = mode;
    if (mode == mode::SelectOne) {
        m_selectPanel->show();
        setWindowTitle(windowTitle() + QStringLiteral(" (ВЫБОР)"));
    }
}

// Lets an open window serve another control. The list is reopened only for a dated book and a
// non-null control; otherwise just the target and the owner change.
void TfrmSpr::rebindSelection(QWidget* control, int ownerTag) {
    m_target = control;
    m_ownerTag = ownerTag;
    // Made products are listed from the asking document's date.
    if (m_cfg && m_cfg->dateRange && control) {
        m_dateProd = dateFromHint(control->toolTip());
        const DateRange r = productDateRange(m_dateProd);
        const QSignalBlocker b(m_dateBegin);
        m_dateBegin->setDate(r.min.date());
        m_dateMin = r.min;
        m_grid->open(m_cfg->sql, {{QStringLiteral(":pDateMin"), r.min}, {QStringLiteral(":pDateMax"), r.max}});
    }
}

// Runs when the user picks a date. Only the lower bound moves: the upper one is recomputed from
// m_dateProd, so it stays tied to the reference date, not to the picked one.
void TfrmSpr::setStartDate(const QDate& d) {
    if (!m_cfg || !m_cfg->dateRange)
        return;
    m_dateMin = db::dayStart(d);
    m_grid->open(m_cfg->sql, {{QStringLiteral(":pDateMin"), m_dateMin},
                              {QStringLiteral(":pDateMax"), productDateRange(m_dateProd).max}});
}

// Tests the same two conditions under which SetKindSpr opens the grid, so a grid that was not
// opened there is not refreshed.
void TfrmSpr::RefreshSpr() {
    if (m_cfg && connectionOfKind(m_kind))
        m_grid->refresh();
}

// The generic dialog needs no registration, while a form of the kind's own counts only as long as
// it is registered.
bool TfrmSpr::editable() const {
    if (!m_cfg)
        return false;
    return m_cfg->formKind == kGenericEditor || (m_cfg->formKind > 0 && isFormKindRegistered(m_cfg->formKind));
}

void TfrmSpr::updateCommands() {
    const bool canEdit = editable();
    m_btnNew->setEnabled(canEdit);
    m_btnEdit->setEnabled(canEdit);
    // Deleting needs no editor, so it depends only on formKind and stays possible while the kind's
    // form is not registered.
    m_btnDel->setEnabled(m_cfg && m_cfg->formKind != 0);
    for (QAction* a : m_grid->actions()) {
        if (a->objectName() == QLatin1String("N_Del"))
            a->setEnabled(m_btnDel->isEnabled());
        else
            a->setEnabled(canEdit);
    }
}

// A negative id asks for a new record; btnNewClick passes -1. The check is repeated here because
// double-click and Enter reach this method without going through a button's enabled state.
void TfrmSpr::openEditor(int id) {
    if (!editable())
        return;
    if (m_cfg->formKind == kGenericEditor) {
        TfrmEditSpr dlg(this);
        dlg.SetKindSpr(m_kind);
        dlg.setWindowTitle(editorCaption(m_kind, id < 0));
        dlg.LoadRecord(id);
        if (ui::execDialog(dlg) == QDialog::Accepted) {
            // The list is reloaded before the search for the new id, since the rows loaded earlier
            // do not include the record just saved. For an existing record no search is made.
            RefreshSpr();
            if (id < 0)
                m_grid->locateId(dlg.RecordID());
        }
        return;
    }
    // The kind's own editor refreshes this list itself after a save.
    gOpenDoc(m_cfg->formKind, id, {}, 0, m_cfg->formBaseKind);
}

void TfrmSpr::btnNewClick() {
    openEditor(-1);
}

void TfrmSpr::btnEditClick() {
    if (!m_grid->isEmpty())
        openEditor(m_grid->currentId());
}

// m_target is a QPointer, so it turns null by itself when the asking control is destroyed. The
// window closes in that case too, but an empty list or a missing configuration leaves it open.
void TfrmSpr::btnSelectClick() {
    if (m_grid->isEmpty() || !m_cfg)
        return;
    // The asking window may have closed meanwhile; then nothing is written.
    if (m_target) {
        if (m_ownerTag > 0)
            gShowChildByTag(m_ownerTag);
        deliverSelection(m_target, m_grid->currentId(), m_grid->currentValue(m_cfg->displayField).toString());
    }
    ui::closeMdiWindow(this);
}

void TfrmSpr::activateRow() {
    if (m_mode == mode::SelectOne)
        btnSelectClick();
    else
        btnEditClick();
}

// The list is refreshed only at the very end: a declined question, a cancelled reason, a refusal
// message or a database error each return before that.
void TfrmSpr::btnDelClick() {
    if (!m_cfg || m_cfg->formKind == 0 || m_grid->isEmpty())
        return;
    if (!AskDeleteYesNo(QStringLiteral("Хотите действительно удалить элемент?")))
        return;
    const int id = m_grid->currentId();
    try {
        if (m_cfg->discountCard) {
            QString reason;
            // The reason is asked for only when the parameter equals 1. Cancelling and entering
            // nothing but spaces both abandon the deletion; with the parameter off, an empty
            // reason is passed on.
            if (GetParApl(par::AskDeleteReason).toInt() == 1) {
                const auto answer = InputQuery(QStringLiteral("Причина удаления карты?"), QStringLiteral("Причина:"));
                if (!answer || answer->trimmed().isEmpty())
                    return;
                reason = *answer;
            }
            deleteDiscountCard(m_kind, id, reason);
        } else {
            const ElementDeletion d = deleteElement(m_kind, id);
            // An empty text counts as success and leads on to the refresh; any other text is shown
            // and ends the method.
            if (const QString msg = deletionMessage(d); !msg.isEmpty()) {
                ShowMessage(msg);
                return;
            }
        }
    } catch (const db::DbError&) {
        ShowMessage(QStringLiteral("Ошибка при удалении элемента!"));
        return;
    }
    RefreshSpr();
}

// Spontaneous show events come from the window system, for example when a minimised window is
// restored. They are skipped so that the focus stays where the user left it.
void TfrmSpr::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The keyboard starts in the list: arrows choose, Enter edits or picks.
    if (!e->spontaneous() && !m_grid->hasFocus() && !m_findStr->hasFocus())
        m_grid->setFocus();
}

bool TfrmSpr::eventFilter(QObject* o, QEvent* e) {
    if (o == m_grid && ui::isEnterPress(e)) {
        activateRow();
        return true;
    }
    // Insert and Delete as in the goods and counterparty books.
    if (o == m_grid && e->type() == QEvent::KeyPress && !static_cast<QKeyEvent*>(e)->modifiers()) {
        // Only presses without modifiers get here, so Ctrl+Delete, for one, passes on to the grid.
        // Asking the buttons keeps the keys in step with updateCommands, and the key of a disabled
        // command is not consumed.
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Insert && m_btnNew->isEnabled()) {
            btnNewClick();
            return true;
        }
        if (key == Qt::Key_Delete && m_btnDel->isEnabled()) {
            btnDelClick();
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

} // namespace lv::refbooks
