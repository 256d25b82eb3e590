#include "refbooks/ElementEditor.h"

#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/db/RowWriter.h"
#include "core/db/Transaction.h"
#include "core/services/EventLog.h"
#include "core/util/Messages.h"
#include "platform/FormParts.h"
#include "refbooks/EditRights.h"
#include "shell/Dispatch.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QPushButton>

namespace lv::refbooks {

// ---------------------------------------------------------------------------
// ElementRecord

ElementRecord::ElementRecord(QString table, int lockKind, db::Connection& c)
    : m_c(c), m_table(std::move(table)), m_lockKind(lockKind), m_lock(lock::Reference, lockKind, c) {}

ElementRecord::~ElementRecord() = default;

void ElementRecord::lock() {
    if (m_lockKind > 0)
        m_lock.take(m_id);
}

std::optional<QSqlRecord> ElementRecord::load(int id) {
    release();
    m_id = id;
    if (id <= 0)
        return std::nullopt;
    db::Query q(QStringLiteral("SELECT * FROM ") + m_table + QStringLiteral(" WHERE ID=") + QString::number(id), m_c);
    q.exec();
    if (!q.next())
        return std::nullopt;
    QSqlRecord row = q.raw().record();
    q.raw().finish();
    lock();
    return row;
}

void ElementRecord::save(const ColumnValues& values, const std::function<void(int id)>& alsoWithin) {
    db::Transaction tr(m_c);
    int id = m_id;
    if (isNew())
        id = static_cast<int>(db::insertRow(m_table, values, m_c));
    else
        db::updateRow(m_table, m_id, values, m_c);
    if (alsoWithin)
        alsoWithin(id);
    tr.commit();
    // From now on the window edits this row: a further save updates it.
    m_id = id;
    lock();
}

void ElementRecord::release() {
    m_lock.release();
}

// ---------------------------------------------------------------------------
// TfrmElementEditor

TfrmElementEditor::TfrmElementEditor(Setup setup, QWidget* parent)
    : QWidget(parent), m_setup(std::move(setup)), m_record(m_setup.table, m_setup.lockKind) {
    m_btnSave = ui::namedButton(QStringLiteral("btnSave"), QStringLiteral("Сохранить"), this);
    m_btnCancel = ui::namedButton(QStringLiteral("btnCancel"), QStringLiteral("Закрыть"), this);
    connect(m_btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(m_btnCancel, &QPushButton::clicked, this, &TfrmElementEditor::btnCancelClick);
    connect(&m_fields, &ui::FieldSet::edited, this, [this] { setModified(true); });
    updateCaption();
}

void TfrmElementEditor::openFor(const shell::FormRequest& request) {
    setCallerTag(request.callerTag);
    prepare(request);
    LoadElement(request.id);
}

TfrmElementEditor::~TfrmElementEditor() = default;

void TfrmElementEditor::LoadElement(int id) {
    m_loading = true;
    if (id <= 0) {
        m_record.load(id);
        clearForNew();
    } else if (const auto row = m_record.load(id)) {
        fillFields(*row);
    } else {
        rowMissing();
    }
    m_loading = false;
    SetReadOnly(m_record.lockedElsewhere());
    setModified(false);
}

void TfrmElementEditor::SetReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    m_btnSave->setEnabled(!readOnly);
    setFieldsReadOnly(readOnly);
}

bool TfrmElementEditor::btnSaveClick() {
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
    const bool wasNew = m_record.isNew();
    try {
        m_record.save(columnValues(), [this, wasNew](int id) { saveAlso(id, wasNew); });
    } catch (const db::DbError& e) {
        ShowError(e.text());
        return false;
    }
    afterSave(wasNew);
    setModified(false);
    if (m_setup.refreshKind > 0)
        shell::gRefreshSprByKind(m_setup.refreshKind);
    else if (m_callerTag > 0)
        shell::gRefreshSprByTag(m_callerTag);
    if (m_setup.closeAfterSave && !m_closing)
        ui::closeMdiWindow(this);
    return true;
}

void TfrmElementEditor::saveAlso(int id, bool) {
    if (m_setup.logAction > 0)
        LogAction(m_setup.logAction, id, m_setup.caption);
}

void TfrmElementEditor::btnCancelClick() {
    ui::closeMdiWindow(this);
}

void TfrmElementEditor::setModified(bool modified) {
    if (m_loading)
        return;
    m_modified = modified;
    updateCaption();
}

void TfrmElementEditor::watch(QWidget* w) {
    ui::onEdited(w, this, [this] { setModified(true); });
}

void TfrmElementEditor::updateCaption() {
    setWindowTitle(m_setup.caption + (m_setup.markModified && m_modified ? QStringLiteral(" *") : QString()));
}

void TfrmElementEditor::closeEvent(QCloseEvent* e) {
    if (m_modified && !m_readOnly && !m_setup.closeQuestion.isEmpty()) {
        switch (AskYesNoCancel(m_setup.closeQuestion)) {
        case MsgResult::Yes: {
            // A save that fails or is refused keeps the window, and its lock.
            m_closing = true;
            const bool saved = btnSaveClick();
            m_closing = false;
            if (!saved) {
                e->ignore();
                return;
            }
            break;
        }
        case MsgResult::No:
            break;
        default:
            e->ignore();
            return;
        }
    }
    try {
        m_record.release();
    } catch (const db::DbError& err) {
        ShowError(err.text());
    }
    e->accept();
}

} // namespace lv::refbooks
