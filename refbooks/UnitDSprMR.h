#pragma once

#include <QDialog>
#include <QPointer>

namespace lv::refbooks {

class DblSprPane;

// The goods or counterparty book as a modal picker, for windows that wait
// for the answer (the production parameters, the till). It only chooses: a
// group is never a choice, nothing is edited. On "Выбрать" the element goes
// into the target control (when one is set) and the dialog closes with OK;
// on "Готово" the selection code with "MultySelect".
class TfrmDSprMR : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDSprMR(QWidget* parent = nullptr);

    void SetKindSpr(int kind);
    void SetModeSelect(int mode);
    void setTargetControl(QWidget* control) { m_target = control; }

    // The choice after OK: an element's ID and name (mode 1), or the
    // selection code (mode 2).
    int ChosenID() const { return m_chosenId; }
    QString ChosenName() const { return m_chosenName; }

    DblSprPane* pane() const { return m_pane; }

    void done(int r) override;

private:
    DblSprPane* m_pane;
    QPointer<QWidget> m_target;
    int m_chosenId = 0;
    QString m_chosenName;
};

} // namespace lv::refbooks
