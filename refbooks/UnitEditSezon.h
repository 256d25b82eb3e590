#pragma once

#include "refbooks/ElementEditor.h"

class QLineEdit;
class QListWidget;
class QToolButton;

namespace lv::ui {
class DataGrid;
}

namespace lv::refbooks {

// "Сезон продажи": one sale season (tSezon) and the months it covers
// (tSezonList). Months are added and removed at once; a new season is saved
// first when a month is added to it. After a save the list it was opened
// from is refreshed and the window stays open on the saved season.
class TfrmEditSezon : public TfrmElementEditor {
    Q_OBJECT
public:
    explicit TfrmEditSezon(QWidget* parent = nullptr);

    void LoadMonths();
    // "Добавить месяц", "Удалить месяц", and in the panel "Добавить" and its
    // close button.
    void btnAddProduktClick();
    void btnDelProduktClick();
    void btnWORKClick();
    void cpADDButtonClick();

    // The month names, January first.
    static const QStringList& monthNames();

    QLineEdit* leName;
    QLineEdit* leKomment;
    ui::DataGrid* grid;
    QWidget* panelAdd;
    QListWidget* lbMonths;

protected:
    void clearForNew() override;
    void afterLoad() override { LoadMonths(); }
    void setFieldsReadOnly(bool readOnly) override;
    bool eventFilter(QObject* o, QEvent* e) override;
};

} // namespace lv::refbooks
