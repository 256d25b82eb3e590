#pragma once

#include "core/documents/ProdOrderRecord.h"
#include "documents/DocWindow.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QToolButton;

namespace lv::production {

// "Заказ на производство": products to be made for an optional customer,
// from the materials warehouse into the finished-goods warehouse, with a
// state, a discount and a prepayment. Each line is one made product, stored
// as it changes (the first one stores the order), calculated under the
// progress window; "Дополнительно" opens the line's parameters. Saving a
// posted order unposts it; any change of its lines unposts it first.
class TfrmDOCZakPro : public documents::TfrmDocWindow {
    Q_OBJECT
public:
    explicit TfrmDOCZakPro(QWidget* parent = nullptr);

    ProdOrderRecord& order() { return static_cast<ProdOrderRecord&>(record()); }

    QComboBox* cbState = nullptr;
    QLineEdit* edtPO = nullptr;
    QLineEdit* edtSKIDKA = nullptr;
    QLineEdit* lePometka = nullptr;
    QCheckBox* cbRpintKoment = nullptr;
    QToolButton* btnReCalcAll = nullptr;
    QToolButton* btnProperty = nullptr;

    // "Пересчитать все" (asks first) and the calculation of every line.
    void btnReCalcAllClick();
    void RecalcAllSTR();
    // "Дополнительно": the current line's parameters.
    void btnPropertyClick();
    // Leaving the discount field.
    void edtSKIDKAExit();

    static const QString kAskRecalcAll;
    static const QString kAskAutomatic;
    static const QString kAskManualPrice;
    // The caption of an order that opened read-only ends with it.
    static const QString kReadOnlyMark;

protected:
    QString gridSql() const override;
    std::vector<ui::QueryRowsModel::Column> gridColumns() const override;
    QString goodsColumn() const override { return QStringLiteral("name_prod"); }
    bool lineTakesOtherGoods(int) const override { return false; }
    bool editableField(const QString& field) const override;
    std::optional<QString> cellCommand(int key, const QString& field) override;
    void showHeader() override;
    QString readHeader() override;
    bool showsTotal() const override { return true; }
    void showTotals(const LineTotals& totals) override;
    void setKindReadOnly(bool readOnly) override;
    QString readOnlyMark() const override { return kReadOnlyMark; }

private:
    // Shows what a line operation refused (a declined question shows nothing).
    void tell(const QString& refused);
    void afterLines();
};

} // namespace lv::production
