#pragma once

#include "platform/report/ReportProjectFile.h"

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QPagedPaintDevice;
class QPainter;

namespace lv::ui {

class ReportModel;
class ReportTemplate;
namespace report {
class StyleSheet;
}

// The pages of a report for one paper, laid out as far as they are asked
// for: the first page costs its own rows, not the report's. Belongs to one
// thread (the preview's, or a print job's).
class ReportPages {
public:
    virtual ~ReportPages() = default;
    // Pages laid out so far; all of them once complete().
    virtual int known() const = 0;
    virtual bool complete() const = 0;
    // Lays out further pages for about `budgetMs`; false once complete.
    virtual bool layoutMore(int budgetMs) = 0;
    // Lays out pages up to `index`; false when the report has fewer.
    virtual bool reach(int index) = 0;
    // Every page laid out: their number.
    int count() {
        while (layoutMore(1000)) {
        }
        return known();
    }
};

// A report with its data filled in, ready for the preview, the printer or a
// PDF file. It owns everything it needs (the rows are shared with the
// window's data until either changes), so the window may free its queries
// and build the next report while a preview of this one is still open. The
// pages are laid out from the rows when they are wanted, never all at once
// unless all are wanted.
//
// A report may hold its first page's rows alone (isFirstPart()), with what
// makes the whole one: the preview shows its first page and takes the whole
// report while it counts the pages; everything else a reader asks of it
// (the text, the count, printing, the files) is the whole report's.
class RenderedReport : public std::enable_shared_from_this<RenderedReport> {
public:
    struct Source {
        std::shared_ptr<const ReportTemplate> tmpl;
        std::shared_ptr<const ReportModel> model;
        std::shared_ptr<const report::StyleSheet> sheet;
        QString css;          // the style sheet's text
        int labelSource = -1; // labels: the connection whose rows they are
    };
    RenderedReport(const ReportDefinition& def, Source source, QHash<QString, QImage> pictures, QString baseFolder);
    ~RenderedReport();
    RenderedReport(const RenderedReport&) = delete;
    RenderedReport& operator=(const RenderedReport&) = delete;

    // The whole report, made once when first asked for by a report of the
    // first page's rows; the report itself otherwise.
    using Rest = std::function<std::shared_ptr<const RenderedReport>()>;
    void setRest(Rest rest) { m_rest = std::move(rest); }
    bool isFirstPart() const { return bool(m_rest); }
    std::shared_ptr<const RenderedReport> whole() const;

    const QString& reportName() const { return m_def.name; }
    const ReportDefinition& definition() const { return m_def; }
    bool isLabels() const { return m_def.label.enabled; }
    // The whole HTML of a flowing report; for labels, every label one after
    // another (made when first asked for).
    const QString& html() const;
    // Each label's HTML.
    const QStringList& labels() const;
    // The text a reader sees, without markup.
    QString plainText() const;

    // The page of the report as its template sets it.
    QPageLayout pageLayout() const { return m_def.page.layout(); }
    // Lays every page out to count them.
    int pageCount(const QPageLayout& layout) const;
    int pageCount() const { return pageCount(pageLayout()); }

    // Told as the pages are counted (`counting`, `done` counted so far) and
    // after each page painted (`done` of `total`, 0 when not counted);
    // false stops the work.
    using Progress = std::function<bool(int done, int total, bool counting)>;
    // Paints every page (or the printer's range) on a printer or PDF writer
    // in the device's own page layout, one after another; memory holds a
    // page at a time. False when the device cannot be painted on or the
    // progress stopped it.
    // `knownPages`: the count for the report's own page layout when it is
    // known already (the preview's), so that the pages are not counted again.
    bool paint(QPagedPaintDevice& device, const Progress& progress = {}, int knownPages = 0) const;
    // Writes a PDF file; false when it cannot be written or was stopped.
    bool exportPdf(const QString& path, const Progress& progress = {}, int knownPages = 0) const;
    // Writes an OpenDocument text a word processor can edit (flowing reports
    // only); false when it cannot.
    bool exportOdt(const QString& path) const;
    // One page as a picture at `dpi`, as it prints.
    QImage pageImage(int index, int dpi = 96) const;

    // Pages laid out as they are asked for (the preview's): of this report's
    // own rows, the first page's alone in a first part.
    std::unique_ptr<ReportPages> pages(const QPageLayout& layout) const;
    // Paints page `index` of `pages` from its paint rect's top left, at
    // `scale` device pixels to a layout pixel (96 to the inch). `pageCount`
    // fills "%2" of the page numbers; 0 while it is not known.
    void paintPage(QPainter& p, ReportPages& pages, int index, double scale, int pageCount) const;

private:
    std::unique_ptr<ReportPages> makePages(const QPageLayout& layout, bool keepStates) const;

    ReportDefinition m_def;
    Source m_src;
    std::shared_ptr<const QHash<QString, QImage>> m_pictures;
    QString m_baseFolder;
    mutable std::unique_ptr<QString> m_html;
    mutable std::unique_ptr<QStringList> m_labels;
    Rest m_rest;
    mutable std::shared_ptr<const RenderedReport> m_whole;
};

} // namespace lv::ui
