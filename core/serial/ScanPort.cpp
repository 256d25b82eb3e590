/*
 * Reads codes from a serial scanner in a thread of its own and hands them to the rest of the
 * program through gScanText and a timer. OpenScanPort starts the thread, and ScanReader opens the
 * port there, cuts the bytes at carriage returns, stores each code and then signals, which starts
 * the caller's timer. The port is closed by CloseScanPort, by the next open, or when the timer or
 * its window goes. A generation number ties those late closes to the port they were meant for. The
 * buffer has a mutex, but g_port has none, so opening and closing belong to one thread.
 */
#include "core/serial/ScanPort.h"

#include "core/util/IniFile.h"
#include "core/util/Messages.h"

#include <QEvent>
#include <QSerialPort>
#include <QThread>

namespace lv {

ScanTextBuffer gScanText;
std::atomic<bool> gScanPortOpen{false};
QPointer<QTimer> gScanTimer;

// Looks without taking: the newest code stays here even after take() has emptied the queue.
QString ScanTextBuffer::last() const {
    QMutexLocker l(&m_mutex);
    return m_last;
}

// Gives the oldest code first and each code once; nullopt means that nothing is waiting.
std::optional<QString> ScanTextBuffer::take() {
    QMutexLocker l(&m_mutex);
    if (m_pending.empty())
        return std::nullopt;
    QString code = std::move(m_pending.front());
    m_pending.pop_front();
    return code;
}

bool ScanTextBuffer::hasPending() const {
    QMutexLocker l(&m_mutex);
    return !m_pending.empty();
}

void ScanTextBuffer::clear() {
    QMutexLocker l(&m_mutex);
    m_last.clear();
    m_pending.clear();
}

// Runs in the reader thread while the other methods are called from elsewhere, hence the mutex.
// The queue keeps codes that arrive faster than they are taken, where m_last alone would lose all
// but the newest.
void ScanTextBuffer::push(const QString& code) {
    QMutexLocker l(&m_mutex);
    m_last = code;
    m_pending.push_back(code);
}

namespace {

// The port number of a setting; -1 when it holds none.
int portNumber(const QString& setting) {
    // "COM3" and " 3 " both give 3; "COM", "-2" and a device path give -1.
    QString s = setting.trimmed();
    // A setting carried over from a Windows workstation.
    if (s.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
        s = s.mid(3);
    bool isNumber = false;
    const int n = s.toInt(&isNumber);
    return isNumber && n >= 0 ? n : -1;
}

bool isDevicePath(const QString& setting) {
    return setting.trimmed().startsWith(QLatin1Char('/'));
}

} // namespace

// Numbers count from 1 as on Windows, device files from 0, so "COM1" becomes /dev/ttyS0. Number 0
// or unreadable text gives an empty path, which ScanReader::open turns into an error text.
QString scanPortDevice(const QString& setting) {
    if (isDevicePath(setting))
        return setting.trimmed();
    const int n = portNumber(setting);
    if (n < 1)
        return {};
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
}

// Made for messages: a number is shown as COM even when no device belongs to it, such as 0, and a
// path or unreadable text is shown as typed.
QString scanPortName(const QString& setting) {
    const int n = portNumber(setting);
    if (!isDevicePath(setting) && n >= 0)
        return QStringLiteral("COM%1").arg(n);
    return setting.trimmed();
}

// Stricter than portNumber(): a number must stand without the "COM" prefix and lie between
// minNumber and 255. A path is accepted by its leading slash alone; whether the device exists
// shows only on opening.
bool isScanPortSetting(const QString& text, int minNumber) {
    if (isDevicePath(text))
        return true;
    bool isNumber = false;
    const int n = text.trimmed().toInt(&isNumber);
    return isNumber && n >= minNumber && n <= 255;
}

namespace {

// Lives in the reader thread: owns the port and cuts what arrives into
// records.
class ScanReader : public QObject {
    Q_OBJECT
public:
    // Must run in the reader thread, because the port created here belongs to the thread that
    // creates it and its signals need that thread's event loop.
    bool open(const QString& device, QString* why) {
        if (device.isEmpty()) {
            if (why)
                *why = QStringLiteral("Неверный номер или путь порта");
            return false;
        }
        m_port = new QSerialPort(this);
        m_port->setPortName(device);
        m_port->setBaudRate(QSerialPort::Baud9600);
        m_port->setDataBits(QSerialPort::Data8);
        m_port->setParity(QSerialPort::NoParity);
        m_port->setStopBits(QSerialPort::OneStop);
        m_port->setFlowControl(QSerialPort::NoFlowControl);
        if (!m_port->open(QIODevice::ReadOnly)) {
            if (why)
                *why = device + QStringLiteral(": ") + m_port->errorString();
            // With m_port back at null, the close() that stopReader() still calls after a failed
            // open has nothing to delete.
            delete m_port;
            m_port = nullptr;
            return false;
        }
        connect(m_port, &QSerialPort::readyRead, this, &ScanReader::readAvailable);
        connect(m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
            // The device went away (a USB scanner unplugged): stop reading
            // instead of spinning on a dead handle.
            if (e == QSerialPort::ResourceError && m_port)
                m_port->close();
        });
        return true;
    }

