/*
 * Lets the user tick the document kinds a journal shows, and turns the ticks into a bit mask. The
 * caller sets the current mask, runs the dialog and takes the new mask only if it was accepted.
 * Until then the buttons change nothing but the ticks.
 */
#include "shell/UnitListDoc.h"

#include "platform/CheckList.h"
#include "platform/FormParts.h"
#include "shell/JournalQuery.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace lv::shell {

TfrmListDoc::TfrmListDoc(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmListDoc"));
    setWindowTitle(QStringLiteral("Список документов"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // The captions must come in the order of journal::KindFlags, because ticks and flags are
    // matched by position.
    m_list = new ui::CheckList(QStringLiteral("clbListDoc"), journal::kindCaptions(), this);
    QPushButton* all = ui::namedButton(QStringLiteral("btnSelectAll"), QStringLiteral("Выбрать все"), this);
    QPushButton* none = ui::namedButton(QStringLiteral("btnUnSelectAll"), QStringLiteral("Снять все"), this);
    QPushButton* inverse = ui::namedButton(QStringLiteral("btnInverse"), QStringLiteral("Инверсия"), this);
    QPushButton* select = ui::namedButton(QStringLiteral("btnSelect"), QStringLiteral("Выбрать"), this);
    QPushButton* cancel = ui::namedButton(QStringLiteral("btnCancel"), QStringLiteral("Отменить"), this);
    select->setDefault(true);

    auto* side = new QVBoxLayout;
    side->addWidget(all);
    side->addWidget(none);
    side->addWidget(inverse);
    side->addStretch();
    side->addWidget(select);
    side->addWidget(cancel);
    auto* root = new QHBoxLayout(this);
    root->addWidget(m_list, 1);
    root->addLayout(side);

    connect(all, &QPushButton::clicked, this, &TfrmListDoc::btnSelectAllClick);
    connect(none, &QPushButton::clicked, this, &TfrmListDoc::btnUnSelectAllClick);
    connect(inverse, &QPushButton::clicked, this, &TfrmListDoc::btnInverseClick);
    connect(select, &QPushButton::clicked, this, &TfrmListDoc::btnSelectClick);
    // Closes without touching m_mask, so the ticks are dropped.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_list->setFocus();
}

// Only sets the ticks; m_mask gets its value in btnSelectClick.
void TfrmListDoc::SetMaskDoc(quint16 mask) {
    const journal::KindFlags flags = journal::maskToFlags(mask);
    m_list->setFlags(std::vector<bool>(flags.begin(), flags.end()));
}

void TfrmListDoc::btnSelectAllClick() {
    m_list->setAll(true);
}

void TfrmListDoc::btnUnSelectAllClick() {
    m_list->setAll(false);
}

void TfrmListDoc::btnInverseClick() {
    m_list->invert();
}

void TfrmListDoc::btnSelectClick() {
    journal::KindFlags flags{};
    const std::vector<bool> ticks = m_list->flags();
    // Bounded by the shorter of the two; a flag without a tick stays false from the initialisation
    // above.
    for (size_t i = 0; i < flags.size() && i < ticks.size(); ++i)
        flags[i] = ticks[i];
    // With nothing ticked the mask would name no kind and the journal would list nothing, so it
    // passes through usableMask. It is set before accept(), after which the caller reads it.
    m_mask = journal::usableMask(journal::flagsToMask(flags));
    accept();
}

} // namespace lv::shell
