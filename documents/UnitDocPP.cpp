/*
 * Runs the payment order window on top of the general money document window. showHeader fills the
 * controls from the record and readHeader stores most of them back, while the payee, its account
 * and the fields of the extra dialog go into the record as soon as they are chosen. m_showing is
 * raised while controls are filled, so that edited and cbNDSChange do not take a load for the
 * user's work. The handlers of payee, account, VAT and extra fields store nothing in a read-only
 * order.
 */
#include "documents/UnitDocPP.h"

#include "core/kinds/Kinds.h"
#include "core/util/Format.h"
#include "core/util/Messages.h"
#include "documents/DocParts.h"
#include "documents/PaymentOrderPrint.h"
#include "documents/UnitEdNalog.h"
#include "platform/FormParts.h"
#include "platform/ModalRun.h"
#include "platform/SelectionEdit.h"
#include "platform/SplitButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace lv::documents {

namespace {

// The coded fields of the form: their number, caption and usual width.
struct CodeField {
    // Names both the control and the record field: 18 gives le_18 and kod_18.
    int code;
    // Kept as UTF-8 bytes, which is why the constructor converts it with fromUtf8.
    const char* caption;
};
// The position here gives the place on the form and the index in m_codes. The loops in showHeader
// and readHeader count from 18 to 23, so the codes must stay consecutive and the constructor's
// loop must keep the same length of six.
const CodeField kCodes[] = {{18, "Вид оп.:"},     {19, "Срок опл.:"}, {20, "Наз. пл.:"},
                            {21, "Очер. плат.:"}, {22, "Код.:"},      {23, "Рез. поле:"}};

} // namespace

