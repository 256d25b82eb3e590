/*
 * Finds one item by code, article or barcode and offers it to the owner as a line through
 * addRequested. setMode keeps the toggles, the panel and the scanner port in step with the current
 * mode. A search stores the found ID, kind and name, and adding works from that stored result, so
 * a search has to come first. Typed keys reach both steps through the event filter, serial scanner
 * codes through the timer. The scanner port is global state, so the panel checks that it holds the
 * port before closing it.
 */
#include "documents/FastSearch.h"

#include "core/app/AplConf.h"
#include "core/serial/ScanPort.h"
#include "core/stock/StockQueries.h"
#include "core/util/Format.h"
#include "core/util/Messages.h"
#include "platform/FormParts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace lv::documents {

FastSearch::FastSearch(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PanFastSearch"));
    // The rows must follow the order of the Mode values 0 to 2: the loop index becomes both the
    // button's mode and its place in m_toggles.
    const struct {
        const char* name;
        const char* hint;
        const char* text;
    } toggles[] = {{"btnKodSearch", "Быстрый поиск по коду", "Код"},
                   {"btnArtSearch", "Быстрый поиск по артикулу", "Арт"},
                   {"btnShtrihSearch", "Ввод штрихкода", "ШК"}};
    for (int i = 0; i < 3; ++i) {
        // The toggles are children of the parent, not of this panel, so hiding the panel does not
        // hide them.
        auto* b = new QToolButton(parent);
        b->setObjectName(QString::fromLatin1(toggles[i].name));
        b->setToolTip(QString::fromUtf8(toggles[i].hint));
        b->setText(QString::fromUtf8(toggles[i].text));
        b->setCheckable(true);
        b->setAutoRaise(true);
        // clicked is not emitted by setChecked, so setMode can update the toggles without being
        // called again from here. Clicking the checked toggle gives on as false and closes the
        // panel.
        connect(b, &QToolButton::clicked, this, [this, i](bool on) { setMode(on ? Mode(i) : Off); });
        m_toggles[i] = b;
    }

    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_label = new QLabel(this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("KAS_TXT"));
    m_edit->setToolTip(QStringLiteral("Текст поиска"));
    m_label->setBuddy(m_edit);
    m_btnSearch = ui::namedButton(QStringLiteral("btnSearch"), QStringLiteral("Поиск"), this);
    m_btnAdd = ui::namedButton(QStringLiteral("btnAddFastSearch"), QStringLiteral("Добавить"), this);
    m_btnSearch->setAutoDefault(false);
    m_btnAdd->setAutoDefault(false);
    m_stTovar = new QLabel(this);
    m_stTovar->setObjectName(QStringLiteral("stTovar"));
    m_stOst = new QLabel(this);
    m_stOst->setObjectName(QStringLiteral("stOst"));
    m_stRes = new QLabel(this);
    m_stRes->setObjectName(QStringLiteral("stRes"));
    lay->addWidget(m_label);
    lay->addWidget(m_edit);
    lay->addWidget(m_btnSearch);
    lay->addWidget(m_btnAdd);
    lay->addWidget(m_stTovar, 1);
    lay->addWidget(m_stOst);
    lay->addWidget(m_stRes);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("TimerShtrih"));
    m_timer->setInterval(250);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &FastSearch::TimerShtrihTimer);
    connect(m_btnSearch, &QPushButton::clicked, this, &FastSearch::btnSearchClick);
    connect(m_btnAdd, &QPushButton::clicked, this, &FastSearch::btnAddFastSearchClick);
    m_edit->installEventFilter(this);
    hide();
}

FastSearch::~FastSearch() {
    // The port has to be let go before the child timer it was opened with is destroyed.
    closeOwnPort();
}

void FastSearch::closeOwnPort() {
    // A port opened with another timer belongs to someone else and stays open.
    if (gScanPortOpen && gScanTimer == m_timer)
        CloseScanPort();
}

void FastSearch::setMode(Mode mode) {
    m_mode = mode;
    // Off is -1 and matches no index, so it clears all three toggles; Barcode, 2, leaves just the
    // third one checked.
    for (int i = 0; i < 3; ++i)
        m_toggles[i]->setChecked(i == mode);
    closeOwnPort();
    if (mode == Off) {
        hide();
        emit visibilityChanged(false);
        return;
    }
    static const char* const labels[] = {"Код:", "Арт:", "ШК:"};
    m_label->setText(QString::fromUtf8(labels[mode]));
    m_btnSearch->setVisible(mode != Barcode);
    m_btnAdd->setVisible(mode != Barcode);
    m_edit->setFixedWidth(mode == Barcode ? 155 : 95);
    show();
    emit visibilityChanged(true);
    if (mode == Barcode && gTypeSkanerShtrih == 1)
        openScanPortTold(m_timer, gNumComPortShtrih);
    m_edit->setFocus();
    m_edit->selectAll();
}

void FastSearch::btnSearchClick() {
    TTovarLookup r;
    // With the mode Off the search goes by code, 0. Without a date source the current time is
    // used.
    FindTovarByCode(m_edit->text().left(250), m_mode == Off ? 0 : int(m_mode), r,
                    m_date ? m_date() : QDateTime::currentDateTime());
    // Stored before the not-found check, so a failed search replaces the earlier result and a
    // following add does nothing.
    m_foundId = r.ID;
    m_foundKind = r.kind;
    if (r.ID < 0) {
        m_foundName.clear();
        m_stTovar->setText(QStringLiteral("Товар не найден..."));
        m_stOst->setText(QStringLiteral("Ост:"));
        m_stRes->setText(QStringLiteral("Рез:"));
        return;
    }
    m_foundName = r.name;
    m_stTovar->setText(r.name);
    m_stOst->setText(QStringLiteral("Ост: ") + formatTwoPlaces(r.stock));
    m_stRes->setText(QStringLiteral("Рез: ") + formatTwoPlaces(r.reserved));
}

void FastSearch::btnAddFastSearchClick() {
    if (m_foundId <= 0)
        return;
    // A produced item found by its barcode is never added as a goods line.
    if (m_foundKind == 1 && !m_producedAccepted) {
        ShowMessage(kProducedRefused);
        return;
    }
    emit addRequested(m_foundId, m_foundKind, m_foundName);
}

void FastSearch::TimerShtrihTimer() {
    m_timer->stop();
    // Several codes may be waiting: each is searched and added before the next is taken. One that
    // is not found leaves a negative ID, so the add skips it and the loop goes on.
    while (const auto code = gScanText.take()) {
        m_edit->setText(*code);
        btnSearchClick();
        btnAddFastSearchClick();
    }
    m_edit->selectAll();
}

bool FastSearch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Ctrl+Enter adds what the last search found, without searching again.
            if (k->modifiers() & Qt::ControlModifier) {
                btnAddFastSearchClick();
            } else {
                btnSearchClick();
                // A keyboard scanner types the code and Enter: add at once.
                if (m_mode == Barcode)
                    btnAddFastSearchClick();
            }
            m_edit->selectAll();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            setMode(Off);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace lv::documents
