#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace lv::refbooks {

// "Элемент группы": creates a goods or counterparty group under a parent
// group, or changes a group's code, name and comment (its place stays).
class TfrmGroupEdit : public QDialog {
    Q_OBJECT
public:
    explicit TfrmGroupEdit(QWidget* parent = nullptr);

    // The book (10 goods, 11 counterparties) and the parent of a new group
    // (0: a top group). Called before LoadElement.
    void SetBook(int kind, int parentGroup);
    // A new group for an ID below 0 (the next group code proposed), else the
    // group's row; "Ошибка при передаче параметра!" when it is gone.
    void LoadElement(int groupId);
    // The group written by the last save (new or existing).
    int GroupID() const { return m_id; }

    // Validates and writes; closes with OK on success.
    void btnSaveClick();

private:
    QLineEdit* m_kod;
    QLineEdit* m_name;
    QLineEdit* m_koment;
    QPushButton* m_save;
    int m_kind = 10;
    int m_parent = 0;
    int m_id = -1;
};

} // namespace lv::refbooks
