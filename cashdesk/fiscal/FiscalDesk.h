#pragma once

#include "cashdesk/fiscal/FiscalDriver.h"
#include "cashdesk/fiscal/FiscalReceipt.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace lv::fiscal {

// What the till's settings say about its fiscal register.
struct DeskSettings {
    bool autoKassa = false; // fiscal printing is used at this workstation
    int typeDrv = 0;        // 0 the throwing surface, 1 the property surface
    int portKassa = 1;
    int baudKassa = 57600;
    ReceiptSettings receipt;
};

// The till's fiscal register: creates the driver the settings choose,
// connects it (asking for the register's password once a run), prints
// receipts and runs the shift operations. Widget-free: the password dialog
// and the messages come through the hooks and the message service.
class FiscalDesk {
public:
    using MercuryFactory = std::function<std::unique_ptr<MercuryDriver>()>;
    using AtolFactory = std::function<std::unique_ptr<AtolDriver>()>;
    // Asks the register's password with this label; nullopt when cancelled.
    using PasswordAsk = std::function<std::optional<QString>(const QString& label)>;

    FiscalDesk(std::function<DeskSettings()> settings, MercuryFactory makeMercury, AtolFactory makeAtol);
    ~FiscalDesk();

    PasswordAsk askPassword;
    // The connection's colour: true connected, false failed.
    std::function<void(bool)> onConnection;
    // The shift state of the throwing surface's register ("Смена: ОТКРЫТА").
    std::function<void(const QString&)> onShiftState;

    DeskSettings settings() const { return m_settings(); }
    // Fiscal printing is on for this run: the setting asks for it and the
    // driver loaded.
    bool enabled() const;
    // Why it is off although the setting asks for it ("" otherwise).
    QString disabledReason() const { return m_disabledReason; }

    // Creates the driver of a type when it does not exist yet. A driver
    // that fails to load is reported and turns fiscal printing off for this
    // run only; the stored setting stays as it is.
    bool CreateFRDriver(int type);
    // Creates the chosen driver once, when fiscal printing is asked for.
    void ensureDriver();
    // Connects the register of the chosen driver when fiscal printing is
    // on; true when it is ready to take a receipt.
    bool ConnectFR();
    // Ready to take a receipt without connecting again.
    bool ready() const;
    // The register's identification, set by a successful connection.
    const QString& identification() const { return m_identification; }
    const QString& accessPassword() const { return m_password; }

    MercuryDriver* mercury() const { return m_mercury.get(); }
    AtolDriver* atol() const { return m_atol.get(); }

    // Prints the receipt of a posted sale on the chosen driver; a failure is
    // told to the user here.
    bool printReceipt(int saleId, double cash, bool openDrawer);
    bool printReceipt(const SaleForReceipt& sale, double cash, bool openDrawer);

    // The last receipt the connected register closed; nullopt when it is not
    // ready or cannot tell.
    std::optional<ClosedReceipt> lastClosedReceipt();

    // The throwing surface's shift state as the status bar shows it.
    QString shiftStateText();

    // Shift operations: true when the register did it; a refusal is told
    // to the user and returns false.
    bool registerCashier(int code, const QString& name);
    bool openShift(int cashierCode, const QString& cashierName);
    bool xReport();
    bool zReport();
    // The rate of a tax group 0..4 on the throwing surface; nullopt when the
    // register refused (told to the user).
    std::optional<int> taxGroupValue(int group);
    void showDriverSettings();

    // Disconnects and frees both drivers (the till's close).
    void release();

private:
    void UpdateStatusKKM();
    bool report(bool z);
    // Asks the password when none was given this run.
    void askPasswordOnce(const QString& label);

    std::function<DeskSettings()> m_settings;
    MercuryFactory m_makeMercury;
    AtolFactory m_makeAtol;
    std::unique_ptr<MercuryDriver> m_mercury;
    std::unique_ptr<AtolDriver> m_atol;
    QString m_identification;
    QString m_password;
    QString m_disabledReason;
    bool m_tried = false;
};

} // namespace lv::fiscal
