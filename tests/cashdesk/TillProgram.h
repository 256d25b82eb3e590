#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace lv::test {

// The till program (lv_tillseller) in a process of its own, step by step:
// every line it prints but its boxes, which are kept apart.
class TillProgram {
public:
    // `mode`: "hold" or "idle"; `db`: db::Location::toText of its database.
    TillProgram(const QString& mode, const QString& db, const QStringList& codes) {
        m_p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/lv_tillseller"),
                  QStringList{mode, db, QStringLiteral("Admin"), QString()} + codes);
    }
    ~TillProgram() {
        m_p.closeWriteChannel();
        if (!m_p.waitForFinished(20000))
            m_p.kill();
    }
    TillProgram(const TillProgram&) = delete;
    TillProgram& operator=(const TillProgram&) = delete;
    // The next line that is not one of its boxes, "" after 20 s.
    QString next() {
        for (;;) {
            while (!m_p.canReadLine())
                if (!m_p.waitForReadyRead(20000))
                    return QString();
            const QString line = QString::fromUtf8(m_p.readLine()).trimmed();
            if (line.startsWith(QLatin1String("said ")) || line.startsWith(QLatin1String("asked ")))
                m_boxes << line;
            else
                return line;
        }
    }
    // The next step.
    void go() {
        m_p.write("\n");
        m_p.waitForBytesWritten(5000);
    }
    // Every box it showed so far, one a line.
    QString boxes() const { return m_boxes.join(QLatin1Char('\n')); }
    // Forgets the boxes shown so far.
    void clearBoxes() { m_boxes.clear(); }

private:
    QProcess m_p;
    QStringList m_boxes;
};

} // namespace lv::test
