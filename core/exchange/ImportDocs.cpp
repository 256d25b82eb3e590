#include "core/exchange/ImportDocs.h"

#include "core/app/Access.h"
#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/db/TransactionGroup.h"
#include "core/documents/EditRules.h"
#include "core/documents/LineCheck.h"
#include "core/documents/ReceiptRecord.h"
#include "core/documents/SaleRecord.h"
#include "core/exchange/ExchangeFile.h"
#include "core/exchange/RefMapping.h"
#include "core/kinds/Kinds.h"
#include "core/services/Rights.h"
#include "core/upgrade/Upgrade.h"
#include "core/util/Format.h"

#include <QSqlRecord>

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace lv::exchange {

namespace {

const QString kOrigin = QStringLiteral("tImportDoc");
// As the sale window says it of a line.
const QString kNegativeLine = QStringLiteral("Количество и цена не могут быть меньше нуля!");
const QString kNegativeSums = QStringLiteral("Сумма и НДС строки не могут быть меньше нуля!");
const QString kNoLines = QStringLiteral("В документе нет ни одной строки: не загружен");
// Reasons kept beyond this many are only counted: a hostile file of a
// million bad documents costs no memory for them.
constexpr int kProblemsKept = 1000;
// The summary names this many of them.
constexpr int kProblemsShown = 10;

struct Stage {
    QString headers;
    QString lines;
    QString caption;
    QString title; // a document of the stage as a message names it
    int kind;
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

// Where in the user's settings a reference a document needs is given, when
// the file leaves it to the user's defaults.
QString defaultPlace(int code) {
    const auto place = [](const char* group, const char* field) {
        return QStringLiteral("«Настройки пользователя» → «Значения по умолчанию» → «%1» → «%2»")
            .arg(QString::fromUtf8(group), QString::fromUtf8(field));
    };
    switch (code) {
    case defopt::SkladPrichod:
        return place("Документы прихода:", "Склад (Склад готовой продукции):");
    case defopt::KontraPrichod:
        return place("Документы прихода:", "Контрагент:");
    case defopt::ProectPrichod:
        return place("Документы прихода:", "Проект:");
    case defopt::SkladRaschod:
        return place("Документы расхода:", "Склад:");
    case defopt::KontraRaschod:
        return place("Документы расхода:", "Контрагент:");
    case defopt::ProectRaschod:
        return place("Документы расхода:", "Проект:");
    default:
        return {};
    }
}

// "Не заполнены обязательные поля!" with each field the document lacks and
// the user default it needs; "" when none is missing.
QString missingRequired(const DocumentRecord& doc) {
    QStringList missing;
    for (const RefField& r : doc.entry().refs) {
        if (!r.required || doc.refId(r.column) >= 1)
            continue;
        QString field = r.caption;
        if (field.endsWith(QLatin1Char(':')))
            field.chop(1);
        missing << QStringLiteral("%1: нет ни в файле обмена, ни в настройках пользователя").arg(field);
        if (const QString place = defaultPlace(r.defaultCode); !place.isEmpty())
            missing << QStringLiteral("(") + place + QStringLiteral(")");
    }
    return missing.isEmpty() ? QString() : doctext::kRequired + QLatin1Char('\r') + missing.join(QLatin1Char('\r'));
}

// The documents of a file still here, by kind and ID in the file, stored by
// earlier imports of that file.
QString storedOriginsSql(const QString& columns) {
    return QStringLiteral("SELECT %1 FROM tImportDoc O WHERE O.file_hash=:pHash AND ((O.kod_vid_doc=%2 AND EXISTS "
                          "(SELECT 1 FROM tDocPrichod D WHERE D.ID=O.id_doc)) OR (O.kod_vid_doc=%3 AND EXISTS "
                          "(SELECT 1 FROM tDocRaschod D WHERE D.ID=O.id_doc)))")
        .arg(columns)
        .arg(kind::Prichod)
        .arg(kind::Raschod);
}

bool hasOriginTable(db::Connection& base) {
    return db::tableNames(base).contains(kOrigin, Qt::CaseInsensitive);
}

class Importer {
public:
    Importer(db::Connection& file, const QString& checksum, db::Connection& base, const ImportProgress& progress)
        : m_file(file), m_checksum(checksum), m_base(base), m_progress(progress),
          m_group(base, std::max(1, progress.groupDocuments), 500), m_map(file, base, gUser.ID, gDefKassa) {}

    ImportResult run() {
        // A database of this structure that an earlier build made gets the
        // table at its next exclusive start: until then no file is loaded,
        // since nothing could tell a second load from the first.
        if (!hasOriginTable(m_base) || m_checksum.isEmpty()) {
            m_r.refused = true;
            error(QString(),
                  hasOriginTable(m_base) ? QStringLiteral("Не удалось прочитать файл.") : upgrade::needExclusiveText());
            return m_r;
        }
        readEarlierImports();
        const Stage stages[] = {
            {QStringLiteral("tDocPrichod"), QStringLiteral("tTabPrichod"), QStringLiteral("Документ ПОСТУПЛЕНИЕ"),
             QStringLiteral("Поступление"), kind::Prichod, false},
            {QStringLiteral("tDocRaschod"), QStringLiteral("tTabRaschod"), QStringLiteral("Документ РЕАЛИЗАЦИЯ"),
             QStringLiteral("Реализация"), kind::Raschod, true},
        };
        for (const Stage& s : stages) {
            runStage(s);
            if (m_r.stopped)
                break;
        }
        if (m_map.failedGroups() > 0)
            error(QString(),
                  QStringLiteral("Не удалось создать группу справочника: товары и контрагенты этих групп "
                                 "записаны вне групп"),
                  m_map.failedGroups());
        m_r.cleaned = m_map.cleanedTexts() + m_cleanedDocs;
        return m_r;
    }

private:
    // A failure: counted, and its reason kept with the document it is of.
    void error(const QString& doc, const QString& reason, int count = 1) {
        m_r.errors += count;
        if (m_r.firstError.isEmpty())
            m_r.firstError = reason;
        if (m_r.problems.size() < kProblemsKept)
            m_r.problems << (doc.isEmpty() ? reason : doc + QStringLiteral(": ") + reason);
    }

    // Stale records of documents deleted since are dropped: such a document
    // is loaded again, as a file never loaded would be.
    void readEarlierImports() {
        {
            db::Transaction tr(m_base);
            db::exec(QStringLiteral("DELETE FROM tImportDoc WHERE file_hash=:pHash AND ID NOT IN (") +
                         storedOriginsSql(QStringLiteral("O.ID")) + QLatin1Char(')'),
                     {{":pHash", m_checksum}}, m_base);
            tr.commit();
        }
        db::Query q(storedOriginsSql(QStringLiteral("O.kod_vid_doc, O.id_doc_file")), m_base);
        q.exec({{":pHash", m_checksum}});
        while (q.next())
            m_earlier.emplace(q.value(0).toInt(), q.value(1).toInt());
    }

    void runStage(const Stage& s) {
        std::vector<QSqlRecord> headers;
        {
            db::Query q(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(s.headers), m_file);
            q.exec();
            while (q.next())
                headers.push_back(q.record());
        }
        if (headers.empty())
            return;
        if (m_progress.stage)
            m_progress.stage(s.caption, static_cast<int>(headers.size()));
        int done = 0;
        int& stored = s.sale ? m_r.sales : m_r.receipts;
        for (const QSqlRecord& h : headers) {
            m_group.open();
            const int before = stored;
            importDocument(s, h);
            m_group.unitDone(stored > before);
            if (m_group.full())
                endGroup(stored);
            if (m_r.stopped)
                break;
            if (m_progress.position)
                m_progress.position(++done);
        }
        endGroup(stored);
    }

    // Documents share transactions, each document a savepoint of its own
    // (whole or not at all, its place in tImportDoc with it): the import pays
    // for one synced commit per group, not one per document. A group ends
    // after ImportProgress::groupDocuments documents or half a second; a
    // killed import loses its open group, which the next run of the file
    // loads, no document twice. `stored`: the stage's count of documents.
    void endGroup(int& stored) {
        try {
            m_group.commit();
        } catch (const db::DbError& e) {
            // The group's documents are not stored: they are not counted,
            // and the mapping learnt with them may name rows that are gone.
            stored -= m_group.stored();
            error(QString(), e.text());
            m_r.stopped = true;
        }
    }

    // "Поступление № 3 от 01.03.2026": the document as the file numbers it.
    static QString docName(const Stage& s, const QSqlRecord& h) {
        QString name = QStringLiteral("%1 № %2").arg(s.title).arg(h.value(QStringLiteral("numdoc")).toLongLong());
        const QDateTime at = db::fromDbDateTime(h.value(QStringLiteral("dt_doc")));
        if (at.isValid())
            name += QStringLiteral(" от ") + formatDate(at.date());
        return name;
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

    // A text of the header as its column keeps it; a cut or cleaned one is
    // told in the summary.
    QString headerText(const Stage& s, const QSqlRecord& h, const QString& column, bool& cleaned) {
        const FileText t = columnText(s.headers, column, h.value(column));
        cleaned = cleaned || t.changed;
        return t.text;
    }

    // The header's values; "" when the file's numbers are ones the windows
    // take, else the reason they are not.
    QString fillHeader(const Stage& s, const QSqlRecord& h, DocumentRecord& doc, bool& cleaned) {
        const auto id = [&](const char* column) { return h.value(QString::fromLatin1(column)).toInt(); };
        const int mode = s.sale ? RefMapping::Sale : RefMapping::Receipt;
        doc.setRef(QStringLiteral("id_kontra"), m_map.MapKontra(mode, id("id_kontra")), QString());
        doc.setRef(QStringLiteral("id_sklad"), m_map.MapSklad(mode, id("id_sklad")), QString());
        doc.setRef(QStringLiteral("id_proect"), m_map.MapProect(mode, id("id_proect")), QString());
        doc.setValue(QStringLiteral("koment"), headerText(s, h, QStringLiteral("koment"), cleaned));
        if (!s.sale) {
            // The batch keeps the day the goods were sent; the receipt is
            // dated now.
            const QDateTime sent = db::fromDbDateTime(h.value(QStringLiteral("dt_doc")));
            if (sent.isValid())
                static_cast<ReceiptRecord&>(doc).setBatchDay(sent.date());
        }
        doc.setCashDesk(m_map.MapKassa(id("id_kassa")));
        if (!s.sale)
            return {};
        for (const char* c : {"NumDiskCard", "KA_DiskCard"})
            doc.setValue(QString::fromLatin1(c), headerText(s, h, QString::fromLatin1(c), cleaned));
        doc.setRef(QStringLiteral("id_sklad_gp"), m_map.MapSklad(RefMapping::Sale, id("id_sklad_gp")), QString());
        // The discount and the payment as the sale window and the card
        // editor take them.
        double n[3] = {};
        const char* columns[3] = {"ProcentSk", "SummSk", "SumOplata"};
        for (int i = 0; i < 3; ++i) {
            const QString c = QString::fromLatin1(columns[i]);
            const std::optional<double> v = numberOf(h.value(c));
            if (!v || !isSaneValue(c, *v))
                return doctext::kBadNumber;
            n[i] = *v;
        }
        if (n[0] < 0 || n[0] > 100)
            return QStringLiteral("Процент скидки должен быть от 0 до 100!");
        if (n[1] < 0)
            return QStringLiteral("Сумма скидки не может быть отрицательной!");
        if (n[2] < 0)
            return QStringLiteral("Сумма оплаты не может быть отрицательной!");
        doc.setValue(QStringLiteral("ProcentSk"), n[0]);
        // The file's lines carry no discounts of their own: the sale keeps
        // the discount sum it came with.
        static_cast<SaleRecord&>(doc).keepDiscountSum(n[1]);
        doc.setValue(QStringLiteral("SumOplata"), n[2]);
        return {};
    }

    // The document's lines as the record takes them; those that cannot be
    // stored are counted. True when all were taken.
    bool takeLines(const Stage& s, const QString& docName, const std::vector<FileLine>& lines,
                   std::vector<db::ColumnValues>& taken) {
        int failed = 0;
        taken.reserve(lines.size());
        for (const FileLine& l : lines) {
            // Made only for a line that is refused.
            const auto where = [&] { return QStringLiteral("%1, строка %2").arg(docName).arg(l.id); };
            const int goods = m_map.MapTovar(l.goods);
            if (goods <= 0) {
                ++failed;
                error(where(), QStringLiteral("Товар строки %1 не найден в файле обмена").arg(l.id));
                continue;
            }
            db::ColumnValues v{{QStringLiteral("id_tovar"), goods}};
            bool numbers = true;
            bool negative = false;
            for (int i = 0; i < kLineNumbers; ++i) {
                const std::optional<double> n = numberOf(l.numbers[static_cast<size_t>(i)]);
                numbers = numbers && n.has_value();
                negative = negative || n.value_or(0.0) < 0;
                v.emplace_back(kLineNumberColumns[i], n.value_or(0.0));
            }
            if (s.sale)
                // Only goods travel between databases: a produced item is an
                // order line of the other database.
                v.emplace_back(QStringLiteral("vid_tov"), 0);
            // Each line of numbers no line can hold counts, as a line the
            // record refuses would; so does a line no window would write.
            if (!numbers || !saneLineValues(v)) {
                ++failed;
                error(where(), doctext::kBadNumber);
                continue;
            }
            if (negative) {
                ++failed;
                const bool quantityOrPrice =
                    numberOf(l.numbers[0]).value_or(0.0) < 0 || numberOf(l.numbers[1]).value_or(0.0) < 0;
                error(where(), quantityOrPrice ? kNegativeLine : kNegativeSums);
                continue;
            }
            taken.push_back(std::move(v));
        }
        return failed == 0;
    }

    // Where the document came from, in its own unit: a second load of the
    // file finds it there. False when another program stored the same
    // document of the same file meanwhile.
    bool recordOrigin(const Stage& s, int fileId, int docId) {
        if (!m_originInsert)
            m_originInsert.emplace(kOrigin,
                                   QStringList{QStringLiteral("file_hash"), QStringLiteral("kod_vid_doc"),
                                               QStringLiteral("id_doc_file"), QStringLiteral("id_doc"),
                                               QStringLiteral("dt_import"), QStringLiteral("id_user")},
                                   m_base);
        try {
            m_originInsert->insert({m_checksum, s.kind, fileId, docId, QDateTime::currentDateTime(), gUser.ID});
        } catch (const db::DbError& e) {
            if (db::isUniqueViolation(e))
                return false;
            throw;
        }
        return true;
    }

    void importDocument(const Stage& s, const QSqlRecord& h) {
        const int fileId = h.value(QStringLiteral("ID")).toInt();
        if (m_earlier.count({s.kind, fileId}) > 0) {
            ++m_r.already;
            return;
        }
        const QString name = docName(s, h);
        const std::vector<FileLine> lines = linesOf(s, fileId);
        // A document is made by this user as the user's window would make
        // it, or not at all.
        if (!mayDo(s.sale ? Guarded::ImportSales : Guarded::ImportReceipts)) {
            error(name, restrictedText());
            return;
        }
        // A document without lines is nothing to load (a sale of made items
        // alone arrives so: made items stay in their own database).
        if (lines.empty()) {
            error(name, kNoLines);
            return;
        }
        db::Transaction tr(m_base);
        bool stored = false;
        bool cleaned = false;
        try {
            std::unique_ptr<DocumentRecord> doc;
            if (s.sale)
                doc = std::make_unique<SaleRecord>(m_base);
            else
                doc = std::make_unique<ReceiptRecord>(m_base);
            doc->startNew();
            std::vector<db::ColumnValues> taken;
            if (const QString fault = fillHeader(s, h, *doc, cleaned); !fault.isEmpty()) {
                error(name, fault);
            } else if (takeLines(s, name, lines, taken)) {
                if (const QString missing = missingRequired(*doc); !missing.isEmpty()) {
                    error(name, missing);
                } else if (const SaveOutcome o = doc->saveWithLines(taken); !o.ok()) {
                    error(name, o.message.isEmpty() ? doctext::kSaveFailed : o.message);
                } else if (!recordOrigin(s, fileId, doc->id())) {
                    ++m_r.already;
                } else {
                    stored = true;
                }
            }
        } catch (const MappingError& e) {
            error(name, e.text());
            m_r.stopped = true;
        } catch (const RefusedRow& e) {
            error(name, e.text());
        } catch (const db::DbError& e) {
            error(name, e.text());
        }
        if (!stored) {
            tr.rollback();
            m_map.forget();
            return;
        }
        tr.commit();
        m_map.keep();
        if (cleaned)
            m_cleanedDocs << QStringLiteral("документ ") + name;
        ++(s.sale ? m_r.sales : m_r.receipts);
    }

    db::Connection& m_file;
    QString m_checksum;
    db::Connection& m_base;
    const ImportProgress& m_progress;
    db::TransactionGroup m_group; // the documents' shared transactions
    RefMapping m_map;
    ImportResult m_r;
    std::set<std::pair<int, int>> m_earlier; // kind and ID in the file
    std::optional<db::RowInserter> m_originInsert;
    QStringList m_cleanedDocs;
};

QString listed(const QStringList& items, int shown, const QString& separator) {
    QString text = items.mid(0, shown).join(separator);
    if (items.size() > shown)
        text += separator + QStringLiteral("… и еще %1").arg(items.size() - shown);
    return text;
}

} // namespace

ImportResult importDocuments(db::Connection& file, const QString& checksum, db::Connection& base,
                             const ImportProgress& progress) {
    return Importer(file, checksum, base, progress).run();
}

std::optional<QDateTime> loadedBefore(const QString& checksum, db::Connection& base) {
    if (checksum.isEmpty() || !hasOriginTable(base))
        return std::nullopt;
    const QVariant last =
        db::scalar(storedOriginsSql(QStringLiteral("MAX(O.dt_import)")), {{":pHash", checksum}}, base);
    const QDateTime at = db::fromDbDateTime(last);
    return at.isValid() ? std::optional<QDateTime>(at) : std::nullopt;
}

QString loadedBeforeQuestion(const QDateTime& when) {
    return QStringLiteral("Этот файл уже загружен %1. Загрузить еще раз?").arg(formatDate(when.date()));
}

QString importSummary(const ImportResult& r) {
    if (r.refused)
        return QStringLiteral("Файл не загружен!\r") + r.firstError;
    QString text = QStringLiteral("Загрузка завершена!\rОшибок: %1\rВыгружено строк: %2").arg(r.errors).arg(r.lines);
    if (r.already > 0)
        text +=
            QStringLiteral("\rДокументов, загруженных из этого файла ранее (не загружены повторно): %1").arg(r.already);
    if (!r.cleaned.isEmpty())
        text += QStringLiteral("\rОбрезаны по длине поля или очищены от управляющих символов тексты: ") +
                listed(r.cleaned, kProblemsShown, QStringLiteral(", "));
    if (!r.problems.isEmpty())
        text += QStringLiteral("\rНе загружено:\r") + listed(r.problems, kProblemsShown, QStringLiteral("\r"));
    return text;
}

void ImportDocsJob::execute(WorkReporter& reporter) {
    std::unique_ptr<db::Connection> file;
    try {
        file = openForImport(m_path);
    } catch (const db::DbError& e) {
        m_result.refused = true;
        m_result.errors = 1;
        m_result.firstError = e.text();
        m_result.problems << e.text();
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
    m_result = importDocuments(*file, fileChecksum(m_path), db::current(), p);
    for (int i = 0; i < m_result.errors; ++i)
        addError();
}

} // namespace lv::exchange
