/*
 * Shows the stored user actions in a grid that asks a row source for one page at a time. The
 * source carries a cursor between calls and only moves forward, so opening or refreshing the list
 * takes a new source that starts from the beginning. After a refresh and on each show, the two
 * long text columns are widened to what is on the screen.
 */
#include "shell/UnitGurMes.h"

#include "core/db/Query.h"
#include "platform/FormParts.h"
#include "platform/PagedGrid.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace lv::shell {

namespace {

// The order is that of the SELECT list in eventSource, which fills a row by position; the cursor
// there relies on ID being field 0 and dt_action field 1.
const QStringList kFields{QStringLiteral("ID"),         QStringLiteral("dt_action"), QStringLiteral("id_user"),
                          QStringLiteral("kod_action"), QStringLiteral("ActionStr"), QStringLiteral("kod_INT"),
                          QStringLiteral("kod_STR"),    QStringLiteral("name")};

// The events after the last one read, in the order of their moment (then of
// their ID), along the log's date index.
ui::PagedRowsModel::Source eventSource() {
    struct Cursor {
        // Empty, not null: every stored moment compares after it.
        QString lastDt = QStringLiteral("");
        qint64 lastId = 0;
    };
    // Shared, so that copies of the lambda advance one and the same position.
    auto cursor = std::make_shared<Cursor>();
    return [cursor](int n) {
        // Resuming from the last key rather than from an offset keeps rows from repeating when
        // pages are read one by one. After a row at 10:00:00 with ID 7, the next page takes ID 8
        // and up at 10:00:00, and any ID from 10:00:01 on. pFrom repeats the last moment as a
        // plain lower bound for the index.
        db::CachedQuery q(QStringLiteral(
            "SELECT LA.ID, LA.dt_action, LA.id_user, LA.kod_action, LA.ActionStr, LA.kod_INT, LA.kod_STR, U.name "
            "FROM tListActionUsers LA LEFT JOIN tUser U ON U.ID=LA.id_user "
            "WHERE LA.dt_action>=:pFrom AND (LA.dt_action>:pLastDt OR LA.ID>:pLastId) "
            "ORDER BY LA.dt_action, LA.ID LIMIT :pLimit"));
        q->bind(QStringLiteral(":pFrom"), cursor->lastDt);
        q->bind(QStringLiteral(":pLastDt"), cursor->lastDt);
        q->bind(QStringLiteral(":pLastId"), cursor->lastId);
        q->bind(QStringLiteral(":pLimit"), n);
        q->exec();
        std::vector<ui::PagedRowsModel::Row> rows;
        while (q->next()) {
            ui::PagedRowsModel::Row r;
            for (int i = 0; i < kFields.size(); ++i)
                r.push_back(q->value(i));
            // The last row of the page leaves its key here; an empty page leaves the cursor where
            // it was.
            cursor->lastDt = r[1].toString();
            cursor->lastId = r[0].toLongLong();
            rows.push_back(std::move(r));
        }
        return rows;
    };
}

} // namespace

TfrmGurMes::TfrmGurMes(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmGurMes"));
    setWindowTitle(QStringLiteral("Журнал событий"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QHBoxLayout;
    QToolButton* refresh =
        ui::toolButton(QStringLiteral("btnRefresh"), QStringLiteral("Обновить"), QStyle::SP_BrowserReload, this, true);
    bar->addWidget(refresh);
    bar->addStretch();
    lay->addLayout(bar);

    m_grid = new ui::PagedGrid(kFields, {QStringLiteral("ID")}, this);
    m_grid->setObjectName(QStringLiteral("DBGrid"));
    using C = ui::PagedRowsModel::Column;
    const auto hidden = [](const char* f) { return C{QString::fromLatin1(f), {}, 0, {}, true}; };
    const auto number = [](const char* f, const QString& caption) {
        C c{QString::fromLatin1(f), caption, 10};
        c.align = Qt::AlignRight | Qt::AlignVCenter;
        return c;
    };
    m_grid->setColumns(
        {hidden("ID"),
         C{QStringLiteral("dt_action"), QStringLiteral("Дата/Время"), 25, QStringLiteral("dd.MM.yyyy hh:mm:ss")},
         hidden("id_user"), number("kod_action", QStringLiteral("Код события")),
         C{QStringLiteral("ActionStr"), QStringLiteral("Действие"), 60},
         number("kod_INT", QStringLiteral("Доп.инфо_1")),
         C{QStringLiteral("kod_STR"), QStringLiteral("Доп.инфо_2"), 50},
         C{QStringLiteral("name"), QStringLiteral("Пользователь"), 15}});
    lay->addWidget(m_grid, 1);

    connect(refresh, &QToolButton::clicked, this, &TfrmGurMes::btnRefreshClick);
    m_grid->open(eventSource());
}

// The grid needs a new source here, since the cursor of the old one stands past the rows already
// read.
void TfrmGurMes::btnRefreshClick() {
    m_grid->reopen(eventSource());
    fitTexts();
}

void TfrmGurMes::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The rows on the screen are known only now.
    fitTexts();
}

void TfrmGurMes::fitTexts() {
    const auto& columns = m_grid->rows()->columns();
    for (int c = 0; c < int(columns.size()); ++c)
        if (columns[size_t(c)].field == QLatin1String("ActionStr") ||
            columns[size_t(c)].field == QLatin1String("kod_STR"))
            ui::growColumnToRows(m_grid, c, 150);
}

} // namespace lv::shell
