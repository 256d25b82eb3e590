#pragma once

#include <QMainWindow>

class QMdiArea;

namespace lv::shell {

// Main window of the back office: an MDI frame for every working window.
class THeardForm : public QMainWindow {
    Q_OBJECT
public:
    explicit THeardForm(QWidget* parent = nullptr);
    QMdiArea* mdiArea() const { return m_mdi; }

private:
    QMdiArea* m_mdi;
};

} // namespace lv::shell
