#pragma once

#include "datakit/SyntheticData.h"
#include "platform/report/RenderedReport.h"
#include "platform/report/ReportProject.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QString>

#include <benchmark/benchmark.h>

#include <memory>

namespace lv::bench {

// Draws the first page of every report a window runs, in place of the
// preview and as it does: laid out alone, the page count not yet known.
class FirstPage final : public ui::ReportPresenter {
public:
    void present(std::shared_ptr<const ui::RenderedReport> report, QWidget*, int) override {
        const QPageLayout layout = report->pageLayout();
        QImage page(layout.fullRectPixels(96).size(), QImage::Format_RGB32);
        page.fill(Qt::white);
        auto pages = report->pages(layout);
        QPainter p(&page);
        p.translate(layout.paintRectPixels(96).topLeft());
        report->paintPage(p, *pages, 0, 1.0, 0);
        p.end();
        benchmark::DoNotOptimize(page.constBits());
        last = std::move(report);
    }
    // The seconds `make` takes from "Сформировать" to the first page drawn;
    // -1 when it showed no report.
    template <typename Make> double time(Make make) {
        last.reset();
        QElapsedTimer t;
        t.start();
        make();
        const double seconds = t.nsecsElapsed() / 1e9;
        return last ? seconds : -1;
    }
    std::shared_ptr<const ui::RenderedReport> last;
};

// "--size=N" taken out of the arguments (Google Benchmark gets the rest);
// `fallback` when there is none.
inline int takeSizeArgument(int& argc, char** argv, int fallback) {
    return takeIntArgument(argc, argv, "--size=", fallback);
}

} // namespace lv::bench
