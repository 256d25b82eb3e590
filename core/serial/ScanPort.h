#pragma once

#include <QMutex>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <deque>
#include <optional>

namespace lv {

// Codes received from the scanner port. The reader thread stores each record
// before it switches the window's timer on; the window's timer handler takes
// them. Codes that arrive faster than the timer fires wait in order, so none
// is lost.
class ScanTextBuffer {
public:
    // The last code received ("" before the first).
    QString last() const;
    // The oldest code not yet taken.
    std::optional<QString> take();
    bool hasPending() const;
    void clear();

    void push(const QString& code);

private:
    mutable QMutex m_mutex;
    QString m_last;
    std::deque<QString> m_pending;
};

extern ScanTextBuffer gScanText;
// A port is open and its reader runs.
extern std::atomic<bool> gScanPortOpen;
// The timer of the window that opened the port.
extern QPointer<QTimer> gScanTimer;

// A port key of the settings files (the scanner's gNumComPortShtrih, the
// card reader's gNumComPortDCard) holds the port's number, or a device path:
// a text starting with "/", used as it is (a USB scanner's /dev/ttyACM0).

// The device a setting names: a number n the n-th serial port
// (/dev/ttyS(n-1)), a path itself; "" for anything else.
QString scanPortDevice(const QString& setting);
// The port as the user's messages name it: "COM" + number, or the path.
QString scanPortName(const QString& setting);
// A value a port key may take: a whole number from `minNumber` to 255, or a
// device path.
bool isScanPortSetting(const QString& text, int minNumber = 1);

// Opens the port at 9600 bit/s, 8 data bits, no parity, one stop bit, for
// reading and for this program alone, and starts the reader: every record
// ending in a carriage return goes into gScanText (without the CR) and then
// starts `timer`. Returns false, with no port open and no message, when the
// device cannot be opened. One port is open at a time: a port still open is
// closed first. The port closes by itself when the window owning `timer`
// closes or is destroyed. Call on the user-interface thread.
// `why`, when given, gets the device tried and the system's reason on a
// failure.
bool OpenScanPort(QTimer* timer, const QString& port, QString* why = nullptr);
bool OpenScanPort(QTimer* timer, int portNumber);

// Opens the port of a setting as OpenScanPort() does, up to `tries` times (a
// port just released may refuse the first); when it stays closed, tells the
// user "Ошибка при открытии порта: COM6!!!" (or the path), the device tried
// and why on a second line. False then.
bool openScanPortTold(QTimer* timer, const QString& setting, int tries = 1);

// Stops the reader and closes the port; nothing when no port is open.
void CloseScanPort();

} // namespace lv
