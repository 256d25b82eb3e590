#pragma once

#include <QDateTime>
#include <QString>

#include <array>
#include <memory>

namespace lv::ui {
class ReportProject;
}

namespace lv::reports {

// The document kinds of the settlements report, in the order of its list.
inline constexpr std::array<int, 6> kDdsDocKinds{1, 8, 4, 7, 6, 10};

// The choices of the settlements window, read off its controls.
struct RepDDSOptions {
    QDateTime beg; // the first day of the period (its time is not read)
    QDateTime end; // its last day, whole
    int ka = 0;    // counterparty, minus a counterparty group, 0 all
    QString kaText;
    int user = 0; // user recorded with the movement, 0 all
    QString userText;
    int proect = 0; // project recorded with the movement, 0 all
    QString proectText;
    // Movement kinds: the cash desks, the bank, the documents' debts.
    bool kassa = true;
    bool bank = true;
    bool tovar = true;
    int kassaId = 0; // one cash desk (only with "Касса" alone), 0 all
    QString kassaText;
    bool groupKassa = false;                                      // split by cash desk
    bool docDvig = false;                                         // the single documents
    bool byDate = false;                                          // totals per day
    bool svertkaKA = false;                                       // per day, without counterparties
    std::array<bool, 6> docs{true, true, true, true, true, true}; // kDdsDocKinds ticked
};

// The balances of the counterparties the filter selects, over the movement
// kinds ticked.
struct DdsBalances {
    double beg = 0; // before the period
    double end = 0; // at its end
};

// The settlements report without its window.
class RepDDSLogic {
public:
    static QString projectFile();

    // "Сформировать": the report of the options' layout, or nothing after a
    // message when the choices give none. `balances`, when given, receives
    // the run's balances.
    static std::unique_ptr<ui::ReportProject> report(const RepDDSOptions& o, DdsBalances* balances = nullptr);
    static QString reportName(const RepDDSOptions& o);
    static DdsBalances balances(const RepDDSOptions& o);

    // Whether the cash-desk split applies: "Касса" alone, no desk chosen.
    static bool splitByDesk(const RepDDSOptions& o);

    static QString noMovementKindText();
    static QString noDocumentText();
};

} // namespace lv::reports
