#pragma once

#include "platform/report/ReportLayout.h"

#include <QSizeF>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace lv::ui::report {

// Lays a report's flow out page after page, as far as it is asked: the
// first page costs what its own rows cost, not what the report does. Its
// state between two pages is a value, so any page can be laid out again
// from a copy of the state it began with.
class Paginator {
public:
    Paginator(FlowSource source, QSizeF body, LayoutContext& ctx);

    bool atEnd() const { return m_s.done; }
    // The next page's ops, in layout pixels from the top left of its body;
    // nothing once every page has been given (a report with no content at
    // all still has one, empty, page).
    std::optional<Page> nextPage();

    struct Pending {
        enum Kind { Lines, Group, TableOpen, TableClose };
        Kind kind = Lines;
        std::shared_ptr<const LaidBlock> block; // Lines
        size_t next = 0;
        std::shared_ptr<const LaidRows> group; // Group
        double offset = 0;                     // the part of a line or group already shown
        double space = 0;
        double x = 0;
        bool breakBefore = false;
        bool breakAfter = false;
    };
    struct Table {
        std::shared_ptr<const TableGeom> geom;
        double x = 0;
        std::vector<std::shared_ptr<const LaidRows>> header; // repeated on every page
        bool headerOpen = true;
        std::vector<std::shared_ptr<const Row>> group; // rows joined by rowspan, not yet complete
        int spanLeft = 0;
        bool open = false; // a part of it is on the page
        double top = 0;
        size_t backgroundAt = 0;
        bool bodyOnPage = false;
        bool closing = false; // its end is queued
    };
    struct State {
        FlowSource source;
        std::deque<Pending> pending;
        std::optional<Table> table;
        bool done = false;
        int pages = 0;
    };
    // The state at the start of the next page, its buffers trimmed for keeping.
    State state() const;
    void restore(const State& s) { m_s = s; }

private:
    bool fill(size_t want = 1);
    void flushGroup();
    void openSegment(Page& page, double& y);
    void closeSegment(Page& page, double& y);

    State m_s;
    QSizeF m_body;
    LayoutContext& m_ctx;
    BlockLayout m_layout;
};

} // namespace lv::ui::report
