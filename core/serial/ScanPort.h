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

// Device named by a port setting: a number n names the n-th serial port
// (/dev/ttyS(n-1)); anything else is taken as a device path (a USB scanner's
// /dev/ttyACM0).
QString scanPortDevice(const QString& setting);

// Opens the port at 9600 bit/s, 8 data bits, no parity, one stop bit, for
// reading and for this program alone, and starts the reader: every record
// ending in a carriage return goes into gScanText (without the CR) and then
// starts `timer`. Returns false, with no port open and no message, when the
// device cannot be opened. One port is open at a time: a port still open is
// closed first. The port closes by itself when the window owning `timer`
// closes or is destroyed. Call on the user-interface thread.
bool OpenScanPort(QTimer* timer, const QString& port);
bool OpenScanPort(QTimer* timer, int portNumber);

// Stops the reader and closes the port; nothing when no port is open.
void CloseScanPort();

} // namespace lv
