#pragma once

#include "refbooks/ElementEditor.h"

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;

namespace lv::refbooks {

// "Денежная единица": a currency (tValuta) with the word forms the amount in
// words uses. Modal, opened from the parameters window. A new currency gets
// the next code (3 and on) when it is saved; of the currencies with codes 0
// and 1 only the two short names can be changed. "Сохранить" closes with OK.
class TfrmEditVal : public TfrmElementDialog {
    Q_OBJECT
public:
    explicit TfrmEditVal(QWidget* parent = nullptr);

    // The code a new currency was given by its save (0 before).
    int newKod() const { return m_newKod; }

    QLineEdit* leMO;
    QLineEdit* leSokr;
    QLineEdit* leSokrNameKop;
    QComboBox* cbRod;
    QLabel* lblRod;
    QLineEdit* leNameCel;
    QLineEdit* leRPCel;
    QLineEdit* leMCCel;
    QLineEdit* leNameSot;
    QLineEdit* leRodSot;
    QLineEdit* leMCSot;

protected:
    void fillFields(const QSqlRecord& row) override;
    void rowMissing() override;
    void afterLoad() override;
    ColumnValues columnValues() const override;
    void afterSave(bool wasNew) override;
    QString saveFailedMessage(bool wasNew, const QString& dbText) const override;

private:
    int m_kod = 0;
    mutable int m_newKod = 0;
};

} // namespace lv::refbooks
