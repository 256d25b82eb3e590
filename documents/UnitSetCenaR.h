#pragma once

#include "core/services/Rights.h"

#include <QDialog>

class QLineEdit;

namespace lv::ui {
class DateEdit;
}

namespace lv::documents {

class PriceTypeField;

// "Установка цены реализации": the parameters of the receipt's planned sale
// prices. Its caller presets the fields and reads them back: "Заполнить
// таблицу" closes with Accepted, "Установить цены" (the default button) with
// kSetPrices, "Отменить" with Rejected.
class TfrmSCR : public QDialog {
    Q_OBJECT
public:
    static constexpr int kSetPrices = 2;

    explicit TfrmSCR(QWidget* parent = nullptr);

    void SetTypeCena(const TElementRef& type);
    TElementRef GetTypeCena() const;
    void btnAddTCClick();

    QLineEdit* leNacenka() const { return m_leNacenka; }
    ui::DateEdit* DateSetCena() const { return m_date; }
    QLineEdit* CountDigitsRound() const { return m_digits; }

private:
    PriceTypeField* m_type;
    QLineEdit* m_leNacenka;
    ui::DateEdit* m_date;
    QLineEdit* m_digits;
};

} // namespace lv::documents