TfrmDocPP::TfrmDocPP(QWidget* parent) : TfrmMoneyDocWindow(std::make_unique<PaymentOrderRecord>(), parent) {
    setObjectName(QStringLiteral("frmDocPP"));
    QWidget* pan = headerGrid()->parentWidget();
    QGridLayout* fields = fieldGrid();

    // How the order goes to the bank, and the VAT its purpose names.
    auto* way = new QHBoxLayout;
    auto* vidCaption = new QLabel(QStringLiteral("Вид платежа:"), pan);
    m_cbVidPlat = new QComboBox(pan);
    m_cbVidPlat->setObjectName(QStringLiteral("cbVidPlat"));
    // The record stores the index of the chosen entry, not its text, so reordering this list would
    // change the meaning of orders already saved.
    m_cbVidPlat->addItems(PaymentOrderRecord::paymentMethods());
    vidCaption->setBuddy(m_cbVidPlat);
    auto* ndsCaption = new QLabel(QStringLiteral("НДС, %:"), pan);
    m_cbNDS = new QComboBox(pan);
    m_cbNDS->setObjectName(QStringLiteral("cbNDS"));
    // Other rates can be typed as well. The record keeps the text itself, so a word such as the
    // first entry is a valid value.
    m_cbNDS->setEditable(true);
    m_cbNDS->addItems({QStringLiteral("нет"), QStringLiteral("10"), QStringLiteral("18"), QStringLiteral("20")});
    m_cbNDS->setMinimumWidth(80);
    ndsCaption->setBuddy(m_cbNDS);
    way->addSpacing(24);
    way->addWidget(vidCaption);
    way->addWidget(m_cbVidPlat);
    way->addSpacing(16);
    way->addWidget(ndsCaption);
    way->addWidget(m_cbNDS);
    way->addStretch();
    fields->addLayout(way, 0, 3);

    // The payee's account, and what the payee is to the bank.
    auto* rsCaption = new QLabel(QStringLiteral("Счет получателя:"), pan);
    m_leRS_KA = new QLineEdit(pan);
    m_leRS_KA->setObjectName(QStringLiteral("leRS_KA"));
    m_leRS_KA->setReadOnly(true);
    m_leRS_KA->setToolTip(QStringLiteral("Расчетный счет получателя"));
    rsCaption->setBuddy(m_leRS_KA);
    m_btnAddRS = pickButton(QStringLiteral("btnAddRS"), QStringLiteral("Выбрать счет получателя"), pan);
    auto* rs = new QHBoxLayout;
    rs->addWidget(m_leRS_KA, 1);
    rs->addWidget(m_btnAddRS);
    m_stRekvKA = new QLabel(pan);
    m_stRekvKA->setObjectName(QStringLiteral("stRekvKA"));
    rs->addWidget(m_stRekvKA, 1);
    // The row count is taken before anything is added, which places the block below all existing
    // rows. It has grown after each block, so it is read again for the next one.
    int row = fields->rowCount();
    fields->addWidget(rsCaption, row, 0);
    fields->addLayout(rs, row, 1, 1, 3);

    // The firm's own account, from the parameters.
    m_stSchetFirma = new QLabel(pan);
    m_stSchetFirma->setObjectName(QStringLiteral("stSchetFirma"));
    m_stSchetFirma->setToolTip(QStringLiteral("Счет плательщика"));
    row = fields->rowCount();
    fields->addWidget(new QLabel(QStringLiteral("Плательщик:"), pan), row, 0);
    fields->addWidget(m_stSchetFirma, row, 1, 1, 3);

    // The coded fields, three to a row.
    auto* codes = new QGridLayout;
    for (int i = 0; i < 6; ++i) {
        const CodeField& c = kCodes[i];
        auto* caption = new QLabel(QString::fromUtf8(c.caption), pan);
        auto* edit = new QLineEdit(pan);
        edit->setObjectName(QStringLiteral("le_%1").arg(c.code));
        edit->setMaxLength(50);
        caption->setBuddy(edit);
        m_codes[i] = edit;
        // Each field owns three columns: caption, edit and a spare one. For i = 4 (code 22) that
        // is row 1, columns 3 and 4. The calendar button for code 19 uses its spare column, row 0,
        // column 5.
        codes->addWidget(caption, i / 3, (i % 3) * 3);
        codes->addWidget(edit, i / 3, (i % 3) * 3 + 1);
        watch(edit);
    }
    // The term is picked from a calendar too.
    codes->addWidget(calendarButton(QStringLiteral("VhDateDoc"), QStringLiteral("Срок оплаты"), pan,
                                    [this](const QDate& d) {
                                        codeField(19)->setText(formatDate(d));
                                        edited();
                                    }),
                     0, 5);
    row = fields->rowCount();
    fields->addLayout(codes, row, 0, 1, 4);

    // The purpose, with its VAT line.
    auto* purpose = new QGroupBox(QStringLiteral("Назначение платежа"), pan);
    auto* purposeLay = new QVBoxLayout(purpose);
    m_memo = new QPlainTextEdit(purpose);
    m_memo->setObjectName(QStringLiteral("MemoNasnPlat"));
    // Otherwise Tab would insert a tab character into the text and the keyboard order set up below
    // would stop here.
    m_memo->setTabChangesFocus(true);
    m_memo->setMinimumHeight(90);
    purposeLay->addWidget(m_memo);
    row = fields->rowCount();
    fields->addWidget(purpose, row, 0, 1, 4);

    // Outside the header: what stays usable in a read-only order.
    addPrintForm(QStringLiteral("Платежное поручение"), [this] { btnPrintClick(); });
    printButton()->setToolTip(QStringLiteral("Печать"));
    m_btnExtra = ui::namedButton(QStringLiteral("SpeedButton2"), QStringLiteral("Дополнительно"), this);
    m_btnExtra->setToolTip(QStringLiteral("Даты банка и поля налогового платежа"));
    m_btnExtra->setAutoDefault(false);
    m_cbNoPodpis = new QCheckBox(QStringLiteral("Нет второй подписи"), this);
    m_cbNoPodpis->setObjectName(QStringLiteral("cbNoPodpis"));
    bottomTools()->addWidget(m_btnExtra);
    bottomTools()->addWidget(m_cbNoPodpis);

    // The keyboard goes through the form in its order: the references, then
    // the amount and the rest of the form, then the comment.
    QWidget* previous = refEdit(QStringLiteral("id_proect"))->edit();
    // setTabOrder links just two widgets at a time, so each one becomes the start of the next
    // link. A new control has to be put into this list at its place, after it has been created.
    for (QWidget* next :
         std::initializer_list<QWidget*>{leSumma(), m_cbVidPlat, m_cbNDS, m_btnAddRS, m_codes[0], m_codes[1],
                                         m_codes[2], m_codes[3], m_codes[4], m_codes[5], m_memo, leKoment()}) {
        setTabOrder(previous, next);
        previous = next;
    }
    refEdit(QStringLiteral("id_kontra"))->edit()->setToolTip(QStringLiteral("Получатель платежа"));
    connect(refEdit(QStringLiteral("id_kontra")), &ui::SelectionEdit::changed, this, &TfrmDocPP::leKAChange);
    connect(m_btnAddRS, &QToolButton::clicked, this, &TfrmDocPP::btnAddRSClick);
    connect(m_btnExtra, &QPushButton::clicked, this, &TfrmDocPP::SpeedButton2Click);
    // In an editable combo box this signal comes with typing as well as with a pick from the list,
    // so the purpose is rewritten while a rate is being entered.
    connect(m_cbNDS, &QComboBox::currentTextChanged, this, &TfrmDocPP::cbNDSChange);
    connect(m_memo, &QPlainTextEdit::textChanged, this, &TfrmDocPP::edited);
    watch(m_cbVidPlat);
    // A read-only order is printed with or without the second signature as
    // ticked; only an order that can be saved counts the tick as its change.
    connect(m_cbNoPodpis, &QCheckBox::clicked, this, [this] {
        if (!record().isReadOnly())
            edited();
    });
}

