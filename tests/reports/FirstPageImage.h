#pragma once

#include "platform/report/RenderedReport.h"

#include <QImage>
#include <QPainter>

namespace lv::test {

// Page 1 of a report's own rows (a first part's included) as it is drawn,
// its page count unknown.
inline QImage firstPageOf(const ui::RenderedReport& r) {
    const QPageLayout layout = r.pageLayout();
    QImage page(layout.fullRectPixels(96).size(), QImage::Format_RGB32);
    page.fill(Qt::white);
    auto pages = r.pages(layout);
    QPainter p(&page);
    r.paintPage(p, *pages, 0, 1.0, 0);
    p.end();
    return page;
}

} // namespace lv::test
