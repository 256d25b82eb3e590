#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace lv::cashdesk {

// "Рабочее место кассира": the lock screen. Only the logged-in user's
// password opens the till again; "Завершить работу с программой" (and Esc)
// leaves it rejected, and the till then asks whether to end the program.
class TfrmBlock : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBlock(QWidget* parent = nullptr);

    QLineEdit* passwordEdit() const { return m_password; }
    void btnOkClick();

private:
    QLabel* m_stNameUser;
    QLineEdit* m_password;
    QPushButton* m_btnOk;
    QPushButton* m_btnExit;
};

} // namespace lv::cashdesk
