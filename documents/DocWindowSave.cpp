// Saving, posting and closing a document window: each asks the record and
// shows what it refused.
#include "documents/DocWindow.h"

#include "core/db/DbError.h"
#include "core/kinds/Kinds.h"
#include "core/util/Messages.h"
#include "documents/DocParts.h"
#include "documents/FastSearch.h"
#include "platform/FormParts.h"
#include "shell/Dispatch.h"

#include <QCloseEvent>

namespace lv::documents {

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
    if (m_record->isReadOnly() || !entry().posting())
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
    m_lines->dropEdit();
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

} // namespace lv::documents