    // Closes and frees the port in the thread that created it.
    void close() {
        delete m_port;
        m_port = nullptr;
        m_buffer.clear();
    }

signals:
    void received();

private:
    // A record may arrive in pieces or several at once, so bytes gather in m_buffer and every
    // complete record is cut off. "12\r\n34\r5" gives "12" and "34", and "5" waits for the rest.
    void readAvailable() {
        m_buffer += m_port->readAll();
        for (qsizetype cr = m_buffer.indexOf('\r'); cr >= 0; cr = m_buffer.indexOf('\r')) {
            QByteArray record = m_buffer.left(cr);
            m_buffer.remove(0, cr + 1);
            // Devices that end a record in CR LF leave the LF in front of the
            // next one.
            while (record.startsWith('\n'))
                record.remove(0, 1);
            if (record.isEmpty())
                continue;
            // Stored before the signal, so whoever is woken by it finds the code already in the
            // queue.
            gScanText.push(decodeUtf8OrCp1251(record));
            emit received();
        }
        // Noise without any carriage return never becomes a code.
        if (m_buffer.size() > kMaxRecord)
            m_buffer.clear();
    }

    // Measured on what is left after complete records are cut off: 4096 bytes may wait for their
    // carriage return, one more and all of them are dropped.
    static constexpr qsizetype kMaxRecord = 4096;
    QSerialPort* m_port = nullptr;
    QByteArray m_buffer;
};

// Closes the port when the window that opened it closes (a refused close
// keeps it open).
class WindowWatch : public QObject {
public:
    explicit WindowWatch(quint64 generation) : m_generation(generation) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    quint64 m_generation;
};

// The one open port; a null thread means that none is open. The generation is not reset with the
// rest, as it has to differ for every opening.
struct PortState {
    QThread* thread = nullptr;
    ScanReader* reader = nullptr;
    QPointer<QObject> window;
    WindowWatch* watch = nullptr;
    quint64 generation = 0;
};

PortState g_port;

// Opening and closing both raise the generation. A port opened as 1, closed (2) and opened again
// (3) is not closed by the old timer's destruction, which still carries 1.
void closeIfStill(quint64 generation) {
    if (g_port.generation == generation)
        CloseScanPort();
}

bool WindowWatch::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Close) {
        // Whether the window accepts the close is known only after it has
        // handled the event: look once it has.
        QPointer<QObject> window(watched);
        // Copied, since the port may be closed and reopened before the delayed check runs.
        const quint64 generation = m_generation;
        QTimer::singleShot(0, this, [window, generation] {
            if (!window || !window->property("visible").toBool())
                closeIfStill(generation);
        });
    }
    return false;
}

