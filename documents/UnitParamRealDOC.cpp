/*
 * Edits a few values of a sale in a modal dialog and hands them back through getters, without
 * touching the sale itself. The caller fills the fields through the setters or the exposed
 * widgets, runs the dialog and reads them if it was accepted. The setters replace missing or
 * impossible values with usable ones, so what the getters return can differ from what was set.
 */
#include "documents/UnitParamRealDOC.h"

#include "core/documents/SaleRecord.h"
#include "core/services/Numbering.h"
#include "platform/DateEdit.h"
#include "platform/FormParts.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace lv::documents {

namespace {

// The widths of the sale's columns these values are kept in.
constexpr int kBasisLength = 50;
// Limits both the invoice number and the payment document.
constexpr int kNumberLength = 30;

// The limit holds for text set from code as well as for typing: QLineEdit cuts a longer preset to
// maxLength.
QLineEdit* field(const QString& name, int maxLength, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(maxLength);
    return e;
}

} // namespace

TfrmParamREAL::TfrmParamREAL(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmParamREAL"));
    setWindowTitle(QStringLiteral("Параметры документа"));
    auto* lay = new QVBoxLayout(this);

    auto* basis = new QFormLayout;
    m_osnReal = field(QStringLiteral("OsnREAL"), kBasisLength, this);
    m_osnReal->setMinimumWidth(320);
    basis->addRow(QStringLiteral("Основание отгрузки:"), m_osnReal);
    lay->addLayout(basis);

    auto* group = new QGroupBox(QStringLiteral("Счет-фактура"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* form = new QFormLayout(group);
    auto* numberRow = new QHBoxLayout;
    m_numSF = field(QStringLiteral("NumSF"), kNumberLength, group);
    m_newNumber = new QToolButton(group);
    m_newNumber->setObjectName(QStringLiteral("SpeedButton1"));
    m_newNumber->setText(QStringLiteral("№+1"));
    m_newNumber->setToolTip(QStringLiteral("Создать номер СФ"));
    numberRow->addWidget(m_numSF, 1);
    numberRow->addWidget(m_newNumber);
    form->addRow(QStringLiteral("Номер:"), numberRow);
    m_dateSF = new ui::DateEdit(QStringLiteral("DateSF"), group);
    form->addRow(QStringLiteral("Дата:"), m_dateSF);
    auto* types = new QGroupBox(QStringLiteral("Тип"), group);
    types->setObjectName(QStringLiteral("rgModeSF"));
    auto* typesLay = new QHBoxLayout(types);
    m_mode = new QButtonGroup(this);
    const QStringList captions{QStringLiteral("Товары"), QStringLiteral("Услуги"), QStringLiteral("Аванс")};
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QRadioButton(captions[i], types);
        b->setObjectName(QStringLiteral("rgModeSF%1").arg(i));
        // The button's id is its index, and setModeSF() and modeSF() use it as the mode. Changing
        // the order of the captions would therefore change the meaning of the stored numbers.
        m_mode->addButton(b, i);
        typesLay->addWidget(b);
    }
    form->addRow(types);
    m_prDocument = field(QStringLiteral("PRDocument"), kNumberLength, group);
    form->addRow(QStringLiteral("Платежно-расчетный документ:"), m_prDocument);
    lay->addWidget(group);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* ok = ui::namedButton(QStringLiteral("btnSave"), QStringLiteral("Ok"), this);
    QPushButton* cancel = ui::namedButton(QStringLiteral("btnCancel"), QStringLiteral("Отмена"), this);
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    lay->addLayout(buttons);
    // The window keeps the size its contents ask for and cannot be resized by hand.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_newNumber, &QToolButton::clicked, this, &TfrmParamREAL::SpeedButton1Click);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Starts with a type chosen, so the group has a checked button even when the caller sets no
    // mode.
    setModeSF(0);
    m_osnReal->setFocus();
}

// The default basis becomes ordinary text of the field, so GetOsnReal() returns it like a typed
// one. A basis the user empties comes back empty.
void TfrmParamREAL::SetOsnReal(const QString& text) {
    m_osnReal->setText(text.isEmpty() ? SaleRecord::kDefaultBasis : text);
}

QString TfrmParamREAL::GetOsnReal() const {
    return m_osnReal->text();
}

// A sale with no invoice date yet gets the current moment, which dateSF() then returns.
void TfrmParamREAL::setDateSF(const QDateTime& date) {
    m_dateSF->setDateTime(date.isValid() ? date : QDateTime::currentDateTime());
}

QDateTime TfrmParamREAL::dateSF() const {
    return m_dateSF->dateTime();
}

// A mode outside 0 to 2 falls back to goods: both -1 and 5 check button 0.
void TfrmParamREAL::setModeSF(int mode) {
    if (QAbstractButton* b = m_mode->button(mode >= 0 && mode <= 2 ? mode : 0))
        b->setChecked(true);
}

// checkedId() is -1 when no button is checked, and that is reported as 0.
int TfrmParamREAL::modeSF() const {
    return qMax(0, m_mode->checkedId());
}

void TfrmParamREAL::SpeedButton1Click() {
    // The year comes from the date now in the field, not from today, so the date should be right
    // before the button is pressed. The number already there is replaced without a question.
    m_numSF->setText(GetNextInvoiceNumber(m_dateSF->date().year()));
}

} // namespace lv::documents
