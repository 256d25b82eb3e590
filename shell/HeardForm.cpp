#include "shell/HeardForm.h"

#include <QMdiArea>

namespace lv::shell {

THeardForm::THeardForm(QWidget* parent) : QMainWindow(parent), m_mdi(new QMdiArea(this)) {
    setObjectName(QStringLiteral("HeardForm"));
    setWindowTitle(QStringLiteral("Lorvane - учет торгового предприятия"));
    m_mdi->setObjectName(QStringLiteral("MDIArea"));
    setCentralWidget(m_mdi);
    resize(1024, 700);
}

} // namespace lv::shell
