#pragma once

#include "core/services/Rights.h"

#include <QDialog>

class QCheckBox;

namespace lv {
class DocumentRecord;
}

namespace lv::documents {

class PriceTypeField;

// "Парамеры цен документа": the price type and the two VAT flags of one
// priced document. The caller presets it, shows it modally and, after OK,
// reads the results; "Закрыть" gives nothing back.
class TfrmParCenaDoc : public QDialog {
    Q_OBJECT
public:
    explicit TfrmParCenaDoc(QWidget* parent = nullptr);

    void SetTypeCena(const TElementRef& type);
    TElementRef GetTypeCena() const;
    // 1: VAT is counted in the document.
    void SetNDSinDOC(int mode);
    // 1: VAT is included in the prices and sums.
    void SetNDSinSumma(int flag);
    // The results, set by OK.
    int ndsInDoc() const { return m_ndsInDoc; }
    int ndsInSumma() const { return m_ndsInSumma; }

    void btnSaveClick();
    void btnAddTCClick();
    void cbNDSinDOCClick();

private:
    PriceTypeField* m_type;
    QCheckBox* m_cbNDSinDOC;
    QCheckBox* m_cbNDSinSumma;
    int m_ndsInDoc = 0;
    int m_ndsInSumma = 0;
};

// "Цены" of a priced document: the dialog preset from the record and, after
// OK, its choice kept in the record. True when the choice changed something
// and the user wants the lines priced again ("Пересчитать таблицу?").
bool editDocPrices(DocumentRecord& record, QWidget* parent);

} // namespace lv::documents