// Marks the order as changed and refreshes the caption. Without the test, merely opening an order
// would mark it as changed.
void TfrmDocPP::edited() {
    if (m_showing)
        return;
    record().markChanged();
    updateCaption();
}

// ---------------------------------------------------------------------------
// Header

void TfrmDocPP::showHeader() {
    TfrmMoneyDocWindow::showHeader();
    // The combo boxes and the memo also emit their signals when set from code. Without the flag,
    // setting the rate would rewrite the VAT part of the purpose before the stored text is loaded.
    // It must be dropped again at the end, or later edits would go unnoticed.
    m_showing = true;
    const PaymentOrderRecord& r = order();
    m_cbVidPlat->setCurrentIndex(r.value(QStringLiteral("vid_plat")).toInt());
    m_cbNDS->setCurrentText(r.value(QStringLiteral("nds_procent")).toString());
    for (int code = 18; code <= 23; ++code)
        codeField(code)->setText(r.value(QStringLiteral("kod_%1").arg(code)).toString());
    m_memo->setPlainText(r.value(QStringLiteral("naznachenie")).toString());
    m_cbNoPodpis->setChecked(r.value(QStringLiteral("NoDuoPopis")).toInt() != 0);
    showAccounts();
    m_showing = false;
}

// Shows the accounts and tax numbers as the record holds them, so the record has to be updated
// before the call. An account that is not set gives an empty text, and a missing tax number is
// left out together with its separator.
void TfrmDocPP::showAccounts() {
    const PaymentOrderRecord& r = order();
    m_leRS_KA->setText(r.payeeAccount() ? r.payeeAccount()->name : QString());
    QStringList rekv;
    if (!r.payeeInn().isEmpty())
        rekv << QStringLiteral("ИНН ") + r.payeeInn();
    if (!r.payeeKpp().isEmpty())
        rekv << QStringLiteral("КПП ") + r.payeeKpp();
    m_stRekvKA->setText(rekv.join(QStringLiteral("  ")));
    m_stSchetFirma->setText(r.ownAccount() ? QStringLiteral(" Счет: ") + r.ownAccount()->name : QString());
}

