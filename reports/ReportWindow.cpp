#include "reports/ReportWindow.h"

#include "core/app/AplConf.h"
#include "core/util/Messages.h"
#include "reports/ReportPickers.h"
#include "reports/SelectionEdit.h"
#include "shell/Dispatch.h"

#include <QDateTimeEdit>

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
    ReportPickers& hooks = reportPickers();
    if (hooks.findSelSpr && hooks.findSelSpr(tag(), kind, target))
        return;
    if (hooks.openSpr)
        hooks.openSpr(kind, 1, target, tag(), AllowGroups() == 1);
}

bool ReportWindow::pickFromList(SelectionEdit* target, int kind, int param, const QString& caption) {
    ReportPickers& hooks = reportPickers();
    if (!hooks.selectFromList)
        return false;
    const std::optional<PickedElement> picked = hooks.selectFromList(kind, param, caption, this);
    if (!picked)
        return false;
    target->choose(picked->id, picked->name);
    return true;
}

bool ReportWindow::checkGroup(const SelectionEdit* target, GroupTree tree) {
    if (target->groupId() == 0 || GroupSubtree::read(tree, target->groupId()).exists())
        return true;
    ShowMessage(GroupSubtree::missingText());
    return false;
}

void ReportWindow::createPeriodEdits() {
    DT_Beg = new QDateTimeEdit(this);
    DT_Beg->setObjectName(QStringLiteral("DT_Beg"));
    DT_End = new QDateTimeEdit(this);
    DT_End->setObjectName(QStringLiteral("DT_End"));
    for (QDateTimeEdit* e : {DT_Beg, DT_End}) {
        e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        e->setCalendarPopup(true);
    }
    // A period covers its first and its last day whole.
    DT_Beg->setDateTime(QDateTime(gPerRepSaleBeg.date(), QTime(0, 0)));
    DT_End->setDateTime(QDateTime(gPerRepSaleEnd.date(), QTime(23, 59, 59)));
    connect(DT_Beg, &QDateTimeEdit::editingFinished, this, [this] { gPerRepSaleBeg = DT_Beg->dateTime(); });
    connect(DT_End, &QDateTimeEdit::editingFinished, this, [this] { gPerRepSaleEnd = DT_End->dateTime(); });
}

} // namespace lv::reports
