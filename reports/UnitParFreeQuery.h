#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace lv::reports {

// The small dialog that adds a parameter to the free query: its description,
// its type and its name in the statement.
class TfrmEditParamFQ : public QDialog {
    Q_OBJECT
public:
    // `taken`: names already in the working set.
    explicit TfrmEditParamFQ(const QStringList& taken, QWidget* parent = nullptr);

    QString description() const;
    int type() const;
    QString name() const;

    QLineEdit* edtNamePAR;
    QComboBox* cbParamType;
    QLineEdit* PeremName;
    QPushButton* btnOK;

private:
    void btnOKClick();

    QStringList m_taken;
};

} // namespace lv::reports
