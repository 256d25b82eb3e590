#pragma once

#include "reports/RepOstLogic.h"
#include "reports/ReportWindow.h"

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QPushButton;

namespace lv::reports {

// "Отчет по остаткам на складе": the goods in stock at the end of a day,
// valued at receipt prices or at a price type, with its filters and
// breakdowns, and the comparison of receipt prices with a price type.
class TfrmRepOst : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmRepOst(QWidget* parent = nullptr);

    // The choices as the controls hold them.
    RepOstOptions options() const;

    QDateTimeEdit* dtRepOstTMC;
    SelectionEdit* leSklad;
    SelectionEdit* leTovar;
    SelectionEdit* leTC;
    SelectionEdit* lePost;
    QCheckBox* cbDataPost;
    QDateTimeEdit* dtPostLeft;
    SelectionEdit* stSV1;
    SelectionEdit* stSV2;
    SelectionEdit* stSV3;
    QCheckBox* cbShowSV;
    QCheckBox* cbRasprSclads;
    QCheckBox* cbRaspPost;
    QPushButton* btnMakeRep;
    QPushButton* SpeedButton1;

    void btnMakeRepClick();
    void SpeedButton1Click();

private:
    SelectionEdit* propertyEdit(int number, const QString& select, const QString& clear);
    void selectProperty(int number);
};

} // namespace lv::reports
