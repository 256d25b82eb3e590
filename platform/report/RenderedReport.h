#pragma once

#include "platform/report/ReportProjectFile.h"

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>

class QPagedPaintDevice;
class QPrinter;
class QPainter;

namespace lv::ui {

class ReportDocument;

// A report with its data filled in, ready for the preview, the printer or a
// PDF file. It owns everything it needs, so the window may free its queries
// and build the next report while a preview of this one is still open.
class RenderedReport {
public:
    RenderedReport(const ReportDefinition& def, QString html, QStringList labels, QHash<QString, QImage> pictures,
                   QString baseFolder);
    ~RenderedReport();
    RenderedReport(const RenderedReport&) = delete;
    RenderedReport& operator=(const RenderedReport&) = delete;

    const QString& reportName() const { return m_def.name; }
    const ReportDefinition& definition() const { return m_def; }
    bool isLabels() const { return m_def.label.enabled; }
    // The whole HTML of a flowing report; for labels, every label one after another.
    const QString& html() const { return m_html; }
    const QStringList& labels() const { return m_labels; }
    // The text a reader sees, without markup.
    QString plainText() const;

    // The page of the report as its template sets it.
    QPageLayout pageLayout() const { return m_def.page.layout(); }
    int pageCount(const QPageLayout& layout) const;
    int pageCount() const { return pageCount(pageLayout()); }

    // Paints every page on a printer or PDF writer, in the device's own page
    // layout (the preview lets the user change it); false when the device
    // cannot be painted on.
    bool paint(QPagedPaintDevice& device) const;
    // Writes a PDF file; false when the file cannot be written.
    bool exportPdf(const QString& path) const;
    // Writes an OpenDocument text a word processor can edit (flowing reports
    // only); false when it cannot.
    bool exportOdt(const QString& path) const;
    // One page as a picture at `dpi` (for looking at a form, and the first
    // page of the preview).
    QImage pageImage(int index, int dpi = 96) const;

private:
    void paintPage(QPainter& p, const QPageLayout& layout, int index, double scale) const;
    ReportDocument& document(const QPageLayout& layout) const;
    QSizeF bodySize(const QPageLayout& layout) const; // in 96-dpi pixels

    ReportDefinition m_def;
    QString m_html;
    QStringList m_labels;
    QHash<QString, QImage> m_pictures;
    QString m_baseFolder;
    mutable std::unique_ptr<ReportDocument> m_doc;
    mutable QSizeF m_docSize;
};

} // namespace lv::ui
