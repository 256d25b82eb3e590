#pragma once

#include "core/documents/MoneyRecord.h"
#include "documents/DocWindow.h"

class QGridLayout;
class QLabel;
class QLineEdit;

namespace lv::documents {

// The base of the money documents that are their header (bank statement
// line, cash order, payment order): the common document window without a
// grid, and the amount "Сумма:" (leSumma, with the currency's short name
// nameVal beside it). The amount takes either decimal mark; leaving the
// field writes it with the workstation's comma. A kind adds its fields to
// fieldGrid() (label in column 0, field in column 1 and beyond).
class TfrmMoneyDocWindow : public TfrmDocWindow {
    Q_OBJECT
public:
    MoneyRecord& money() { return static_cast<MoneyRecord&>(record()); }
    const MoneyRecord& money() const { return static_cast<const MoneyRecord&>(record()); }

    QLineEdit* leSumma() const { return m_leSumma; }
    QLabel* nameVal() const { return m_nameVal; }

    // Leaving the amount (or Enter in it): a number keeps its text with the
    // decimal comma.
    void leSummaExit();

protected:
    TfrmMoneyDocWindow(int kind, QWidget* parent);
    // A kind with rules of its own brings its record.
    TfrmMoneyDocWindow(std::unique_ptr<MoneyRecord> record, QWidget* parent);

    // The grid of the kind's own fields under the references; its first row
    // holds the amount.
    QGridLayout* fieldGrid() const { return m_fields; }
    // A labelled text field of the grid in a row of its own.
    QLineEdit* addTextField(const QString& name, const QString& caption, int maxLength = 250);
    QLabel* fieldLabel(QLineEdit* field) const;

    // The amount shown and read; a kind showing or reading more calls these
    // first.
    void showHeader() override;
    QString readHeader() override;
    QWidget* startField() const override;
    // No lines.
    QString gridSql() const override { return {}; }
    std::vector<ui::QueryRowsModel::Column> gridColumns() const override { return {}; }

private:
    QGridLayout* m_fields;
    QLineEdit* m_leSumma;
    QLabel* m_nameVal;
};

} // namespace lv::documents
