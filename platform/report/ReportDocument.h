#pragma once

#include <QHash>
#include <QImage>
#include <QTextDocument>

namespace lv::ui {

// The text document a report is laid out in. Pictures named by the window
// ("pic:Name") and EAN-13 barcodes ("ean13:4600000000008") are its
// resources; any other image is read from the program folder. Layout runs at
// 96 dots per inch, whatever the screen, so a form measures the same on every
// workstation; printing scales to the device.
class ReportDocument : public QTextDocument {
public:
    static constexpr double kDpi = 96.0;

    ReportDocument(const QHash<QString, QImage>* pictures, const QString& baseFolder, QObject* parent = nullptr);

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    const QHash<QString, QImage>* m_pictures;
};

// Millimetres to layout pixels.
inline double mmToPx(double mm) {
    return mm / 25.4 * ReportDocument::kDpi;
}

} // namespace lv::ui
