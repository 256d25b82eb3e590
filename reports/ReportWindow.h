#pragma once

#include "reports/GroupSubtree.h"

#include <QWidget>

class QDateTimeEdit;

namespace lv::reports {

class SelectionEdit;

// What every report window shares: its number among the main window's
// children, the picker calls of its selection edits, the shared report
// period, the check of a group filter. A report window is a single-instance
// MDI child freed when it closes.
class ReportWindow : public QWidget {
    Q_OBJECT
public:
    ReportWindow(const QString& objectName, const QString& caption, QWidget* parent = nullptr);

    // The number the main window gives each of its children.
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // Whether the goods or counterparty picker may return a group; set just
    // before the picker opens.
    quint8 AllowGroups = 0;

    // Opens the reference-book picker of `kind` for `target`: an open picker
    // of this window comes forward, otherwise one opens in select mode.
    void pickReference(SelectionEdit* target, int kind);
    // The modal list picker; on a choice `target` takes its ID and name.
    bool pickFromList(SelectionEdit* target, int kind, int param = 0, const QString& caption = {});

    // False, after telling the user, when `target` names a group that no
    // longer exists; a report then stops instead of selecting everything.
    static bool checkGroup(const SelectionEdit* target, GroupTree tree);

protected:
    // The period pickers DT_Beg (00:00:00) and DT_End (23:59:59), proposed
    // from the shared report period and written back to it when left.
    void createPeriodEdits();
    QDateTimeEdit* DT_Beg = nullptr;
    QDateTimeEdit* DT_End = nullptr;

private:
    int m_tag = 0;
};

} // namespace lv::reports
