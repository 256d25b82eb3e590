#pragma once

#include <QDateTime>
#include <QDialog>

class QButtonGroup;
class QLineEdit;
class QToolButton;

namespace lv::ui {
class DateEdit;
}

namespace lv::documents {

// "Параметры документа" of a sale: the shipment basis of its waybill and the
// data of its tax invoice (number, date, type, payment document). The sale
// window presets it, shows it modally and takes the values back after "Ok";
// closing it otherwise changes nothing.
class TfrmParamREAL : public QDialog {
    Q_OBJECT
public:
    explicit TfrmParamREAL(QWidget* parent = nullptr);

    // An empty basis shows "Основной договор".
    void SetOsnReal(const QString& text);
    QString GetOsnReal() const;
    void setDateSF(const QDateTime& date);
    QDateTime dateSF() const;
    // 0 goods, 1 services, 2 advance.
    void setModeSF(int mode);
    int modeSF() const;

    // "Создать номер СФ": the next invoice number of the year of the invoice date.
    void SpeedButton1Click();

    QLineEdit* OsnREAL() const { return m_osnReal; }
    QLineEdit* NumSF() const { return m_numSF; }
    ui::DateEdit* DateSF() const { return m_dateSF; }
    QLineEdit* PRDocument() const { return m_prDocument; }
    QButtonGroup* rgModeSF() const { return m_mode; }

private:
    QLineEdit* m_osnReal;
    QLineEdit* m_numSF;
    QToolButton* m_newNumber;
    ui::DateEdit* m_dateSF;
    QButtonGroup* m_mode;
    QLineEdit* m_prDocument;
};

} // namespace lv::documents
