/*
 * Runs one import over rows collected beforehand and words its outcome into a single summary line.
 * A receipt is one call that succeeds or fails whole, while goods pass through a GoodsImporter row
 * by row, so a row the database refuses does not stop the rest. Database and access errors are
 * caught here and reported through addError; the summary and counts are meant to be read once
 * execute has ended.
 */
#include "exchange/ImportJob.h"

#include "core/app/Access.h"
#include "core/db/DbError.h"

namespace lv::exchange {

ImportJob::ImportJob(Setup setup, std::vector<ImportRow> rows) : m_setup(std::move(setup)), m_rows(std::move(rows)) {}

QString ImportJob::progressText(int done, int total) {
    return QStringLiteral("->> обработано данных: %1 из %2").arg(done).arg(total);
}

void ImportJob::execute(WorkReporter& reporter) {
    const int n = static_cast<int>(m_rows.size());
    reporter.setRange(n);
    if (m_setup.mode == ModeReceipt) {
        try {
            // The connection is a default argument, evaluated at this call, so db::current() is
            // asked on the thread that runs execute. The same holds for the importer below.
            m_receipt = importReceipt(m_rows, m_setup.searchMode, m_setup.receipt, m_setup.now);
        } catch (const db::DbError& e) {
            addError();
            m_summary = QStringLiteral("->> Документ не создан: ") + e.text();
            return;
        } catch (const AccessDenied&) {
            addError();
            m_summary = QStringLiteral("->> Документ не создан: ") + restrictedText();
            return;
        }
        // importReceipt takes no reporter, so progress goes to the end in one step.
        reporter.report(n, progressText(n, n), {});
        if (m_receipt.docId == 0) {
            addError();
            m_summary = QStringLiteral("->> Документ не создан: не заданы склад, поставщик или проект поступления "
                                       "в настройках пользователя!");
            return;
        }
        // The total is shown with two decimals and a comma: 1234.5 becomes "1234,50".
        m_summary = QStringLiteral("->> Импорт данных завершен! Поступление № %1: строк %2 на сумму %3; "
                                   "не найден товар: %4, неверное количество или цена: %5")
                        .arg(m_receipt.numdoc)
                        .arg(m_receipt.lines)
                        .arg(QString::number(m_receipt.total, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')))
                        .arg(m_receipt.unknownGoods)
                        .arg(m_receipt.badNumbers);
        return;
    }

    GoodsImporter importer(m_setup.searchMode, m_setup.priceTypePost, m_setup.priceTypeReal);
    int failed = 0;
    QString firstError;
    for (int i = 0; i < n; ++i) {
        try {
            importer.importRow(m_rows[static_cast<size_t>(i)]);
        } catch (const db::DbError& e) {
            // The row's own transaction is rolled back; the others stand.
            if (failed++ == 0)
                firstError = e.text();
        } catch (const AccessDenied&) {
            // What the user may not do now, no later row may either.
            addError();
            // Rows imported before the refusal stay, so their counts are still handed over.
            m_goods = importer.counts();
            m_summary = QStringLiteral("->> Импорт данных прерван: ") + restrictedText();
            return;
        }
        // Every third row is reported, and the last one so that the count ends at n: with 5 rows,
        // 1, 4 and 5. A failed row counts as processed too.
        if (i % 3 == 0 || i == n - 1)
            reporter.report(i + 1, progressText(i + 1, n), {});
    }
    m_goods = importer.counts();
    // Failed rows are added to the skipped ones: 2 skipped and 1 failed show as 3, followed by the
    // error count of 1.
    m_summary = QStringLiteral("->> Импорт данных завершен! Создано: %1, уже были: %2, пропущено: %3")
                    .arg(m_goods.created)
                    .arg(m_goods.found)
                    .arg(m_goods.skipped + failed);
    if (failed > 0) {
        addError();
        // The error text goes in last, so a percent sign in it cannot be taken for a placeholder.
        m_summary += QStringLiteral(", ошибок: %1 (%2)").arg(failed).arg(firstError);
    }
}

} // namespace lv::exchange
