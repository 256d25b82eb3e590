#pragma once

#include <QDialog>

#include <map>

class QLineEdit;
class QPushButton;

namespace lv::documents {

// "Дополнительные параметры платежного поручения": the bank dates (fields 62
// and 71, each with a calendar) and the budget fields of a tax payment (101,
// 104 to 110). A field longer than the bank takes turns red, and
// "Сохранить" is enabled only while every field is within its limit.
// "Сохранить" closes with Accepted, "Отменить" with Rejected.
class TfrmNalog : public QDialog {
    Q_OBJECT
public:
    explicit TfrmNalog(QWidget* parent = nullptr);

    // The edit of a field by its number on the form (le_62 ... le_110).
    QLineEdit* field(int code) const;
    void setField(int code, const QString& text);
    QString fieldText(int code) const;
    // The order cannot be changed: its fields can be looked at, not saved.
    void setReadOnly(bool readOnly);

    QPushButton* btnSave() const { return m_btnSave; }
    QPushButton* btnCancel() const { return m_btnCancel; }

private:
    void checkFields();

    std::map<int, QLineEdit*> m_fields;
    QPushButton* m_btnSave;
    QPushButton* m_btnCancel;
    bool m_readOnly = false;
};

} // namespace lv::documents
