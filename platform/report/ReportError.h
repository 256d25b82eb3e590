#pragma once

#include <QString>

#include <stdexcept>

namespace lv::ui {

// A report that cannot be built: a missing project file, an unknown report
// name, a template that does not parse, a master/detail link to a column that
// the data does not have. The application's handler shows what() to the user.
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

} // namespace lv::ui
