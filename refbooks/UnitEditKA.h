#pragma once

#include "refbooks/ElementEditor.h"

class QComboBox;
class QLineEdit;
class QToolButton;

namespace lv::refbooks {

// "Контрагент": one counterparty (tKontra) with its requisites and its main
// bank account, chosen among its accounts ("НЕТ" for none). A new
// counterparty is offered the next code and goes into the group the book
// stood on; its accounts are added once it is stored. The window closes
// after a save.
class TfrmEditKA : public TfrmElementEditor {
    Q_OBJECT
public:
    explicit TfrmEditKA(QWidget* parent = nullptr);

    void LoadRSList();
    // "Новый/Изменить": the chosen account, or a new one while "НЕТ" is chosen.
    void btnNewRSClick();

    QLineEdit* leKod;
    QLineEdit* leName;
    QLineEdit* leFulName;
    QLineEdit* leINN;
    QLineEdit* leKPP;
    QLineEdit* lePhone;
    QLineEdit* leAdres;
    QLineEdit* leRealADR;
    QLineEdit* leKoment;
    QComboBox* cbRS;
    QToolButton* btnNewRS;

protected:
    void clearForNew() override;
    void fillFields(const QSqlRecord& row) override;
    void rowMissing() override;
    void afterLoad() override;
    ColumnValues columnValues() const override;
};

} // namespace lv::refbooks
