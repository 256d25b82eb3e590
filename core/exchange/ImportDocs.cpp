#include "core/exchange/ImportDocs.h"

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/documents/EditRules.h"
#include "core/documents/LineCheck.h"
#include "core/documents/ReceiptRecord.h"
#include "core/documents/SaleRecord.h"
#include "core/exchange/ExchangeFile.h"
#include "core/exchange/RefMapping.h"

#include <QSqlRecord>

#include <array>
#include <optional>
#include <vector>

namespace lv::exchange {

namespace {

struct Stage {
    QString headers;
    QString lines;
    QString caption;
    bool sale;
};

// A number of the file as the document takes it; nullopt for a value that
// is no number (a hand-edited file).
std::optional<double> numberOf(const QVariant& v) {
    if (v.isNull())
        return 0.0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

// The numbers of an exchange line, in the order the file's statement reads
// them and under the names the document's lines have.
constexpr int kLineNumbers = 5;
const QString kLineNumberColumns[kLineNumbers] = {QStringLiteral("kolvo"), QStringLiteral("cena"),
                                                  QStringLiteral("summa"), QStringLiteral("ndsStavka"),
                                                  QStringLiteral("ndsSumma")};

struct FileLine {
    int id = 0;
    int goods = 0;
    std::array<QVariant, kLineNumbers> numbers;
};

class Importer {
public:
    Importer(db::Connection& file, db::Connection& base, const ImportProgress& progress)
        : m_file(file), m_base(base), m_progress(progress), m_map(file, base, gUser.ID, gDefKassa) {}

    ImportResult run() {
        const Stage stages[] = {
            {QStringLiteral("tDocPrichod"), QStringLiteral("tTabPrichod"), QStringLiteral("Документ ПОСТУПЛЕНИЕ"),
             false},
            {QStringLiteral("tDocRaschod"), QStringLiteral("tTabRaschod"), QStringLiteral("Документ РЕАЛИЗАЦИЯ"), true},
        };
        for (const Stage& s : stages) {
            runStage(s);
            if (m_r.stopped)
                break;
        }
        m_r.errors += m_map.failedGroups();
        if (m_map.failedGroups() > 0 && m_r.firstError.isEmpty())
            m_r.firstError = QStringLiteral("Не удалось создать группу справочника");
        return m_r;
    }

private:
    void error(const QString& reason, int count = 1) {
        m_r.errors += count;
        if (m_r.firstError.isEmpty())
            m_r.firstError = reason;
    }

    void runStage(const Stage& s) {
        std::vector<QSqlRecord> headers;
        {
            db::Query q(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(s.headers), m_file);
            q.exec();
            while (q.next())
                headers.push_back(q.raw().record());
        }
        if (headers.empty())
            return;
        if (m_progress.stage)
            m_progress.stage(s.caption, static_cast<int>(headers.size()));
        int stored = 0;
        for (const QSqlRecord& h : headers) {
            if (importDocument(s, h))
                ++stored;
            if (m_r.stopped)
                return;
            if (m_progress.position)
                m_progress.position(stored);
        }
    }

    // The file's lines of a header, each counted as a line of the run.
    std::vector<FileLine> linesOf(const Stage& s, int fileDocId) {
        std::vector<FileLine> lines;
        db::CachedQuery q(QStringLiteral("SELECT ID, id_tovar, kolvo, cena, summa, ndsStavka, ndsSumma FROM %1 WHERE "
                                         "id_doc=:pDoc ORDER BY ID")
                              .arg(s.lines),
                          m_file);
        q->exec({{":pDoc", fileDocId}});
        while (q->next()) {
            FileLine l{q->value(0).toInt(), q->value(1).toInt(), {}};
            for (int i = 0; i < kLineNumbers; ++i)
                l.numbers[static_cast<size_t>(i)] = q->value(2 + i);
            lines.push_back(std::move(l));
        }
        m_r.lines += static_cast<int>(lines.size());
        return lines;
    }

    void fillHeader(const Stage& s, const QSqlRecord& h, DocumentRecord& doc) {
        const auto id = [&](const char* column) { return h.value(QString::fromLatin1(column)).toInt(); };
        const int mode = s.sale ? RefMapping::Sale : RefMapping::Receipt;
        doc.setRef(QStringLiteral("id_kontra"), m_map.MapKontra(mode, id("id_kontra")), QString());
        doc.setRef(QStringLiteral("id_sklad"), m_map.MapSklad(mode, id("id_sklad")), QString());
        doc.setRef(QStringLiteral("id_proect"), m_map.MapProect(mode, id("id_proect")), QString());
        doc.setValue(QStringLiteral("koment"), h.value(QStringLiteral("koment")).toString());
        if (!s.sale) {
            // The batch keeps the day the goods were sent; the receipt is
            // dated now.
            const QDateTime sent = db::fromDbDateTime(h.value(QStringLiteral("dt_doc")));
            if (sent.isValid())
                static_cast<ReceiptRecord&>(doc).setBatchDay(sent.date());
        }
        doc.setCashDesk(m_map.MapKassa(id("id_kassa")));
        if (s.sale) {
            for (const char* c : {"NumDiskCard", "KA_DiskCard"})
                doc.setValue(QString::fromLatin1(c), h.value(QString::fromLatin1(c)).toString());
            for (const char* c : {"ProcentSk", "SumOplata"})
                doc.setValue(QString::fromLatin1(c), numberOf(h.value(QString::fromLatin1(c))).value_or(0.0));
            doc.setRef(QStringLiteral("id_sklad_gp"), m_map.MapSklad(RefMapping::Sale, id("id_sklad_gp")), QString());
        }
    }

    // The document's lines as the record takes them; those that cannot be
    // stored are counted. True when all were taken.
    bool takeLines(const Stage& s, const std::vector<FileLine>& lines, std::vector<db::ColumnValues>& taken) {
        int failed = 0;
        taken.reserve(lines.size());
        for (const FileLine& l : lines) {
            const int goods = m_map.MapTovar(l.goods);
            if (goods <= 0) {
                ++failed;
                error(QStringLiteral("Товар строки %1 не найден в файле обмена").arg(l.id));
                continue;
            }
            db::ColumnValues v{{QStringLiteral("id_tovar"), goods}};
            bool numbers = true;
            for (int i = 0; i < kLineNumbers; ++i) {
                const std::optional<double> n = numberOf(l.numbers[static_cast<size_t>(i)]);
                numbers = numbers && n.has_value();
                v.emplace_back(kLineNumberColumns[i], n.value_or(0.0));
            }
            if (s.sale)
                // Only goods travel between databases: a produced item is an
                // order line of the other database.
                v.emplace_back(QStringLiteral("vid_tov"), 0);
            // Each line of numbers no line can hold counts, as a line the
            // record refuses would.
            if (!numbers || !saneLineValues(v)) {
                ++failed;
                error(doctext::kBadNumber);
                continue;
            }
            taken.push_back(std::move(v));
        }
        return failed == 0;
    }

    bool importDocument(const Stage& s, const QSqlRecord& h) {
        const std::vector<FileLine> lines = linesOf(s, h.value(QStringLiteral("ID")).toInt());
        db::Transaction tr(m_base);
        bool stored = false;
        try {
            std::unique_ptr<DocumentRecord> doc;
            if (s.sale)
                doc = std::make_unique<SaleRecord>(m_base);
            else
                doc = std::make_unique<ReceiptRecord>(m_base);
            doc->startNew();
            fillHeader(s, h, *doc);
            std::vector<db::ColumnValues> taken;
            if (takeLines(s, lines, taken)) {
                const SaveOutcome o = doc->saveWithLines(taken);
                if (o.ok()) {
                    stored = true;
                } else {
                    error(o.message.isEmpty() ? QStringLiteral("Документ не записан") : o.message);
                }
            }
        } catch (const MappingError& e) {
            error(e.text());
            m_r.stopped = true;
        } catch (const db::DbError& e) {
            error(e.text());
        }
        if (!stored) {
            tr.rollback();
            m_map.forget();
            return false;
        }
        tr.commit();
        m_map.keep();
        ++(s.sale ? m_r.sales : m_r.receipts);
        return true;
    }

    db::Connection& m_file;
    db::Connection& m_base;
    const ImportProgress& m_progress;
    RefMapping m_map;
    ImportResult m_r;
};

} // namespace

ImportResult importDocuments(db::Connection& file, db::Connection& base, const ImportProgress& progress) {
    return Importer(file, base, progress).run();
}

QString importSummary(const ImportResult& r) {
    QString text = QStringLiteral("Загрузка завершена!\rОшибок: %1\rВыгружено строк: %2").arg(r.errors).arg(r.lines);
    if (!r.firstError.isEmpty())
        text += QLatin1Char('\r') + r.firstError;
    return text;
}

void ImportDocsJob::execute(WorkReporter& reporter) {
    std::unique_ptr<db::Connection> file;
    try {
        file = openForImport(m_path);
    } catch (const db::DbError& e) {
        m_result.errors = 1;
        m_result.firstError = e.text();
        addError();
        return;
    }
    QString caption;
    ImportProgress p;
    p.stage = [&](const QString& c, int size) {
        caption = c;
        reporter.setRange(size);
        reporter.report(0, caption, {});
    };
    p.position = [&](int pos) { reporter.report(pos, caption, {}); };
    m_result = importDocuments(*file, db::current(), p);
    for (int i = 0; i < m_result.errors; ++i)
        addError();
}

} // namespace lv::exchange
