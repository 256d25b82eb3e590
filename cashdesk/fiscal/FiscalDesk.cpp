/*
 * Runs the till's fiscal register over either driver surface, asking the settings again at each
 * operation which one is meant. A driver is made by ensureDriver() or on demand by ConnectFR(),
 * which also connects it; receipts and shift operations then use the driver that exists. The
 * throwing surface refuses by FiscalError and the property surface by a non-zero code, and the
 * shift operations turn both into a message and false. The password and the reason for being
 * disabled outlive release(), while the drivers and the identification do not.
 */
#include "cashdesk/fiscal/FiscalDesk.h"

#include "core/util/Messages.h"

namespace lv::fiscal {

namespace {

constexpr int kMaxPasswordLength = 250;

QString codeText(int code) {
    return QStringLiteral("Ошибка ФР, код %1").arg(code);
}

// A refused operation as the user hears of it: what was not done, and why.
bool refused(const QString& what, const QString& why) {
    ShowError(what + (why.isEmpty() ? QString() : QLatin1Char('\r') + why));
    return false;
}

} // namespace

FiscalDesk::FiscalDesk(std::function<DeskSettings()> settings, MercuryFactory makeMercury, AtolFactory makeAtol)
    : m_settings(std::move(settings)), m_makeMercury(std::move(makeMercury)), m_makeAtol(std::move(makeAtol)) {}

// release() tests each pointer before using it, so a till that already called it can still destroy
// the desk.
FiscalDesk::~FiscalDesk() {
    release();
}

// The setting is read live, but nothing here clears m_disabledReason: after a failed load, fiscal
// printing stays off for the life of this object, even across release().
bool FiscalDesk::enabled() const {
    return m_settings().autoKassa && m_disabledReason.isEmpty();
}

bool FiscalDesk::CreateFRDriver(int type) {
    const bool atol = type == int(DriverType::Atol);
    if (type != int(DriverType::Mercury) && !atol)
        return false;
    // Only the driver of the asked type counts. After a change of type the other driver stays in
    // place, so both can exist until release().
    if (atol ? bool(m_atol) : bool(m_mercury))
        return true;
    try {
        if (atol) {
            m_atol = m_makeAtol();
        } else {
            m_mercury = m_makeMercury();
            // The bare `this` holds because the desk owns the driver. The hook is set after the
            // factory returns, so status changes raised during construction are not reported.
            m_mercury->onStatusUpdate = [this] { UpdateStatusKKM(); };
        }
        return true;
    } catch (const FiscalError& e) {
        ShowError((atol ? QStringLiteral("Ошибка при подключении к драйверу АТОЛ!")
                        : QStringLiteral("Ошибка при подключении ФР!")) +
                  QLatin1Char('\r') + e.text());
        // Off for this run; the next start tries the driver again, so that a
        // shop never goes on selling without receipts unaware.
        m_disabledReason = QStringLiteral("Драйвер ФР не загружен: чеки не печатаются.");
        return false;
    }
}

void FiscalDesk::ensureDriver() {
    const DeskSettings s = m_settings();
    if (!s.autoKassa || !m_disabledReason.isEmpty() || m_tried)
        return;
    // Set before the attempt, so a failure is not repeated, and reported, on each call.
    // ConnectFR() does not look at this flag.
    m_tried = true;
    CreateFRDriver(s.typeDrv);
}

// An empty answer leaves m_password empty, so it too is asked for again next time.
void FiscalDesk::askPasswordOnce(const QString& label) {
    if (!m_password.isEmpty() || !askPassword)
        return;
    // Cancelled: the next connection asks again.
    if (const auto p = askPassword(label))
        m_password = p->left(kMaxPasswordLength);
}

bool FiscalDesk::ConnectFR() {
    if (!enabled())
        return false;
    const DeskSettings s = m_settings();
    // Cleared first, so a failed attempt cannot leave the identification of an earlier connection
    // behind for ready() to find.
    m_identification.clear();
    bool connected = false;
    if (s.typeDrv == int(DriverType::Atol)) {
        if (!m_atol && !CreateFRDriver(s.typeDrv))
            return false;
        askPasswordOnce(QStringLiteral("Касса: АТОЛ драйвер"));
        // Switching the device on takes the port, portError() tells whether that worked, and only
        // then is the register asked for its state.
        m_atol->setDeviceEnabled(true);
        if (m_atol->portError() != 0) {
            ShowError(QStringLiteral("Ошибка при захвате порта!"));
        } else if (m_atol->readDeviceState() != 0) {
            ShowError(QStringLiteral("Ошибка при подключении ФР!"));
        } else {
            // Only a register that answered gives its identification, so a
            // failed connection never leads on to the payment window.
            m_identification = m_atol->serialNumber();
            // A register that answers with an empty identification counts as not connected, in
            // agreement with ready().
            connected = !m_identification.isEmpty();
        }
    } else if (s.typeDrv == int(DriverType::Mercury)) {
        if (!m_mercury && !CreateFRDriver(s.typeDrv))
            return false;
        // A register already connected is neither connected again nor asked for a password; only
        // its identification is read anew.
        if (!m_mercury->active()) {
            askPasswordOnce(QStringLiteral("Касса: Mercury MS-K"));
            try {
                m_mercury->setPortNum(s.portKassa);
                m_mercury->setBaudRate(s.baudKassa);
                m_mercury->connectDevice();
                m_identification = m_mercury->serialNumber();
            } catch (const FiscalError& e) {
                ShowError(QStringLiteral("Ошибка при подключении ФР!\r") + e.text());
            }
        } else {
            m_identification = m_mercury->serialNumber();
        }
        connected = m_mercury->active();
    }
    // Also reached with a type that is neither surface, which reports false. The early returns
    // above do not call the hook.
    if (onConnection)
        onConnection(connected);
    return connected;
}

bool FiscalDesk::ready() const {
    if (!enabled())
        return false;
    // The property surface has no active() to ask, so the identification kept by the last
    // ConnectFR() stands for the connection.
    if (m_settings().typeDrv == int(DriverType::Atol))
        return m_atol && !m_identification.isEmpty();
    return m_mercury && m_mercury->active();
}

bool FiscalDesk::printReceipt(int saleId, double cash, bool openDrawer) {
    return printReceipt(loadSaleForReceipt(saleId), cash, openDrawer);
}

bool FiscalDesk::printReceipt(const SaleForReceipt& sale, double cash, bool openDrawer) {
    if (!enabled())
        return false;
    const DeskSettings s = m_settings();
    ReceiptOutcome out;
    if (s.typeDrv == int(DriverType::Atol) && m_atol)
        out = PrintChekAtol(*m_atol, sale, cash, m_password, s.receipt, openDrawer);
    else if (s.typeDrv == int(DriverType::Mercury) && m_mercury)
        out = PrintChekMercury(*m_mercury, sale, cash, s.receipt, openDrawer);
    // An error with printed set concerns the drawer alone: the user is told, but the result is
    // still true, because the receipt exists.
    if (!out.printed && !out.error.isEmpty()) {
        // The sale stays posted; its receipt was cancelled on the register.
        ShowError((out.error == QStringLiteral("Ошибка при формировании чека!")
                       ? out.error
                       : QStringLiteral("Ошибка при формировании чека!\r") + out.error) +
                  QStringLiteral("\rЧек аннулирован, документ остается проведенным.\rЧек отмечен в списке документов "
                                 "как ненапечатанный: его можно напечатать кнопкой «КАССА»."));
    } else if (out.printed && !out.error.isEmpty()) {
        ShowError(QStringLiteral("Денежный ящик не открыт!\r") + out.error);
    }
    return out.printed;
}

std::optional<ClosedReceipt> FiscalDesk::lastClosedReceipt() {
    if (!ready())
        return std::nullopt;
    if (m_settings().typeDrv == int(DriverType::Atol)) {
        // The read must come first: the two getters below return what it fetched. A register that
        // has closed nothing yet gives number 0, which is not the same as nullopt.
        if (m_atol->readLastReceipt() != 0)
            return std::nullopt;
        return ClosedReceipt{m_atol->lastReceiptNumber(), m_atol->lastReceiptSumm()};
    }
    try {
        return m_mercury->lastReceipt();
    } catch (const FiscalError&) {
        return std::nullopt;
    }
}

// Failures give an empty text and no message, since this also runs from the driver's status hook,
// in the middle of other operations.
QString FiscalDesk::shiftStateText() {
    if (!m_mercury)
        return {};
    int state = 0;
    try {
        state = m_mercury->shiftState();
    } catch (const FiscalError&) {
        return {};
    }
    if (state > 0)
        return QStringLiteral("Смена: ОТКРЫТА");
    if (state < 0)
        return QStringLiteral("Смена: ЗАКРЫТА");
    return {};
}

// Runs inside the driver's own call and asks it for shiftState(). A driver that raised its status
// hook from shiftState() would come back here without end.
void FiscalDesk::UpdateStatusKKM() {
    if (onShiftState)
        onShiftState(shiftStateText());
}

bool FiscalDesk::registerCashier(int code, const QString& name) {
    if (!m_mercury)
        return false;
    try {
        m_mercury->registerCashier(code, name, m_mercury->cashierMode());
        return true;
    } catch (const FiscalError& e) {
        return refused(QStringLiteral("Кассир не зарегистрирован!"), e.text());
    }
}

bool FiscalDesk::openShift(int cashierCode, const QString& cashierName) {
    const QString notDone = QStringLiteral("Смена не открыта!");
    if (m_settings().typeDrv == int(DriverType::Atol)) {
        if (!m_atol)
            return refused(notDone, QStringLiteral("Драйвер ФР не создан."));
        // Properties act only when an operation reads them, so the password goes in before
        // openShift(). The cashier's code and name are not used on this surface.
        m_atol->setPassword(m_password);
        const int code = m_atol->openShift();
        return code == 0 || refused(notDone, codeText(code));
    }
    if (!m_mercury)
        return refused(notDone, QStringLiteral("Драйвер ФР не создан."));
    try {
        // This surface has no separate call for opening a shift: registering the cashier does it.
        // With the shift already open the call only registers, and the result is true as well.
        m_mercury->registerCashier(cashierCode, cashierName, m_mercury->cashierMode());
        return true;
    } catch (const FiscalError& e) {
        return refused(notDone, e.text());
    }
}

bool FiscalDesk::xReport() {
    return report(false);
}

bool FiscalDesk::zReport() {
    return report(true);
}

bool FiscalDesk::report(bool z) {
    const QString notDone = z ? QStringLiteral("Z-отчет не напечатан!") : QStringLiteral("X-отчет не напечатан!");
    if (m_settings().typeDrv == int(DriverType::Atol)) {
        if (!m_atol)
            return refused(notDone, QStringLiteral("Драйвер ФР не создан."));
        // A receipt left open is cancelled before the report; if the register refuses that, no
        // report is tried.
        if (m_atol->receiptOpen() != 0)
            if (const int code = m_atol->cancelReceipt())
                return refused(notDone, codeText(code));
        // A register that does not allow reports printed nothing: that is
        // neither a report nor a closed shift.
        if (!m_atol->reportsAllowed())
            return refused(notDone, QStringLiteral("Регистратор не готов к печати отчетов."));
        m_atol->setPassword(m_password);
        // Mode and report type number the reports differently: Z is mode 3 with type 1, X is mode
        // 2 with type 2. The mode must be entered before the report is printed.
        m_atol->setMode(z ? 3 : 2);
        if (const int code = m_atol->enterMode())
            return refused(notDone, codeText(code));
        m_atol->setReportType(z ? 1 : 2);
        const int code = m_atol->printReport();
        return code == 0 || refused(notDone, codeText(code));
    }
    if (!m_mercury)
        return refused(notDone, QStringLiteral("Драйвер ФР не создан."));
    try {
        // The returned numbers are not looked at; a refusal arrives as FiscalError.
        if (z)
            m_mercury->zReport();
        else
            m_mercury->xReport();
        return true;
    } catch (const FiscalError& e) {
        return refused(notDone, e.text());
    }
}

// Without a driver of the throwing surface the result is nullopt with no message; only a refusal
// by the register is told.
std::optional<int> FiscalDesk::taxGroupValue(int group) {
    if (!m_mercury)
        return std::nullopt;
    try {
        return m_mercury->taxGroupValue(group);
    } catch (const FiscalError& e) {
        refused(QStringLiteral("Налоговая группа не прочитана!"), e.text());
        return std::nullopt;
    }
}

void FiscalDesk::showDriverSettings() {
    try {
        if (m_settings().typeDrv == int(DriverType::Atol)) {
            if (m_atol)
                m_atol->showSettings();
        } else if (m_mercury) {
            m_mercury->showAbout();
        }
    } catch (const FiscalError& e) {
        ShowError(e.text());
    }
}

void FiscalDesk::release() {
    // Whatever the driver thinks of its state: the port it may hold is
    // given back to the next program.
    if (m_mercury) {
        try {
            // The driver is still in m_mercury here, so a status change raised while disconnecting
            // can still read the shift state.
            m_mercury->disconnectDevice();
        } catch (const FiscalError&) {
            // The program is closing; a register that does not answer is left as it is.
        }
        m_mercury.reset();
    }
    if (m_atol) {
        // Switched off before it is freed, so that the driver is told to let go of the device
        // while it still exists.
        m_atol->setDeviceEnabled(false);
        m_atol.reset();
    }
    // From here ready() is false on both surfaces. m_password stays, so a till reopened on the
    // same desk does not ask for it again.
    m_identification.clear();
    // A till opened again makes its driver anew.
    m_tried = false;
}

} // namespace lv::fiscal
