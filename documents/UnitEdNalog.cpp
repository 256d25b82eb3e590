/*
 * Builds a dialog from a table of numbered fields and keeps its save button in step with what is
 * typed. Each row of kCaptions becomes a label and an edit, stored in m_fields under its code, and
 * callers reach the texts by that code. Typing and setReadOnly() both end in checkFields(), which
 * colours the fields and decides whether saving is possible. Nothing is written to a payment order
 * here: the caller reads the fields after the dialog closes.
 */
#include "documents/UnitEdNalog.h"

#include "core/documents/PaymentOrderRecord.h"
#include "core/util/Format.h"
#include "documents/DocParts.h"
#include "platform/FormParts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace lv::documents {

namespace {

// The code is the key in m_fields, part of the edit's object name and the argument of the length
// check, so one number ties all three together.
struct Caption {
    int code;
    const char* text;
};
// The rows of the form follow this order. The texts are plain bytes in UTF-8, which is why the
// constructor decodes them with fromUtf8().
const Caption kCaptions[] = {{62, "Дата поступления в банк плательщика: "},
                             {71, "Дата списания со счета  плательщика: "},
                             {101, "Статус составителя (101): "},
                             {104, "Код бюджетной классификации (104): "},
                             {105, "Код ОКАТО (105): "},
                             {106, "Основание налогового платежа (106): "},
                             {107, "Налоговый период (107): "},
                             {108, "Номер налогового документа (108): "},
                             {109, "Дата налогового документа (109): "},
                             {110, "Тип налогового платежа (110): "}};

} // namespace

TfrmNalog::TfrmNalog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmNalog"));
    setWindowTitle(QStringLiteral("Дополнительные параметры платежного поручения"));
    auto* lay = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int row = 0;
    for (const Caption& c : kCaptions) {
        auto* label = new QLabel(QString::fromUtf8(c.text), this);
        auto* edit = new QLineEdit(this);
        // Code 104 gives the name le_104.
        edit->setObjectName(QStringLiteral("le_%1").arg(c.code));
        edit->setMinimumWidth(200);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        // The bank dates are picked from a calendar too.
        if (c.code == 62 || c.code == 71)
            grid->addWidget(calendarButton(c.code == 62 ? QStringLiteral("VhDateDoc") : QStringLiteral("DT_71"),
                                           QStringLiteral("Выбрать дату"), this,
                                           [this, edit](const QDate& d) {
                                               // The edit is captured by value, because the loop
                                               // variable is gone by the time a day is picked.
                                               edit->setText(formatDate(d));
                                               checkFields();
                                           }),
                            row, 2);
        m_fields[c.code] = edit;
        // From here on a change of text runs checkFields(), which uses m_btnSave. That button is
        // made only after the loop, so no text may be set before then.
        connect(edit, &QLineEdit::textChanged, this, &TfrmNalog::checkFields);
        ++row;
    }
    lay->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_btnSave = ui::namedButton(QStringLiteral("btnSave"), QStringLiteral("Сохранить"), this);
    m_btnCancel = ui::namedButton(QStringLiteral("btnCancel"), QStringLiteral("Отменить"), this);
    // Enter in a field presses this button, and does nothing while the button is disabled.
    m_btnSave->setDefault(true);
    buttons->addWidget(m_btnSave);
    buttons->addWidget(m_btnCancel);
    lay->addLayout(buttons);
    // Enter never cancels what was typed.
    m_btnCancel->setAutoDefault(false);
    connect(m_btnSave, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Gives null for a code that is not in the table; setField() then does nothing and fieldText()
// returns an empty string.
QLineEdit* TfrmNalog::field(int code) const {
    const auto it = m_fields.find(code);
    return it == m_fields.end() ? nullptr : it->second;
}

void TfrmNalog::setField(int code, const QString& text) {
    if (QLineEdit* e = field(code))
        e->setText(text);
}

QString TfrmNalog::fieldText(int code) const {
    const QLineEdit* e = field(code);
    return e ? e->text() : QString();
}

// Read-only stops typing but not setField(), so a caller may fill the fields before or after
// locking them. The flag is stored first because checkFields() reads it.
void TfrmNalog::setReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    for (const auto& [code, edit] : m_fields)
        edit->setReadOnly(readOnly);
    checkFields();
}

void TfrmNalog::checkFields() {
    // Every field is checked, not only the one just typed into: a field left
    // too long keeps the order from being saved with it.
    bool allFit = true;
    for (const auto& [code, edit] : m_fields) {
        const bool tooLong = PaymentOrderRecord::tooLong(code, edit->text());
        QPalette p = edit->palette();
        // The normal colour comes from the dialog's palette: the edit's own may still be red from
        // the check before.
        p.setColor(QPalette::Text, tooLong ? Qt::red : palette().color(QPalette::Text));
        edit->setPalette(p);
        // One long field is enough: once false, allFit stays false for the remaining fields.
        allFit = allFit && !tooLong;
    }
    m_btnSave->setEnabled(allFit && !m_readOnly);
}

} // namespace lv::documents
