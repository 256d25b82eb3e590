#pragma once

#include "platform/SelectionEdit.h"
#include "reports/GroupSubtree.h"

#include <QWidget>

#include <functional>
#include <vector>

class QDateTimeEdit;
class QHBoxLayout;
class QKeyEvent;
class QAbstractButton;
class QPushButton;

namespace lv::reports {

using ui::SelectionEdit;

// What every report window shares: its number among the main window's
// children, the picker calls of its selection edits, the shared report
// period, the check of a group filter. A report window is a single-instance
// MDI child freed when it closes.
class ReportWindow : public QWidget {
    Q_OBJECT
public:
    ReportWindow(const QString& objectName, const QString& caption, QWidget* parent = nullptr);

    // The number the main window gives each of its children (its "Tag").
    int tag() const;
    void setTag(int tag);

    // Whether the goods or counterparty picker may return a group (1) or only
    // single elements (0); set just before the picker opens, which reads it
    // from the window's property "AllowGroups".
    quint8 AllowGroups() const;
    void setAllowGroups(quint8 allow);

    // Opens the reference-book picker of `kind` for `target`: an open picker
    // of this window comes forward, otherwise one opens in select mode.
    void pickReference(SelectionEdit* target, int kind);
    // The modal list picker (TfrmSelSpr) of `kind` (`param`: the goods
    // property of kind 18); on a choice `target` takes its ID and name.
    bool pickFromList(SelectionEdit* target, int kind, int param = 0, const QString& caption = {});
    // The select button of `target` opens the picker of `kind`; with
    // `allowGroups` 0 or 1 that is set first, -1 leaves it as it is.
    void bindPicker(SelectionEdit* target, int kind, int allowGroups = -1);

    // False, after telling the user, when `target` names a group that no
    // longer exists; a report then stops instead of selecting everything.
    static bool checkGroup(const SelectionEdit* target, GroupTree tree);

protected:
    // Enter makes the report ("Сформировать"), as a dialog's default button
    // would; on a button it presses that button.
    void keyPressEvent(QKeyEvent* e) override;
    // The button Enter presses: createRunRow's, or a window's own.
    void setRunButton(QAbstractButton* run) { m_run = run; }

    // The period pickers DT_Beg (00:00:00) and DT_End (23:59:59), proposed
    // from the shared report period and written back to it when left. Only
    // their days are read: a statement ends the period where the day after
    // DT_End begins (PeriodParams).
    void createPeriodEdits();
    // A pair of such pickers under other names, for a window with a period on
    // several pages; each pair proposes and keeps the same shared period.
    void createPeriodPair(const QString& begName, const QString& endName, QDateTimeEdit*& beg, QDateTimeEdit*& end);
    // The same pickers in a row "Период с ... по ...".
    QHBoxLayout* createPeriodRow();
    // "Сформировать" (named `runName`) and "Закрыть" (btnClose, which closes
    // the window) at the right of a row.
    QHBoxLayout* createRunRow(const QString& runName, QPushButton*& run, QPushButton*& close);
    // Makes the window as large as the largest of its states (options that
    // show more controls), so that no state squeezes its controls; the
    // window is left in the last state.
    void reserveRoomFor(const std::vector<std::function<void()>>& states);
    QDateTimeEdit* DT_Beg = nullptr;
    QDateTimeEdit* DT_End = nullptr;

private:
    QAbstractButton* m_run = nullptr;
};

} // namespace lv::reports