// An empty result means success. The payee's account and the fields of the extra dialog are not
// read here, because their handlers have already put them into the record.
QString TfrmDocPP::readHeader() {
    if (QString refusal = TfrmMoneyDocWindow::readHeader(); !refusal.isEmpty())
        return refusal;
    PaymentOrderRecord& r = order();
    r.setValue(QStringLiteral("vid_plat"), m_cbVidPlat->currentIndex());
    r.setValue(QStringLiteral("nds_procent"), m_cbNDS->currentText());
    for (int code = 18; code <= 23; ++code)
        r.setValue(QStringLiteral("kod_%1").arg(code), codeField(code)->text());
    r.setValue(QStringLiteral("naznachenie"), m_memo->toPlainText());
    r.setValue(QStringLiteral("NoDuoPopis"), m_cbNoPodpis->isChecked() ? 1 : 0);
    return {};
}

void TfrmDocPP::leKAChange() {
    // A payee chosen anew brings its main account; the same payee shown
    // again keeps the account the order has.
    const ui::SelectionEdit* ka = refEdit(QStringLiteral("id_kontra"));
    if (record().isReadOnly())
        return;
    // The result is a text for the user, empty when there is nothing to tell. The accounts and
    // caption are refreshed before it is shown, so the window already displays the new state
    // behind the message.
    const QString message = order().setPayee(ka->tag(), ka->text());
    showAccounts();
    updateCaption();
    if (!message.isEmpty())
        ShowMessage(message);
}

void TfrmDocPP::btnAddRSClick() {
    PaymentOrderRecord& r = order();
    // The list of accounts is opened for a particular payee, so with none chosen (ID below 1)
    // there is nothing to pick from.
    if (r.isReadOnly() || r.payee() < 1)
        return;
    refbooks::selspr::Inputs in;
    in.kontra = r.payee();
    // A pick that is given up returns no value and leaves the account of the order as it was.
    if (const auto account = pickFromList(listkind::BankAccounts, this, in)) {
        r.setPayeeAccount(account->ID);
        showAccounts();
        updateCaption();
    }
}

// Passes the whole purpose text through purposeWithVat with the new rate and puts the result back.
// A load must not get here, since the stored purpose is to be shown as it was saved.
void TfrmDocPP::cbNDSChange() {
    if (m_showing || record().isReadOnly())
        return;
    // The amount as typed: the VAT line follows what the user sees.
    bool ok = false;
    const double amount = parseNumber(leSumma()->text(), &ok);
    // setPlainText replaces the entire document, so the cursor position and the undo history of
    // the purpose are lost with each change of the rate.
    m_memo->setPlainText(PaymentOrderRecord::purposeWithVat(m_memo->toPlainText(), m_cbNDS->currentText(), amount));
    edited();
}

// ---------------------------------------------------------------------------
// The form

void TfrmDocPP::SpeedButton2Click() {
    // Filling and storing walk the same table, so a field added to kPaymentFormFields travels both
    // ways without further code here.
    TfrmNalog dlg(this);
    for (const PaymentFormField& f : kPaymentFormFields)
        dlg.setField(f.code, order().formField(f.code));
    dlg.setReadOnly(record().isReadOnly());
    // A read-only order can still be looked at in the dialog; the second test makes sure that even
    // an accepted dialog writes nothing to it.
    if (ui::execDialog(dlg) != QDialog::Accepted || record().isReadOnly())
        return;
    for (const PaymentFormField& f : kPaymentFormFields)
        order().setFormField(f.code, dlg.fieldText(f.code));
    updateCaption();
}

void TfrmDocPP::btnPrintClick() {
    if (const QString refusal = record().printRefusal(); !refusal.isEmpty()) {
        ShowMessage(refusal);
        return;
    }
    // The signature choice is taken from the box and the rest from the record, because in a
    // read-only order the tick is never stored. The lambda puts off building the report until
    // runReport calls it.
    runReport([this] { return paymentOrderReport(order(), m_cbNoPodpis->isChecked()); });
}

} // namespace lv::documents
