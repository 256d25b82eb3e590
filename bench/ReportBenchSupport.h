#pragma once

#include "core/app/Globals.h"
#include "datakit/SyntheticData.h"
#include "platform/report/RenderedReport.h"
#include "platform/report/ReportProject.h"
#include "reports/RepOst.h"

#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QString>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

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

// The stock report of `day` from "Сформировать" to its first page, once a
// run of `state`, each run's seconds kept in `runs`; the templates from the
// program folder `programDir`. The pages of the last report go into the
// measure's counters.
inline void stockReportRuns(benchmark::State& state, const QDate& day, std::vector<double>& runs,
                            const QString& programDir) {
    PathApl = programDir;
    FirstPage presenter;
    ui::ReportPresenter* previous = ui::setReportPresenter(&presenter);
    {
        reports::TfrmRepOst w;
        w.dtRepOstTMC->setDate(day);
        for (auto _ : state) {
            const double seconds = presenter.time([&] { w.btnMakeRepClick(); });
            if (seconds < 0) {
                state.SkipWithError("no report was shown");
                break;
            }
            runs.push_back(seconds);
            state.SetIterationTime(seconds);
        }
    }
    if (presenter.last)
        state.counters["pages"] = presenter.last->pageCount();
    ui::setReportPresenter(previous);
}

} // namespace lv::bench