// The order matters: close() needs the thread's event loop still running, and the objects may be
// deleted only once the thread has ended. Must not be called from the reader thread, where the
// blocking call would wait for itself.
void stopReader(QThread* thread, ScanReader* reader) {
    QMetaObject::invokeMethod(
        reader, [reader] { reader->close(); }, Qt::BlockingQueuedConnection);
    thread->quit();
    thread->wait();
    delete reader;
    delete thread;
}

} // namespace

// The previous port is closed first, even if the new one then fails to open. The timer may be
// null; codes then only gather in gScanText and no window is watched.
bool OpenScanPort(QTimer* timer, const QString& port, QString* why) {
    CloseScanPort();
    const QString device = scanPortDevice(port);

    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("ScanPortReader"));
    auto* reader = new ScanReader;
    reader->moveToThread(thread);
    thread->start();
    bool opened = false;
    // Blocks until the reader has answered, which is why the lambda may write to the local
    // variable and to the caller's text from the other thread.
    QMetaObject::invokeMethod(
        reader, [&] { opened = reader->open(device, why); }, Qt::BlockingQueuedConnection);
    if (!opened) {
        stopReader(thread, reader);
        return false;
    }

    // Codes outlive CloseScanPort, so a last scan can still be taken after closing; they are
    // dropped only when another port has opened.
    gScanText.clear();
    gScanTimer = timer;
    const quint64 generation = ++g_port.generation;
    g_port.thread = thread;
    g_port.reader = reader;
    // Starting a running timer restarts it, so two quick scans may end in a single timeout with
    // two codes waiting; the handler should take until nothing is left.
    if (timer) {
        // Queued into the timer's thread: the code is stored before the timer
        // starts, and a timer destroyed meanwhile is simply not started.
        QObject::connect(reader, &ScanReader::received, timer, [timer] { timer->start(); });
        QObject::connect(timer, &QObject::destroyed, [generation] { closeIfStill(generation); });
        if (QObject* window = timer->parent()) {
            g_port.window = window;
            g_port.watch = new WindowWatch(generation);
            window->installEventFilter(g_port.watch);
            QObject::connect(window, &QObject::destroyed, g_port.watch, [generation] { closeIfStill(generation); });
        }
    }
    gScanPortOpen = true;
    return true;
}

bool OpenScanPort(QTimer* timer, int portNumber) {
    return OpenScanPort(timer, QString::number(portNumber));
}

// Tries at least once, even for 0 or less, without a pause in between, and shows one message with
// the reason of the last try.
bool openScanPortTold(QTimer* timer, const QString& setting, int tries) {
    QString why;
    for (int i = 0; i < std::max(1, tries); ++i)
        if (OpenScanPort(timer, setting, &why))
            return true;
    ShowMessage(QStringLiteral("Ошибка при открытии порта: ") + scanPortName(setting) + QStringLiteral("!!!") +
                (why.isEmpty() ? QString() : QLatin1Char('\r') + why));
    return false;
}

void CloseScanPort() {
    if (!g_port.thread)
        return;
    ++g_port.generation;
    if (g_port.window && g_port.watch)
        g_port.window->removeEventFilter(g_port.watch);
    // Deleted later because this call may come from the watch's own delayed check, and the object
    // must outlive the code it is running.
    if (g_port.watch)
        g_port.watch->deleteLater();
    QThread* thread = g_port.thread;
    ScanReader* reader = g_port.reader;
    g_port.thread = nullptr;
    g_port.reader = nullptr;
    g_port.watch = nullptr;
    g_port.window.clear();
    stopReader(thread, reader);
    // Cleared after the thread has ended, so once gScanPortOpen reads false the device has already
    // been freed.
    gScanTimer.clear();
    gScanPortOpen = false;
}

} // namespace lv

#include "ScanPort.moc"
