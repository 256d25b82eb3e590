/*
 * Lays out the amount field shared by the money documents and carries its value between the widget
 * and the record. showHeader() writes the record's amount into the field, leSummaExit() tidies
 * what was typed, and readHeader() hands the text back to the record, which decides whether to
 * accept it. Derived kinds add rows below the amount with addTextField().
 */
#include "documents/MoneyDocWindow.h"

#include "core/services/Currency.h"
#include "core/util/Format.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace lv::documents {

TfrmMoneyDocWindow::TfrmMoneyDocWindow(int kind, QWidget* parent)
    : TfrmMoneyDocWindow(std::make_unique<MoneyRecord>(kind), parent) {}

// The record has to be a MoneyRecord, because money() casts to it without a check.
TfrmMoneyDocWindow::TfrmMoneyDocWindow(std::unique_ptr<MoneyRecord> record, QWidget* parent)
    : TfrmDocWindow(std::move(record), parent) {
    QWidget* pan = headerGrid()->parentWidget();
    m_fields = new QGridLayout;
    m_fields->setContentsMargins(0, 4, 0, 0);
    // The spare width goes to column 3, past the amount and the currency name; text fields span
    // columns 1 to 3 and so stretch with it.
    m_fields->setColumnStretch(3, 1);
    headerGrid()->addLayout(m_fields, headerRow(), 0, 1, 2);

    auto* caption = new QLabel(QStringLiteral("Сумма:"), pan);
    caption->setMinimumWidth(90);
    m_leSumma = new QLineEdit(pan);
    m_leSumma->setObjectName(QStringLiteral("leSumma"));
    m_leSumma->setAlignment(Qt::AlignRight);
    m_leSumma->setMaxLength(20);
    m_leSumma->setMinimumWidth(140);
    m_leSumma->setMaximumWidth(180);
    caption->setBuddy(m_leSumma);
    m_nameVal = new QLabel(gValuta.wNameKurc, pan);
    m_nameVal->setObjectName(QStringLiteral("nameVal"));
    m_fields->addWidget(caption, 0, 0);
    m_fields->addWidget(m_leSumma, 0, 1);
    m_fields->addWidget(m_nameVal, 0, 2);
    connect(m_leSumma, &QLineEdit::editingFinished, this, &TfrmMoneyDocWindow::leSummaExit);
    watch(m_leSumma);
}

// The amount occupies row 0, so the first field added gets row 1, the next row 2. The edit is also
// passed to watch(), as the amount is.
QLineEdit* TfrmMoneyDocWindow::addTextField(const QString& name, const QString& caption, int maxLength) {
    QWidget* pan = headerGrid()->parentWidget();
    const int row = m_fields->rowCount();
    auto* label = new QLabel(caption, pan);
    auto* edit = new QLineEdit(pan);
    edit->setObjectName(name);
    edit->setMaxLength(maxLength);
    label->setBuddy(edit);
    m_fields->addWidget(label, row, 0);
    m_fields->addWidget(edit, row, 1, 1, 3);
    watch(edit);
    return edit;
}

// The label is found by position: whatever sits in column 0 of the field's row. The result is null
// for a field outside this grid or when that cell holds no label.
QLabel* TfrmMoneyDocWindow::fieldLabel(QLineEdit* field) const {
    const int i = m_fields->indexOf(field);
    if (i < 0)
        return nullptr;
    int row = 0, column = 0, rows = 0, columns = 0;
    m_fields->getItemPosition(i, &row, &column, &rows, &columns);
    QLayoutItem* item = m_fields->itemAtPosition(row, 0);
    return item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
}

void TfrmMoneyDocWindow::showHeader() {
    m_leSumma->setText(formatFloat(QStringLiteral("#0.00"), money().amount()));
}

// An empty string means the amount was accepted; otherwise the text is the refusal, and the cursor
// is put back in the field.
QString TfrmMoneyDocWindow::readHeader() {
    const QString refusal = money().setAmountText(m_leSumma->text());
    if (!refusal.isEmpty())
        m_leSumma->setFocus();
    return refusal;
}

QWidget* TfrmMoneyDocWindow::startField() const {
    return m_leSumma;
}

void TfrmMoneyDocWindow::leSummaExit() {
    // A number typed with a point is shown with the workstation's comma;
    // text that is no number stays for the user to mend (the save says so).
    bool ok = false;
    parseNumber(m_leSumma->text(), &ok);
    // Only the decimal mark changes, the digits are not reformatted: "12.5" becomes "12,5", not
    // "12,50".
    if (ok)
        m_leSumma->setText(m_leSumma->text().replace(QLatin1Char('.'), kDecimalSeparator));
}

} // namespace lv::documents
