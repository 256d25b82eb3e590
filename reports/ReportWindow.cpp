/*
 * Gives report windows their shared controls and behaviour. A derived constructor calls
 * createPeriodRow and createRunRow, which fill in the period edits and the button that Enter
 * presses, and binds its selection edits to pickers. Two pieces of state are shared: the
 * AllowGroups property among the edits of one window, and the period in gPerRepSaleBeg and
 * gPerRepSaleEnd among the windows.
 */
#include "reports/ReportWindow.h"

#include "core/app/AplConf.h"
#include "core/util/Messages.h"
#include "platform/DateEdit.h"
#include "platform/FormParts.h"
#include "platform/ModalRun.h"
#include "platform/SelectionEdit.h"
#include "refbooks/UnitSelSpr.h"
#include "shell/Dispatch.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace lv::reports {

ReportWindow::ReportWindow(const QString& objectName, const QString& caption, QWidget* parent) : QWidget(parent) {
    setObjectName(objectName);
    setWindowTitle(caption);
    setAttribute(Qt::WA_DeleteOnClose);
    setAllowGroups(0);
}

int ReportWindow::tag() const {
    return shell::tagOf(this);
}

void ReportWindow::setTag(int tag) {
    shell::setTag(this, tag);
}

quint8 ReportWindow::AllowGroups() const {
    return quint8(property("AllowGroups").toUInt());
}

void ReportWindow::setAllowGroups(quint8 allow) {
    setProperty("AllowGroups", allow);
}

void ReportWindow::pickReference(SelectionEdit* target, int kind) {
    // The picker delivers into the line edit (its Tag, then its text), which
    // the selection edit watches; it reads AllowGroups from this window.
    if (shell::gFindSelSpr(tag(), kind, target->edit()))
        return;
    shell::gOpenSpr(kind, shell::mode::SelectOne, target->edit(), tag());
}

bool ReportWindow::pickFromList(SelectionEdit* target, int kind, int param, const QString& caption) {
    refbooks::TfrmSelSpr dlg(this);
    dlg.setNumSV(param);
    dlg.SetKindSpr(kind);
    if (!caption.isEmpty())
        dlg.setWindowTitle(caption);
    // On cancel the target keeps its former choice.
    if (ui::execDialog(dlg) != QDialog::Accepted)
        return false;
    target->choose(dlg.ChosenID(), dlg.ChosenText());
    return true;
}

void ReportWindow::bindPicker(SelectionEdit* target, int kind, int allowGroups) {
    // AllowGroups is set at the press, not at binding: the edits share it, so setting it here
    // would leave the value of the last one bound.
    connect(target, &SelectionEdit::selectRequested, this, [this, target, kind, allowGroups] {
        if (allowGroups >= 0)
            setAllowGroups(quint8(allowGroups));
        pickReference(target, kind);
    });
}

bool ReportWindow::checkGroup(const SelectionEdit* target, GroupTree tree) {
    // A group ID of 0 means that no group is chosen, and passes without reading the tree.
    if (target->groupId() == 0 || GroupSubtree::read(tree, target->groupId()).exists())
        return true;
    ShowMessage(GroupSubtree::missingText());
    return false;
}

void ReportWindow::createPeriodEdits() {
    createPeriodPair(QStringLiteral("DT_Beg"), QStringLiteral("DT_End"), DT_Beg, DT_End);
}

void ReportWindow::createPeriodPair(const QString& begName, const QString& endName, QDateTimeEdit*& beg,
                                    QDateTimeEdit*& end) {
    // A period covers its first and its last day whole.
    auto* b = new ui::DateEdit(begName, this);
    b->setTimeOfDay(QTime(0, 0));
    auto* e = new ui::DateEdit(endName, this);
    e->setTimeOfDay(QTime(23, 59, 59));
    b->setDate(gPerRepSaleBeg.date());
    e->setDate(gPerRepSaleEnd.date());
    // The shared period changes only when the user finishes editing, not when code sets a date.
    // Pairs that already exist are not refreshed; a new pair starts from the latest values.
    connect(b, &QDateTimeEdit::editingFinished, this, [b] { gPerRepSaleBeg = b->dateTime(); });
    connect(e, &QDateTimeEdit::editingFinished, this, [e] { gPerRepSaleEnd = e->dateTime(); });
    beg = b;
    end = e;
}

QHBoxLayout* ReportWindow::createPeriodRow() {
    createPeriodEdits();
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Период с"), this));
    row->addWidget(DT_Beg);
    row->addWidget(new QLabel(QStringLiteral("по"), this));
    row->addWidget(DT_End);
    row->addStretch();
    return row;
}

// Runs each state for real, so the order matters: the one to start in goes last. Width and height
// grow separately: hints of 300x200 and 250x260 give a minimum of 300x260. The layout is activated
// before measuring so that the hint reflects the controls just shown or hidden.
void ReportWindow::reserveRoomFor(const std::vector<std::function<void()>>& states) {
    QSize most;
    for (const auto& state : states) {
        state();
        if (layout())
            layout()->activate();
        most = most.expandedTo(sizeHint());
    }
    setMinimumSize(most);
}

void ReportWindow::keyPressEvent(QKeyEvent* e) {
    if (ui::isEnterPress(e) && m_run) {
        // A focused check box does not take Enter; the run button is pressed instead, as it is
        // from an edit. If the chosen button is hidden or disabled, nothing is clicked, yet the
        // key is still used up. Before a run button is set, Enter goes to QWidget like other keys.
        auto* focused = qobject_cast<QAbstractButton*>(focusWidget());
        QAbstractButton* press = focused && !qobject_cast<QCheckBox*>(focused) ? focused : m_run;
        if (press->isVisibleTo(this) && press->isEnabled())
            press->click();
        return;
    }
    QWidget::keyPressEvent(e);
}

// Only the close button is connected here. The caller connects the run button, and must do so
// after this call, which creates it.
QHBoxLayout* ReportWindow::createRunRow(const QString& runName, QPushButton*& run, QPushButton*& close) {
    run = ui::namedButton(runName, QStringLiteral("Сформировать"), this);
    m_run = run;
    close = ui::namedButton(QStringLiteral("btnClose"), QStringLiteral("Закрыть"), this);
    connect(close, &QPushButton::clicked, this, [this] { ui::closeMdiWindow(this); });
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(run);
    row->addWidget(close);
    return row;
}

} // namespace lv::reports
