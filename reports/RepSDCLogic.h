#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

namespace lv::ui {
class ReportProject;
}

namespace lv::reports {

// The choices of the discount window, read off its controls.
struct RepSDCOptions {
    QDateTime beg;    // the first day of the period (its time is not read)
    QDateTime end;    // its last day, whole
    int card = 0;     // one discount card, 0 all
    QString cardText; // its number as the picker shows it
    int ka = 0;       // one buyer, 0 all
    QString kaText;
};

// The discount report without its window: the posted sales of the period with
// a discount, or every posted sale made with one card.
class RepSDCLogic {
public:
    static QString projectFile();
    static std::unique_ptr<ui::ReportProject> report(const RepSDCOptions& o);
};

} // namespace lv::reports
