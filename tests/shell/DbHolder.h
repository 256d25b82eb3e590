#pragma once

#include <QCoreApplication>

#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

namespace lv::test {

// A second program holding a database open (shared or exclusive) for as long
// as the object lives.
class DbHolder {
public:
    DbHolder(const QString& mode, const QString& path) {
        const QString bin = QCoreApplication::applicationDirPath() + QStringLiteral("/lv_dbholder");
        m_p.start(bin, {mode, path});
        m_ok = m_p.waitForStarted(10000);
        while (m_ok && !m_p.canReadLine())
            m_ok = m_p.waitForReadyRead(10000);
        if (m_ok)
            m_ok = m_p.readLine().trimmed() == "ready";
    }
    ~DbHolder() {
        m_p.closeWriteChannel();
        if (!m_p.waitForFinished(10000))
            m_p.kill();
    }
    bool ready() const { return m_ok; }

private:
    QProcess m_p;
    bool m_ok = false;
};

} // namespace lv::test
