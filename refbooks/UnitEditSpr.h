#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;

namespace lv::refbooks {

// The small modal editor of units of measure (kind 2), projects (3) and
// users (4): up to three labelled fields, for users a password field and an
// access level. "Сохранить" writes the record and closes with OK; a refused
// save keeps the dialog open.
class TfrmEditSpr : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEditSpr(QWidget* parent = nullptr);

    // Lays the dialog out for a kind; called before LoadRecord.
    void SetKindSpr(int kind);
    // A new record for an ID below 0, else the record's values
    // ("Ошибка при передаче параметра!" when it is gone).
    void LoadRecord(int id);
    // The record written by the last save.
    int RecordID() const { return m_id; }

    void btnSaveClick();

private:
    QLineEdit* m_f[3];
    QLabel* m_label[3];
    QLabel* m_levelLabel;
    QComboBox* m_level;
    int m_kind = 0;
    int m_id = -1;
};

} // namespace lv::refbooks
