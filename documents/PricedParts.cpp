/*
 * Builds two header widgets that show parts of a document record and write the user's choices back
 * to it: the payment with its cash desk, and the price type with the VAT mode. In both,
 * showRecord() moves data from the record to the controls. A typed payment amount returns to the
 * record in readRecord(), while a picked desk and confirmed price settings are written at once.
 * Both keep a reference to the record, so it must outlive them. The window learns of changes
 * through edited() and applied().
 */
#include "documents/PricedParts.h"

#include "core/documents/DocumentRecord.h"
#include "core/kinds/Kinds.h"
#include "core/util/Format.h"
#include "core/util/Messages.h"
#include "documents/DocParts.h"
#include "documents/UnitCenaDoc.h"
#include "platform/FormParts.h"
#include "platform/ModalRun.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace lv::documents {

namespace {

// QString::number writes a point whatever the locale, so it is swapped for a comma: 1234.5 becomes
// "1234,50".
QString twoPlaces(double v) {
    return QString::number(v, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

const QString kKassa = QStringLiteral("id_kassa");

} // namespace

// ---------------------------------------------------------------------------
// Payment

PaymentPanel::PaymentPanel(DocumentRecord& record, QWidget* parent) : QWidget(parent), m_record(record) {
    setObjectName(QStringLiteral("PanOplata"));
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_cbOplata = new QCheckBox(QStringLiteral("Оплата"), this);
    m_cbOplata->setObjectName(QStringLiteral("cbOplata"));
    m_sOpl = new QLineEdit(QStringLiteral("0"), this);
    m_sOpl->setObjectName(QStringLiteral("sOpl"));
    m_sOpl->setAlignment(Qt::AlignRight);
    m_sOpl->setMaximumWidth(110);
    m_stKassa = new QLabel(this);
    m_stKassa->setObjectName(QStringLiteral("stKassa"));
    m_stKassa->setToolTip(QStringLiteral("Выбор кассы: Двойной щелчек мышкой"));
    // QLabel has no double-click signal, so the panel filters the label's events and eventFilter()
    // picks the double-click out.
    m_stKassa->installEventFilter(this);
    m_btnKassa = pickButton(QStringLiteral("btnKassa"), QStringLiteral("Выбор кассы"), this);
    lay->addWidget(m_cbOplata);
    lay->addWidget(m_sOpl);
    lay->addWidget(m_stKassa, 1);
    lay->addWidget(m_btnKassa);
    // clicked fires for the user's action but not for setChecked(), so showRecord() can set the
    // tick without overwriting the amount or emitting edited().
    connect(m_cbOplata, &QCheckBox::clicked, this, &PaymentPanel::cbOplataClick);
    connect(m_btnKassa, &QToolButton::clicked, this, &PaymentPanel::stKassaDblClick);
    // textEdited, unlike textChanged, stays silent on setText(), so filling the field from code
    // does not count as an edit.
    connect(m_sOpl, &QLineEdit::textEdited, this, &PaymentPanel::edited);
}

void PaymentPanel::showRecord() {
    const double paid = m_record.payment();
    // The tick is set before showDesk() runs, because showDesk() reads it to decide what is
    // visible. A payment of 0 or less shows as unticked.
    m_cbOplata->setChecked(paid > 0);
    m_sOpl->setText(paid > 0 ? twoPlaces(paid) : QStringLiteral("0"));
    showDesk();
    // The flag is set before the message appears, so a further call never repeats it for this
    // panel.
    if (!m_deskChecked) {
        m_deskChecked = true;
        if (m_record.refName(kKassa).isEmpty())
            ShowMessage(QStringLiteral("Не определена касса!"));
    }
}

void PaymentPanel::showDesk() {
    const QString name = m_record.refName(kKassa);
    m_stKassa->setText(name.isEmpty() ? QString() : QLatin1Char(' ') + name);
    const bool paid = m_cbOplata->isChecked();
    m_sOpl->setVisible(paid);
    m_stKassa->setVisible(paid);
    m_btnKassa->setVisible(paid);
}

// The amount is checked before anything is written, so a refusal leaves the record as it was. A
// negative number is refused with the same text as one that cannot be parsed.
QString PaymentPanel::readRecord() {
    double paid = 0;
    if (m_cbOplata->isChecked()) {
        bool ok = false;
        paid = parseNumber(m_sOpl->text(), &ok);
        if (!ok || paid < 0) {
            m_sOpl->setFocus();
            return QStringLiteral("Сумма оплаты должна быть числом!");
        }
    }
    m_record.setValue(QStringLiteral("SumOplata"), paid);
    return {};
}

void PaymentPanel::cbOplataClick() {
    // Ticking replaces whatever the field held with the record's current total; unticking resets
    // it to "0".
    m_sOpl->setText(m_cbOplata->isChecked() ? twoPlaces(m_record.totals().summa) : QStringLiteral("0"));
    // The amount field has to be visible before setFocus() below, since a hidden widget cannot
    // take the focus at once.
    showDesk();
    if (m_cbOplata->isChecked())
        m_sOpl->setFocus();
    emit edited();
}

void PaymentPanel::stKassaDblClick() {
    // The double-click and the button both arrive here, so this one check guards the desk of a
    // read-only document.
    if (m_record.isReadOnly())
        return;
    if (const auto k = pickFromList(listkind::Kassa, this)) {
        m_record.setRef(kKassa, k->ID, k->Name);
        showDesk();
        emit edited();
    }
}

bool PaymentPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_stKassa && event->type() == QEvent::MouseButtonDblClick) {
        stKassaDblClick();
        // Returning true ends the event here; the label does not process it any further.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Price type and VAT

PriceSettings::PriceSettings(DocumentRecord& record, std::function<void()> reprice, QWidget* parent)
    : QWidget(parent), m_record(record), m_reprice(std::move(reprice)) {
    setObjectName(QStringLiteral("PanCena"));
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_btnCenaDoc = ui::namedButton(QStringLiteral("btnCenaDoc"), QStringLiteral("Цены"), this);
    m_btnCenaDoc->setToolTip(QStringLiteral("Тип цен и НДС документа"));
    m_btnCenaDoc->setAutoDefault(false);
    m_labTypeCen = new QLabel(this);
    m_labTypeCen->setObjectName(QStringLiteral("labTypeCen"));
    m_labNDS = new QLabel(this);
    m_labNDS->setObjectName(QStringLiteral("labNDS"));
    lay->addWidget(m_btnCenaDoc);
    lay->addWidget(m_labTypeCen, 1);
    lay->addWidget(m_labNDS);
    connect(m_btnCenaDoc, &QPushButton::clicked, this, &PriceSettings::btnCenaDocClick);
}

void PriceSettings::showRecord() {
    // A price type of 0 or less means none is set, so the label is cleared without looking up a
    // name.
    m_labTypeCen->setText(m_record.priceType() > 0 ? m_record.refName(QStringLiteral("id_typeCena")) : QString());
    m_labNDS->setText(m_record.vatText());
}

// Loads the dialog from the record and writes back only after it is accepted; a cancelled dialog
// changes nothing and emits nothing.
bool PriceSettings::btnCenaDocClick() {
    DocumentRecord& r = m_record;
    TfrmParCenaDoc dlg(this);
    dlg.SetNDSinSumma(r.vatInSum());
    dlg.SetNDSinDOC(r.vatMode());
    dlg.SetTypeCena({r.priceType(), r.priceType() > 0 ? r.refName(QStringLiteral("id_typeCena")) : QString()});
    if (ui::execDialog(dlg) != QDialog::Accepted)
        return false;
    const TElementRef type = dlg.GetTypeCena();
    // The comparison must come before the three writes below; after them the record would equal
    // the dialog and `changed` would always be false.
    const bool changed = dlg.ndsInSumma() != r.vatInSum() || dlg.ndsInDoc() != r.vatMode() || type.ID != r.priceType();
    r.setValue(QStringLiteral("ndsInSumma"), dlg.ndsInSumma());
    r.setVatMode(dlg.ndsInDoc());
    r.setRef(QStringLiteral("id_typeCena"), type.ID, type.Name);
    showRecord();
    // The record already holds the new settings when m_reprice runs. The callback may be empty, in
    // which case the question is still asked but nothing is recalculated.
    if (changed && AskYesNo(QStringLiteral("Пересчитать таблицу?"), MsgType::Warning) && m_reprice)
        m_reprice();
    // Emitted after any repricing, and also when nothing changed or the user declined to
    // recalculate.
    emit applied();
    return changed;
}

} // namespace lv::documents
