#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

namespace lv::ui {
class ReportProject;
}

namespace lv::reports {

// The kinds of the services report ("Тип отчета").
namespace repusl {
enum Type : int { AllDocuments = 0, Sales = 1, Production = 2 };
}

// The choices of the services window, read off its controls.
struct RepUSLOptions {
    QDateTime beg; // the first day of the period (its time is not read)
    QDateTime end; // its last day, whole
    int ka = 0;    // one counterparty, 0 all
    QString kaText;
    int tovar = 0; // one service, minus a goods group, 0 all
    QString tovarText;
    int proect = 0; // one project, 0 all
    QString proectText;
    int type = repusl::AllDocuments;
};

// The services report without its window: the services register summed per
// service and price over the period and filters.
class RepUSLLogic {
public:
    static QString projectFile();
    // "Сформировать": the report ready to run, or nothing after a message.
    static std::unique_ptr<ui::ReportProject> report(const RepUSLOptions& o);
};

} // namespace lv::reports
