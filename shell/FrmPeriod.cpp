/*
 * Lets the user choose a date range in three ways: two dates, a month with its year, or a quarter
 * with its year. The month and quarter controls only fill the two date edits, through
 * cbMountChange and cbKvartChange, so the edits hold the result whichever way was used. SetPeriod
 * presets the controls without running those handlers, and btnOkClick copies the edits into
 * m_begin and m_end.
 */
#include "shell/FrmPeriod.h"

#include "platform/DateEdit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace lv::shell {

namespace {

// A year is taken once all four digits are typed.
bool yearComplete(const QSpinBox* s) {
    // Typing 2024 passes through 2, 20 and 202, each reported as a change of value; the length
    // test holds the handlers back until the fourth digit.
    return s->cleanText().length() > 3;
}

QSpinBox* yearSpin(QWidget* parent, const QString& name) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(0, 9999);
    s->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    s->setKeyboardTracking(true);
    return s;
}

} // namespace

TfrmPeriod::TfrmPeriod(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmPeriod"));
    setWindowTitle(QStringLiteral("Выбор периода отбора"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_first = new ui::DateEdit(QStringLiteral("dtpFirst"), this);
    m_last = new ui::DateEdit(QStringLiteral("dtpEnd"), this);
    m_month = new QComboBox(this);
    m_month->setObjectName(QStringLiteral("cbMount"));
    m_month->addItems({QStringLiteral("Январь"), QStringLiteral("Февраль"), QStringLiteral("Март"),
                       QStringLiteral("Апрель"), QStringLiteral("Май"), QStringLiteral("Июнь"), QStringLiteral("Июль"),
                       QStringLiteral("Август"), QStringLiteral("Сентябрь"), QStringLiteral("Октябрь"),
                       QStringLiteral("Ноябрь"), QStringLiteral("Декабрь")});
    m_monthYear = yearSpin(this, QStringLiteral("seYarM"));
    m_quarter = new QComboBox(this);
    m_quarter->setObjectName(QStringLiteral("cbKvart"));
    m_quarter->addItems(
        {QStringLiteral("Первый"), QStringLiteral("Второй"), QStringLiteral("Третий"), QStringLiteral("Четвертый")});
    // No quarter is chosen at first and SetPeriod sets none, so changing the quarter's year does
    // nothing until one is picked.
    m_quarter->setCurrentIndex(-1);
    m_quarterYear = yearSpin(this, QStringLiteral("cbYarK"));

    const QDate today = QDate::currentDate();
    // Placed after the controls exist, since it writes to them, and before the handlers are
    // connected.
    SetPeriod(QDateTime(today, QTime(0, 0)), QDateTime(today, QTime(0, 0)));

    auto* ok = new QPushButton(QStringLiteral("Выполнить"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отменить"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Период с:"), this), 0, 0);
    grid->addWidget(m_first, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("по:"), this), 0, 2, Qt::AlignRight);
    grid->addWidget(m_last, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Месяц:"), this), 1, 0);
    grid->addWidget(m_month, 1, 1, 1, 2);
    grid->addWidget(m_monthYear, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Квартал:"), this), 2, 0);
    grid->addWidget(m_quarter, 2, 1, 1, 2);
    grid->addWidget(m_quarterYear, 2, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* root = new QVBoxLayout(this);
    root->addLayout(grid);
    root->addSpacing(6);
    root->addLayout(buttons);
    root->setSizeConstraint(QLayout::SetFixedSize);

    connect(ok, &QPushButton::clicked, this, &TfrmPeriod::btnOkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_month, &QComboBox::activated, this, &TfrmPeriod::cbMountChange);
    connect(m_monthYear, &QSpinBox::valueChanged, this, &TfrmPeriod::cbMountChange);
    connect(m_quarter, &QComboBox::activated, this, &TfrmPeriod::cbKvartChange);
    connect(m_quarterYear, &QSpinBox::valueChanged, this, &TfrmPeriod::cbKvartChange);
}

std::pair<QDate, QDate> TfrmPeriod::monthPeriod(int month, int year) {
    // month runs from 1 to 12. The last day is the day before the next month's first, which
    // settles leap years and December: February 2024 gives 1 March less a day, 29 February.
    const QDate first(year, month, 1);
    return {first, first.addMonths(1).addDays(-1)};
}

std::pair<QDate, QDate> TfrmPeriod::quarterPeriod(int quarter, int year) {
    // quarter counts from 0, as the combo's index does: 3 gives month 3 * 3 + 1 = 10, so 1
    // October, and three months on less a day is 31 December.
    const QDate first(year, 3 * quarter + 1, 1);
    return {first, first.addMonths(3).addDays(-1)};
}

void TfrmPeriod::SetPeriod(const QDateTime& begin, const QDateTime& end) {
    m_begin = begin;
    m_end = end;
    // Presetting must not run the combos' handlers.
    const QSignalBlocker b1(m_monthYear), b2(m_quarterYear), b3(m_month);
    m_first->setDate(begin.date());
    m_last->setDate(end.date());
    // Unblocked, a changed year would run a handler and replace the dates just set with a whole
    // month or quarter. The month and both years follow begin alone.
    m_monthYear->setValue(begin.date().year());
    m_quarterYear->setValue(begin.date().year());
    m_month->setCurrentIndex(begin.date().month() - 1);
}

void TfrmPeriod::cbMountChange() {
    if (!yearComplete(m_monthYear) || m_month->currentIndex() < 0)
        return;
    const auto [first, last] = monthPeriod(m_month->currentIndex() + 1, m_monthYear->value());
    // The year range includes 0, which QDate does not have; an invalid first day leaves both edits
    // as they were.
    if (!first.isValid())
        return;
    m_first->setDate(first);
    m_last->setDate(last);
}

void TfrmPeriod::cbKvartChange() {
    if (!yearComplete(m_quarterYear) || m_quarter->currentIndex() < 0)
        return;
    const auto [first, last] = quarterPeriod(m_quarter->currentIndex(), m_quarterYear->value());
    if (!first.isValid())
        return;
    m_first->setDate(first);
    m_last->setDate(last);
}

void TfrmPeriod::btnOkClick() {
    // Both ends are taken at midnight, so m_end is the start of the last day, and a time of day
    // given to SetPeriod is dropped. Cancelling leaves both members unchanged.
    m_begin = QDateTime(m_first->date(), QTime(0, 0));
    m_end = QDateTime(m_last->date(), QTime(0, 0));
    accept();
}

} // namespace lv::shell
