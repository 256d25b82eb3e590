#pragma once

#include "shell/Dispatch.h"

#include <QPointer>
#include <QWidget>

namespace lv::refbooks {

class DblSprPane;

// The MDI book of goods or counterparties with their groups: browses (mode
// 0), hands one element or group to the window that asked (mode 1) or
// collects several goods for it (mode 2).
class TfrmDblSpr : public QWidget, public shell::SprListWindow {
    Q_OBJECT
public:
    explicit TfrmDblSpr(QWidget* parent = nullptr);

    // The dispatcher's order: kind, mode, owner, target control.
    void SetKindSpr(int kind);
    void SetModeSelect(int mode);
    void SetCallerForm(int ownerTag);
    void setTargetControl(QWidget* control) { m_target = control; }
    QWidget* targetControl() const { return m_target; }

    DblSprPane* pane() const { return m_pane; }

    // shell::SprListWindow
    int sprKind() const override;
    int selectMode() const override;
    int ownerTag() const override { return m_ownerTag; }
    bool isTwoPane() const override { return true; }
    void refreshSpr() override;
    void requeryAndFindKod(int code) override;
    void rebindSelection(QWidget* control, int ownerTag) override;

    QSize sizeHint() const override { return {860, 500}; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void handOver(int tag, const QString& text);

    DblSprPane* m_pane;
    QPointer<QWidget> m_target;
    int m_ownerTag = 0;
};

} // namespace lv::refbooks
