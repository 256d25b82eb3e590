#include "refbooks/UnitDblSpr.h"

#include "platform/FormParts.h"
#include "refbooks/DblSprPane.h"
#include "refbooks/SprSelect.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QVBoxLayout>

namespace lv::refbooks {

TfrmDblSpr::TfrmDblSpr(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmDblSpr"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_pane = new DblSprPane(DblSprPane::Host::Mdi, this);
    lay->addWidget(m_pane);
    connect(m_pane, &DblSprPane::chosen, this, &TfrmDblSpr::handOver);
    connect(m_pane, &DblSprPane::finished, this, [this](int code) { handOver(code, kMultySelect); });
    connect(m_pane, &DblSprPane::closeRequested, this, [this] { ui::closeMdiWindow(this); });
}

void TfrmDblSpr::SetKindSpr(int kind) {
    m_pane->SetKindSpr(kind);
    setWindowTitle(m_pane->caption());
}

void TfrmDblSpr::SetModeSelect(int mode) {
    m_pane->SetModeSelect(mode);
    setWindowTitle(m_pane->caption());
}

void TfrmDblSpr::SetCallerForm(int ownerTag) {
    m_ownerTag = ownerTag;
    m_pane->setAllowGroupSelect(ownerAllowsGroups(m_target, ownerTag));
}

int TfrmDblSpr::sprKind() const {
    return m_pane->KindSpr();
}
int TfrmDblSpr::selectMode() const {
    return m_pane->ModeSelect();
}
void TfrmDblSpr::refreshSpr() {
    m_pane->RequeryKeepPos();
}
void TfrmDblSpr::requeryAndFindKod(int code) {
    m_pane->RequeryAndFindKod(code);
}

void TfrmDblSpr::rebindSelection(QWidget* control, int ownerTag) {
    const bool otherOwner = ownerTag != m_ownerTag;
    m_target = control;
    m_ownerTag = ownerTag;
    // The same window may ask for goods now and for a goods group next.
    m_pane->setAllowGroupSelect(ownerAllowsGroups(control, ownerTag));
    if (otherOwner)
        // Rows collected for the previous window are not handed to this one.
        m_pane->restartSelection();
}

void TfrmDblSpr::handOver(int tag, const QString& text) {
    // The asking window may have closed meanwhile: its controls went with it
    // and the choice is dropped.
    if (m_target) {
        if (m_ownerTag > 0)
            shell::gShowChildByTag(m_ownerTag);
        deliverSelection(m_target, tag, text);
    }
    ui::closeMdiWindow(this);
}

void TfrmDblSpr::closeEvent(QCloseEvent* e) {
    m_pane->saveSettings();
    e->accept();
}

} // namespace lv::refbooks
