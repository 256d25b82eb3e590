#pragma once

#include "core/documents/PurchaseOrderRecord.h"
#include "documents/DocWindow.h"

class QCheckBox;
class QGroupBox;
class QPushButton;

namespace lv::ui {
class SelectionEdit;
}

namespace lv::documents {

// "Заказ на поставку": goods, quantities and units ordered from a supplier,
// never posted. Its lines are stored as they change (the first one stores
// the order). Besides the common document window: the unit switch of a line,
// "Подбор по условию" (the supplier's goods fallen to their minimum stock,
// by warehouse, goods group and season) and the order form for the supplier.
class TfrmDocSakPost : public TfrmDocWindow {
    Q_OBJECT
public:
    explicit TfrmDocSakPost(QWidget* parent = nullptr);

    PurchaseOrderRecord& order() { return static_cast<PurchaseOrderRecord&>(record()); }

    // "Подбор по условию": shows the panel "Параметры заказа".
    void N_AddCondClick();
    // "Выполнить": fills the order by the panel's condition.
    void btnWORKClick();
    // "Заказ поставщику (Ф-1)".
    void N_SakazP_F1Click();

    QGroupBox* cpParam() const { return m_cpParam; }
    ui::SelectionEdit* stSkladGP() const { return m_stSkladGP; }
    ui::SelectionEdit* stTovar() const { return m_stTovar; }
    QCheckBox* cbSezon() const { return m_cbSezon; }
    QPushButton* btnWORK() const { return m_btnWORK; }

    static const QString kAskClear;
    static const QString kFillFailed;
    static const QString kNothingFound;

protected:
    QString gridSql() const override;
    std::vector<ui::QueryRowsModel::Column> gridColumns() const override;
    std::optional<QString> cellCommand(int key, const QString& field) override;
    bool editableField(const QString& field) const override;
    void selectionColumns(QStringList& columns, QStringList& expressions) const override;
    void setKindReadOnly(bool readOnly) override;

private:
    void buildFillPanel();

    QGroupBox* m_cpParam = nullptr;
    ui::SelectionEdit* m_stSkladGP = nullptr;
    ui::SelectionEdit* m_stTovar = nullptr;
    QCheckBox* m_cbSezon = nullptr;
    QPushButton* m_btnWORK = nullptr;
};

} // namespace lv::documents
