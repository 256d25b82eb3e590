/*
 * Provides the common life of a reference-book editor window: load a row, lock it, track changes,
 * validate, save and close. The record class owns the row's ID, its lock and the save
 * transactions; the window template, built for plain widgets and for dialogs, drives it and leaves
 * fields, checks and column values to overridable methods. Opening sets the caller and prepares
 * the form before loading, and loading decides whether the editor is read-only. The lock is held
 * from a successful load until the window closes or loads another record.
 */
#include "refbooks/ElementEditor.h"

#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/db/RowWriter.h"
#include "core/db/Transaction.h"
#include "core/services/EventLog.h"
#include "core/util/Messages.h"
#include "platform/FormParts.h"
#include "platform/SelectionEdit.h"
#include "refbooks/EditRights.h"
#include "shell/Dispatch.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShowEvent>

#include <type_traits>

namespace lv::refbooks {

// ---------------------------------------------------------------------------
// ElementRecord

ElementRecord::ElementRecord(QString table, int lockKind, db::Connection& c)
    : m_c(c), m_rows(&c), m_table(std::move(table)), m_lockKind(lockKind),
      m_lock(std::make_unique<RecordLock>(lock::Reference, lockKind, c)) {}

ElementRecord::~ElementRecord() = default;

// Locks are always kept on the program's own connection, even when the rows come from another one.
// The old lock is released before its object is replaced. Call this before load, because it takes
// no new lock.
void ElementRecord::configure(int lockKind, db::Connection& rows) {
    m_lock->release();
    m_lockKind = lockKind;
    m_rows = &rows;
    m_lock = std::make_unique<RecordLock>(lock::Reference, lockKind, m_c);
}

// A lock kind of 0 or below means records of this table are edited without locking.
void ElementRecord::lock() {
    if (m_lockKind > 0)
        m_lock->take(m_id);
}

// Gives up the previous record's lock first, so one editor never holds two. An ID of 0 or below
// only notes that the record is new. The lock is taken only when the row was found, and after the
// query has been finished.
std::optional<QSqlRecord> ElementRecord::load(int id, const QString& sql) {
    release();
    m_id = id;
    if (id <= 0)
        return std::nullopt;
    db::Query q(sql.isEmpty()
                    ? QStringLiteral("SELECT * FROM ") + m_table + QStringLiteral(" WHERE ID=") + QString::number(id)
                    : sql,
                *m_rows);
    q.exec();
    if (!q.next())
        return std::nullopt;
    QSqlRecord row = q.record();
    q.finish();
    lock();
    return row;
}

void ElementRecord::save(const std::function<ColumnValues()>& values, const std::function<void(int id)>& alsoWithin) {
    // The event log and further rows are written on the program's own
    // database; with the row in another file both transactions are open
    // together and the row's is committed first.
    std::optional<db::Transaction> mainTr;
    // With both on one connection a single transaction is enough, and a second one is not opened.
    if (m_rows != &m_c)
        mainTr.emplace(m_c);
    db::Transaction tr(*m_rows);
    int id = m_id;
    // The values are collected with the transaction already open, so what the callback reads or
    // reserves on the rows' connection belongs to the same unit as the write.
    const ColumnValues v = values();
    if (isNew())
        id = static_cast<int>(db::insertRow(m_table, v, *m_rows));
    else
        db::updateRow(m_table, m_id, v, *m_rows);
    // Further rows get the final ID, which for an insert is known only now, and are written before
    // any commit. An exception from here leaves m_id unchanged, so a new record still counts as
    // new.
    if (alsoWithin)
        alsoWithin(id);
    tr.commit();
    if (mainTr)
        mainTr->commit();
    // From now on the window edits this row: a further save updates it.
    m_id = id;
    // Needed after an insert, when no row existed yet to be locked while the user was typing.
    lock();
}

void ElementRecord::release() {
    m_lock->release();
}

// ---------------------------------------------------------------------------
// ElementEditorT

namespace {
template <class Window> constexpr bool isDialog = std::is_base_of_v<QDialog, Window>;
} // namespace

// m_record is built from m_setup, so m_setup must stay declared before it in the class. Edits of
// the registered fields reach setModified through the field set; other widgets have to be passed
// to watch.
template <class Window>
ElementEditorT<Window>::ElementEditorT(Setup setup, QWidget* parent)
    : Window(parent), m_setup(std::move(setup)), m_record(m_setup.table, m_setup.lockKind) {
    m_btnSave = ui::namedButton(QStringLiteral("btnSave"), QStringLiteral("Сохранить"), this);
    m_btnCancel = ui::namedButton(QStringLiteral("btnCancel"), QStringLiteral("Закрыть"), this);
    m_btnSave->setDefault(true);
    QObject::connect(m_btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    QObject::connect(m_btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    QObject::connect(&m_fields, &ui::FieldSet::edited, this, [this] { setModified(true); });
    updateCaption();
}

template <class Window> ElementEditorT<Window>::~ElementEditorT() = default;

// prepare runs before LoadElement so that the form is set up by the time values are put into it.
template <class Window> void ElementEditorT<Window>::openFor(const shell::FormRequest& request) {
    setCallerTag(request.callerTag);
    prepare(request);
    LoadElement(request.id);
}

// While m_loading is set, filling the fields does not count as editing, because setModified
// returns at once. The flag must therefore be dropped before setModified(false), or the state of
// the previous record would remain.
template <class Window> void ElementEditorT<Window>::LoadElement(int id) {
    m_loading = true;
    if (id <= 0) {
        m_record.load(id);
        clearForNew();
    } else if (const auto row = m_record.load(id, selectSql(id))) {
        fillFields(*row);
    } else {
        rowMissing();
    }
    m_loading = false;
    SetReadOnly(m_record.lockedElsewhere());
    setModified(false);
    afterLoad();
}

template <class Window> void ElementEditorT<Window>::SetReadOnly(bool lockedElsewhere) {
    // Two independent causes lead to the same state: another holder of the lock, or a user without
    // the right to save.
    m_readOnly = lockedElsewhere || !canSave();
    m_btnSave->setEnabled(!m_readOnly);
    setFieldsReadOnly(m_readOnly);
}

template <class Window> bool ElementEditorT<Window>::btnSaveClick() {
    // A read-only editor has nothing to save ("Сохранить" is disabled); one
    // whose user lost the right meanwhile is told so.
    if (m_readOnly)
        return false;
    if (!canSave()) {
        showRightsRefusal();
        return false;
    }
    if (const QString problem = validate(); !problem.isEmpty()) {
        ShowMessage(problem);
        return false;
    }
    // Read before saving, because the save gives a new record its ID and isNew would then answer
    // differently.
    const bool wasNew = m_record.isNew();
    m_saveRaised = false;
    try {
        m_record.save([this] { return columnValues(); }, [this, wasNew](int id) { saveAlso(id, wasNew); });
    } catch (const db::DbError& e) {
        // Tells closeEvent that the user has already seen an error, so it does not add its own
        // message.
        m_saveRaised = true;
        ShowError(saveFailedMessage(wasNew, e.text()));
        return false;
    }
    afterSave(wasNew);
    // Must come before closeWindow, or closing would ask about changes that were just saved.
    setModified(false);
    // A fixed kind of book to refresh takes precedence; only without one is the window that opened
    // the editor refreshed by its tag.
    if (m_setup.refreshKind > 0)
        shell::gRefreshSprByKind(m_setup.refreshKind);
    else if (m_callerTag > 0)
        shell::gRefreshSprByTag(m_callerTag);
    // When the save was started by closeEvent, the window is closing already and must not be
    // closed a second time from inside.
    if (m_setup.closeAfterSave && !m_closing)
        closeWindow(true);
    return true;
}

// Runs inside the save, before the commits, so the log entry is written together with the row. An
// action of 0 or below logs nothing.
template <class Window> void ElementEditorT<Window>::saveAlso(int id, bool) {
    if (m_setup.logAction > 0)
        LogAction(m_setup.logAction, id, m_setup.caption, {}, m_record.main());
}

template <class Window> void ElementEditorT<Window>::btnCancelClick() {
    closeWindow(false);
}

template <class Window> void ElementEditorT<Window>::closeWindow(bool accepted) {
    if constexpr (isDialog<Window>) {
        this->done(accepted ? QDialog::Accepted : QDialog::Rejected);
    } else {
        ui::closeMdiWindow(this);
    }
}

template <class Window>
void ElementEditorT<Window>::addButtonRow(QBoxLayout* layout, std::initializer_list<QWidget*> extra) {
    auto* row = new QHBoxLayout;
    for (QWidget* w : extra)
        row->addWidget(w);
    row->addStretch();
    row->addWidget(m_btnSave);
    row->addWidget(m_btnCancel);
    layout->addLayout(row);
    // The buttons come last: the form above them is complete.
    ui::orderTabsByLayout(this);
}

template <class Window> void ElementEditorT<Window>::setModified(bool modified) {
    if (m_loading)
        return;
    m_modified = modified;
    updateCaption();
    modifiedChanged();
}

template <class Window> void ElementEditorT<Window>::watch(QWidget* w) {
    ui::onEdited(w, this, [this] { setModified(true); });
}

template <class Window> void ElementEditorT<Window>::setPreferredSize(const QSize& size) {
    m_preferred = size;
    this->resize(sizeHint());
}

// The larger of each dimension wins: a preferred 400 by 300 and an own hint of 500 by 200 give 500
// by 300, so the contents are not cut off.
template <class Window> QSize ElementEditorT<Window>::sizeHint() const {
    const QSize own = Window::sizeHint();
    return m_preferred.isValid() ? m_preferred.expandedTo(own) : own;
}

template <class Window> void ElementEditorT<Window>::setCaption(const QString& caption) {
    m_setup.caption = caption;
    updateCaption();
}

template <class Window> void ElementEditorT<Window>::updateCaption() {
    this->setWindowTitle(m_setup.caption + (m_setup.markModified && m_modified ? QStringLiteral(" *") : QString()));
}

template <class Window> void ElementEditorT<Window>::closeEvent(QCloseEvent* e) {
    // The question appears only for unsaved changes that could be saved and when the setup
    // supplies its text; otherwise the window closes and the changes are dropped.
    if (m_modified && !m_readOnly && !m_setup.closeQuestion.isEmpty()) {
        switch (AskYesNoCancel(m_setup.closeQuestion, MsgType::Warning)) {
        case MsgResult::Yes: {
            // A save that fails or is refused keeps the window, and its lock.
            m_closing = true;
            m_saveRaised = false;
            const bool saved = btnSaveClick();
            m_closing = false;
            if (!saved) {
                if (!m_saveRaised && !m_setup.closeSaveFailed.isEmpty())
                    ShowMessage(m_setup.closeSaveFailed);
                e->ignore();
                return;
            }
            break;
        }
        case MsgResult::No:
            break;
        // Cancel, or any other answer, keeps the window open with its changes and lock.
        default:
            e->ignore();
            return;
        }
    }
    // A failed release is reported but does not keep the window open.
    try {
        m_record.release();
    } catch (const db::DbError& err) {
        ShowError(err.text());
    }
    e->accept();
}

template <class Window> void ElementEditorT<Window>::keyPressEvent(QKeyEvent* e) {
    // A dialog has these keys of its own (the default button, Esc rejects).
    if constexpr (!isDialog<Window>) {
        // Shift and the keypad flag are tolerated, so Enter on the numeric keypad works too;
        // combinations with Ctrl or Alt go to the base class.
        if (e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
            Window::keyPressEvent(e);
            return;
        }
        QWidget* focus = this->focusWidget();
        switch (e->key()) {
        case Qt::Key_Escape:
            btnCancelClick();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter on a button presses it; elsewhere it saves, as the
            // default button of a dialog would.
            if (auto* b = qobject_cast<QAbstractButton*>(focus);
                b && !qobject_cast<QCheckBox*>(b) && b->isVisibleTo(this)) {
                if (b->isEnabled())
                    b->click();
            } else if (!m_btnSave->isHidden() && m_btnSave->isEnabled()) {
                btnSaveClick();
            }
            return;
        default:
            break;
        }
    }
    Window::keyPressEvent(e);
}

template <class Window> void ElementEditorT<Window>::showEvent(QShowEvent* e) {
    Window::showEvent(e);
    // Only the first showing sets the focus; a window hidden and shown again keeps the user's
    // place.
    if (m_shown)
        return;
    m_shown = true;
    // The user starts typing in the first field (the first one that takes
    // the keyboard); a read-only editor offers "Закрыть".
    QWidget* first = m_readOnly ? static_cast<QWidget*>(m_btnCancel) : nullptr;
    for (const ui::Field& f : m_fields.fields()) {
        if (first)
            break;
        QWidget* c = f.control();
        // A selection field is a composite, so its inner edit box is the one to test and focus.
        if (auto* pick = qobject_cast<ui::SelectionEdit*>(c))
            c = pick->edit();
        if (c->isEnabled() && (c->focusPolicy() & Qt::TabFocus))
            first = c;
    }
    if (!first)
        return;
    first->setFocus(Qt::OtherFocusReason);
    // What the field holds (the group's name a new goods card proposes) is
    // selected: the first keystroke replaces it, as in the document windows.
    if (auto* edit = qobject_cast<QLineEdit*>(first))
        edit->selectAll();
}

// The member definitions are in this source file, so the two supported window types must be
// instantiated here. Another base class would need a line of its own.
template class ElementEditorT<QWidget>;
template class ElementEditorT<QDialog>;

// ---------------------------------------------------------------------------
// TfrmElementDialog

TfrmElementDialog::TfrmElementDialog(Setup setup, QWidget* parent)
    : ElementEditorT<QDialog>(std::move(setup), parent) {}

// Accepting and rejecting a dialog both end here, Esc included, so the lock is released whichever
// way it finishes. An error while releasing is shown, and the dialog still closes.
void TfrmElementDialog::done(int result) {
    try {
        elementRecord().release();
    } catch (const db::DbError& err) {
        ShowError(err.text());
    }
    QDialog::done(result);
}

} // namespace lv::refbooks
