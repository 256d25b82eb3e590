#pragma once

#include <QString>

#include <stdexcept>

namespace lv {

// A file that cannot be opened, created or written; text() is shown as it is.
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// Copies a file whole. False when the source does not exist, the target name
// is empty, or fewer bytes than the source holds were copied; then an existing
// target is left as it was (the copy is written beside it and takes its name
// only when complete). Throws FileError when a file cannot be opened, created
// or written.
bool CopyFileChecked(const QString& sourcePath, const QString& targetPath);

} // namespace lv
