#pragma once

#include <QDialog>

class QLabel;

namespace lv::shell {

// "О программе": the product name and the version, which ends in the
// database's structure version.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    QString versionText() const;

private:
    void FormCreate();
    QLabel* m_version;
};

} // namespace lv::shell
