/*
 * Connects the till's shift button and discount-card widgets to the fiscal desk and to the card
 * logic in m_cards. A card number reaches the sale by one path: typed by the cashier or taken from
 * a reader's record, it is put in the card field and btnSearchDCClick reads it from there. The
 * sale holds the result, and the widgets are filled again from the sale afterwards. The card
 * reader borrows the scan timer of the barcode scanner, so cardRecord hands the timer back once a
 * record is in.
 */
#include "cashdesk/KassaFiscal.h"

#include "cashdesk/UnitKassa.h"
#include "cashdesk/fiscal/FiscalPrinting.h"
#include "cashdesk/fiscal/ui/DeskPrinting.h"
#include "cashdesk/fiscal/ui/PasswordDialog.h"
#include "cashdesk/fiscal/ui/TillFiscal.h"
#include "cashdesk/fiscal/ui/TillStatus.h"
#include "core/app/AplConf.h"
#include "core/app/AplConfK.h"
#include "core/app/Globals.h"
#include "core/app/StartValues.h"
#include "core/db/Query.h"
#include "core/util/Messages.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace lv::cashdesk {

// The till is the Qt parent, so the window deletes this object and its connections go with it.
KassaFiscal::KassaFiscal(TfrmKassa& till, QTimer* scanTimer) : QObject(&till), m_till(till), m_scanTimer(scanTimer) {
    connect(till.shiftButton(), &QPushButton::clicked, this, [&till] {
        fiscal::btnSmenaClick();
        // The register may be ready again: what it owes is offered.
        till.refreshFiscalState();
        cashdesk::fiscalPrinting().settleOwed(false);
        till.owedChanged();
        till.focusSearch();
    });
    // With no fiscal desk there is no register state to show, and the status widgets stay
    // unattached.
    if (fiscal::FiscalDesk* desk = fiscal::fiscalDesk())
        fiscal::attachFiscalStatus(*desk, till.fiscalPanel(), till.kassaButton()->parentWidget());
    connect(till.cardButton(), &QToolButton::clicked, this, &KassaFiscal::btnDCardClick);
    connect(till.cardSearchButton(), &QToolButton::clicked, this, &KassaFiscal::btnSearchDCClick);
    connect(till.cardDropButton(), &QToolButton::clicked, this, &KassaFiscal::btnDelDCClick);
    connect(till.cardEdit(), &QLineEdit::returnPressed, this, &KassaFiscal::btnSearchDCClick);
    m_cards.askSupervisor = []() -> std::optional<std::pair<QString, QString>> {
        const auto typed = fiscal::askLogin(QStringLiteral("Ввод пароля доступа"),
                                            QStringLiteral("Номер дисконтной карты"), QString());
        if (!typed)
            return std::nullopt;
        return std::make_pair(typed->login, typed->password);
    };
    m_cards.askNumber = [] { return InputQuery(QStringLiteral("Дисконтная карта"), QStringLiteral("Номер:")); };
}

void KassaFiscal::shown() {
    fiscal::connectAtTillShow();
}

void KassaFiscal::btnDCardClick(bool down) {
    if (!down)
        return;
    // The button must not stay down when the port did not open: TimerShtrihTimer sends every code
    // to cardRecord while it is checked. setChecked() does not emit clicked, so this slot is not
    // entered again.
    if (!fiscal::TillCards::openCardReader(m_scanTimer, gNumComPortDCard)) {
        m_till.cardButton()->setChecked(false);
        return;
    }
    QLineEdit* edit = m_till.cardEdit();
    if (edit->isEnabled() && edit->isVisible()) {
        edit->setFocus();
        edit->selectAll();
    }
}

void KassaFiscal::cardRecord(const QString& record) {
    const fiscal::TillCardSettings s = fiscal::tillCardSettings(m_till.sale().connection());
    // The number goes through the field because the search reads its text, just as it does after
    // typing.
    m_till.cardEdit()->setText(fiscal::TillCards::numberFromRecord(record, s));
    btnSearchDCClick();
    fiscal::TillCards::backToScanner(m_scanTimer, gTypeSkanerShtrih == 1, kSelSearch == 2, gNumComPortShtrih);
    // The reader has done its part: the next code the scanner types is goods.
    m_till.focusSearch();
}

void KassaFiscal::btnSearchDCClick() {
    if (!m_till.hasSale() || m_till.isReadOnly())
        return;
    const fiscal::TillCardSettings s = fiscal::tillCardSettings(m_till.sale().connection());
    m_cards.search(m_till.sale(), m_till.cardEdit()->text(), s, gShareDK ? discountConnection() : nullptr);
    // Read back from the sale, so the field and the holder's memo show what the sale holds after
    // the search.
    m_till.cardEdit()->setText(m_till.sale().cardNumber());
    m_till.cardHolderMemo()->setPlainText(m_till.sale().cardHolder());
    // The card's discount changes the prices of lines already entered, so totals and grid are read
    // again and the sale counts as unsaved.
    m_till.linesChangedOutside();
    m_till.cardButton()->setChecked(false);
    // A card found: the cashier scans on. A number not found stays to be typed again.
    if (m_till.sale().discountPercent() != 0)
        m_till.focusSearch();
}

void KassaFiscal::btnDelDCClick() {
    if (!m_till.hasSale() || m_till.isReadOnly())
        return;
    m_cards.cancel(m_till.sale(), gUser.ID);
    m_till.cardEdit()->clear();
    m_till.cardHolderMemo()->clear();
    m_till.linesChangedOutside();
    m_till.focusSearch();
}

void KassaFiscal::saved() {
    const fiscal::TillCardSettings s = fiscal::tillCardSettings(m_till.sale().connection());
    if (const auto text = m_cards.reminderAfterSave(m_till.sale(), s, db::clockNow(m_till.sale().connection())))
        ShowMessage(*text);
}

} // namespace lv::cashdesk
