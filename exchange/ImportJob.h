#pragma once

#include "core/work/WorkJob.h"
#include "exchange/ImportData.h"

#include <QDateTime>

#include <vector>

namespace lv::exchange {

// What one run of the import wizard writes, worked on a worker thread over
// the thread's own connection: goods rows one by one, or one receipt whole.
// Everything it needs is read before it starts, on the user-interface thread.
class ImportJob final : public WorkJob {
public:
    struct Setup {
        int mode = ModeGoods;
        int searchMode = SearchName;
        int priceTypePost = 0; // goods: the user's defaults 5 and 6
        int priceTypeReal = 0;
        ReceiptDefaults receipt; // receipt: defaults 1, 3, 4, 5 and parameter 15
        QDateTime now;
    };
    ImportJob(Setup setup, std::vector<ImportRow> rows);

    void execute(WorkReporter& reporter) override;

    // The line the wizard shows when the run has ended.
    QString summary() const { return m_summary; }
    const GoodsImportCounts& goodsCounts() const { return m_goods; }
    const ReceiptImportResult& receiptResult() const { return m_receipt; }

    // "->> обработано данных: i+1 из n"
    static QString progressText(int done, int total);

private:
    Setup m_setup;
    std::vector<ImportRow> m_rows;
    GoodsImportCounts m_goods;
    ReceiptImportResult m_receipt;
    QString m_summary;
};

} // namespace lv::exchange
