/*
 * Runs the shared pane inside a modal dialog. Either way of finishing in the pane stores the
 * result, delivers it to the target and only then calls accept(), so the caller finds the choice
 * ready once the dialog returns. The title is read from the pane again after a change of kind or
 * mode.
 */
#include "refbooks/UnitDSprMR.h"

#include "refbooks/DblSprPane.h"
#include "refbooks/SprSelect.h"

#include <QVBoxLayout>

namespace lv::refbooks {

TfrmDSprMR::TfrmDSprMR(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmDSprMR"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_pane = new DblSprPane(DblSprPane::Host::Modal, this);
    lay->addWidget(m_pane);
    connect(m_pane, &DblSprPane::chosen, this, [this](int id, const QString& name) {
        m_chosenId = id;
        m_chosenName = name;
        deliverSelection(m_target, id, name);
        accept();
    });
    connect(m_pane, &DblSprPane::finished, this, [this](int code) {
        m_chosenId = code;
        m_chosenName = kMultySelect;
        deliverSelection(m_target, code, kMultySelect);
        accept();
    });
    resize(700, 450);
}

void TfrmDSprMR::SetKindSpr(int kind) {
    m_pane->SetKindSpr(kind);
    setWindowTitle(m_pane->caption());
}

void TfrmDSprMR::SetModeSelect(int mode) {
    m_pane->SetModeSelect(mode);
    setWindowTitle(m_pane->caption());
}

// accept() and reject() both end in done(), so the pane's settings are saved on a cancel too.
void TfrmDSprMR::done(int r) {
    m_pane->saveSettings();
    QDialog::done(r);
}

} // namespace lv::refbooks
