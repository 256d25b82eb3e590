#include "documents/DocParts.h"

#include "platform/ModalRun.h"
#include "refbooks/UnitSelSpr.h"

#include <QToolButton>

namespace lv::documents {

std::optional<TElementRef> pickFromList(int listKind, QWidget* parent, const QDateTime& date) {
    refbooks::TfrmSelSpr dlg(parent);
    if (date.isValid())
        dlg.setDate(date);
    dlg.SetKindSpr(listKind);
    if (ui::execDialog(dlg) != QDialog::Accepted || dlg.ChosenID() <= 0)
        return std::nullopt;
    return TElementRef{dlg.ChosenID(), dlg.ChosenText()};
}

QToolButton* pickButton(const QString& name, const QString& hint, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(QStringLiteral("..."));
    b->setToolTip(hint);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

} // namespace lv::documents
