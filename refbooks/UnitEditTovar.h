#pragma once

#include "refbooks/ElementEditor.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;

namespace lv::ui {
class SelectionEdit;
}

namespace lv::refbooks {

// The goods card: one goods item, service or product (tTovar) with its
// units, properties, parameters, season and flags; the entry to its prices,
// its instruction label and, for a product, its composition. A new card
// opened in a group starts with the group's name and with the producer and
// base unit of the card saved last; its code is given by its first save.
// The barcode comes from the keyboard, the scanner or the in-store EAN-13,
// and no two items share one. The card stays open after a save, on the saved
// item.
class TfrmEditTov : public TfrmElementEditor {
    Q_OBJECT
public:
    explicit TfrmEditTov(QWidget* parent = nullptr);
    ~TfrmEditTov() override;

    void SetVidNomControls(int kind);
    void ShowCenaReal();

    // Buttons.
    void btnCenaClick();
    void btnNoteClick();
    void btnSostavClick();
    void btnCrteateShtrihClick();
    // The scanner box and the scanner's timer.
    void cbShtrihClick(bool checked);
    void TimerShtrihTimer();

    QLineEdit* leName;
    QLineEdit* leKod;
    QLineEdit* leArtic;
    QLineEdit* leShtrihKod;
    QComboBox* cbVidNom;
    QLineEdit* leProisvod;
    QLineEdit* leKoment;
    QLineEdit* leOtdelKas;
    QLineEdit* leRasdSkl;
    ui::SelectionEdit* leBasEd;
    ui::SelectionEdit* leOsnEd;
    QLineEdit* leKoefEdIsm;
    QCheckBox* CheckBasEI;
    QLineEdit* leNDS;
    std::array<ui::SelectionEdit*, 3> leSV;
    std::array<QLabel*, 3> lblSV;
    std::array<QLineEdit*, 3> param;
    std::array<QLabel*, 3> lblParam;
    QCheckBox* cbPrice;
    QCheckBox* cbNoSkidka;
    QLineEdit* leMinOST;
    ui::SelectionEdit* leSezonnost;
    QCheckBox* cbNoAutoSakaz;
    QLabel* StrCenaReal;
    QCheckBox* cbShtrih;
    QTimer* TimerShtrih;
    QPushButton* btnCena;
    QPushButton* btnSostav;
    QPushButton* btnNote;
    QPushButton* btnCrteateShtrih;

protected:
    QString selectSql(int id) const override;
    void clearForNew() override;
    void fillFields(const QSqlRecord& row) override;
    void rowMissing() override;
    void afterLoad() override;
    void SetReadOnly(bool lockedElsewhere) override;
    QString validate() override;
    ColumnValues columnValues() const override;
    bool canSave() const override;
    void saveAlso(int id, bool wasNew) override;
    void afterSave(bool wasNew) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildForm();
    void describeFields();
    void cbVidNomChange(int index);
    void CheckBasEIClick();
    void chooseProperty(int n);
    void updateControls();
    bool savedFirst();
    int kind() const;

    int m_storedKind = 0;
    // The code given by the save under way (the next one when the field is empty).
    mutable QVariant m_savedCode;
    bool m_revertingKind = false;
};

} // namespace lv::refbooks
