#pragma once

#include "refbooks/ElementEditor.h"

class QLineEdit;
class QPlainTextEdit;

namespace lv::ui {
class SelectionEdit;
}

namespace lv::refbooks {

// "Расчетный счет": a bank account (tBankRS) of a counterparty or, with
// owner 0, of the own firm. Modal: the caller sets the owner, loads the
// account (0 or less: a new one, named "Основной р/с" with the owner's name
// as its requisites) and shows it; OK means saved. An account number of 21
// characters or more turns red and hides "Сохранить".
class TfrmEditRS : public TfrmElementDialog {
    Q_OBJECT
public:
    explicit TfrmEditRS(QWidget* parent = nullptr);

    // The owner: a counterparty's ID (0 the own firm) and its name.
    void setOwner(int id, const QString& name);

    QLineEdit* leName;
    QLineEdit* leScet;
    ui::SelectionEdit* leBank;
    ui::SelectionEdit* leBankKor;
    QPlainTextEdit* MemoRekv;

protected:
    QString selectSql(int id) const override;
    void clearForNew() override;
    void fillFields(const QSqlRecord& row) override;
    void rowMissing() override;
    ColumnValues columnValues() const override;

private:
    void chooseBank(ui::SelectionEdit* edit);

    int m_ownerId = 0;
    QString m_ownerName;
};

} // namespace lv::refbooks
