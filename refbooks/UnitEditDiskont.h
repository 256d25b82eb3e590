#pragma once

#include "refbooks/ElementEditor.h"

class QCheckBox;
class QLineEdit;
class QToolButton;

namespace lv::ui {
class DateEdit;
class SelectionEdit;
} // namespace lv::ui

namespace lv::refbooks {

// "Редактирование дисконтной карты": a discount card of the program's own
// database (mode 0, the holder a counterparty) or of the shared discount
// database (mode 1, the holder's name stored on the card). After a save the
// list it was opened from is refreshed and the window stays open on the
// saved card.
class TfrmEditDiskont : public TfrmElementEditor {
    Q_OBJECT
public:
    explicit TfrmEditDiskont(QWidget* parent = nullptr);

    // 0 the program's database, 1 the shared discount database; before the
    // load entry.
    void SetModeDK(int mode);
    int modeDK() const { return m_mode; }
    // "Обновить": the holder's purchases up to the date of issue.
    void btnRefreshSumKAClick();

    QLineEdit* leNumCard;
    QLineEdit* leProcentSk;
    ui::SelectionEdit* leKA;
    QLineEdit* leKoment;
    ui::DateEdit* DT_Start;
    QLineEdit* leSumItog;
    QToolButton* btnRefreshSumKA;
    QCheckBox* cbNapomin;

protected:
    void prepare(const shell::FormRequest& request) override { SetModeDK(request.baseKind); }
    QString selectSql(int id) const override;
    void clearForNew() override;
    void fillFields(const QSqlRecord& row) override;
    QString validate() override;
    ColumnValues columnValues() const override;
    void saveAlso(int id, bool wasNew) override;

private:
    int m_mode = 0;
};

} // namespace lv::refbooks
