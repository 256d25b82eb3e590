// The reminders of the main window: a label for every open reminder that has
// come due, and the caption panel that shows one, closes it, or takes a new
// one.
#include "shell/HeardForm.h"

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/services/EventLog.h"
#include "core/util/Format.h"
#include "platform/DateEdit.h"
#include "platform/FormParts.h"
#include "platform/ModalRun.h"
#include "platform/WinColor.h"
#include "shell/FontsDial.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace lv::shell {

namespace {

constexpr int kTop = 50; // the first label, and the panel, from the top of the work area
constexpr int kGap = 5;  // between two labels
// Limits in characters for the short and the full text, used here by markLength: 50 characters of
// short text keep the normal colour, the 51st turns it red.
constexpr int kMiniMax = 50;
constexpr int kTextMax = 250;

// An empty name falls back to the application's default family and a size of zero or less to 8
// points, so an incomplete stored font still gives a usable one. The colour is not part of QFont
// and travels separately.
QFont fontOf(const MessageFont& f) {
    QFont font(f.name.isEmpty() ? QFont().family() : f.name);
    font.setPointSize(f.size > 0 ? f.size : 8);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    return font;
}

// The reverse of fontOf, with the colour joined in again. A QFont sized in pixels reports a point
// size of -1, which becomes 8 here.
MessageFont messageFontOf(const QFont& font, const QColor& color) {
    MessageFont f;
    f.name = font.family();
    f.size = font.pointSize() > 0 ? font.pointSize() : 8;
    f.color = ui::colorToWin(color);
    f.bold = font.bold();
    f.italic = font.italic();
    f.underline = font.underline();
    f.strikeOut = font.strikeOut();
    return f;
}

// A reminder's font as stored; a missing name keeps the default face.
MessageFont readFont(const db::Query& q) {
    MessageFont f;
    if (!q.isNull(QStringLiteral("font_name")))
        f.name = q.toString(QStringLiteral("font_name"));
    else
        f.name.clear();
    f.size = q.toInt(QStringLiteral("font_size"));
    f.color = q.toInt(QStringLiteral("font_color"));
    f.bold = q.toInt(QStringLiteral("font_bold")) == 1;
    f.italic = q.toInt(QStringLiteral("font_ital")) == 1;
    f.underline = q.toInt(QStringLiteral("font_undr")) == 1;
    f.strikeOut = q.toInt(QStringLiteral("font_sout")) == 1;
    return f;
}

// Both roles are set because text fields draw with Text and labels with WindowText, and this
// helper serves both.
void setTextColor(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}

// Too long a text turns red; it is cut only when the reminder is stored.
void markLength(QWidget* w, qsizetype length, int max) {
    // The normal colour is taken from the parent, since the widget's own palette may still hold
    // the red of an earlier call.
    setTextColor(w, length > max ? QColor(Qt::red) : w->parentWidget()->palette().color(QPalette::Text));
}

} // namespace

// Builds the panel once, hidden, as a child of the work area's viewport; the other reminder
// methods use the widgets created here, so it has to run before them. The event filter on the
// viewport is what brings its resizes to messageEvent.
void THeardForm::buildMessagePanel() {
    QWidget* area = m_mdi->viewport();
    area->installEventFilter(this);

    m_cpMyMES = new QFrame(area);
    m_cpMyMES->setObjectName(QStringLiteral("cpMyMES"));
    m_cpMyMES->setFrameShape(QFrame::StyledPanel);
    m_cpMyMES->setAutoFillBackground(true);
    auto* root = new QVBoxLayout(m_cpMyMES);
    root->setContentsMargins(0, 0, 0, 6);

    // The caption with its close button.
    auto* head = new QWidget(m_cpMyMES);
    head->setObjectName(QStringLiteral("cpMyMESCaption"));
    head->setAutoFillBackground(true);
    head->setBackgroundRole(QPalette::Highlight);
    head->setForegroundRole(QPalette::HighlightedText);
    auto* headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(6, 2, 2, 2);
    m_cpCaption = new QLabel(head);
    m_cpCaption->setObjectName(QStringLiteral("cpMyMESTitle"));
    m_cpCaption->setForegroundRole(QPalette::HighlightedText);
    auto* closer = new QToolButton(head);
    closer->setObjectName(QStringLiteral("cpMyMESClose"));
    closer->setText(QStringLiteral("×"));
    closer->setToolTip(QStringLiteral("Закрыть"));
    closer->setAutoRaise(true);
    headRow->addWidget(m_cpCaption, 1);
    headRow->addWidget(closer);
    root->addWidget(head);

    auto* body = new QGridLayout;
    body->setContentsMargins(8, 4, 8, 0);
    m_dtDateNES = new ui::DateEdit(QStringLiteral("dtDateNES"), m_cpMyMES);
    m_edtRdMES = new QSpinBox(m_cpMyMES);
    m_edtRdMES->setObjectName(QStringLiteral("edtRdMES"));
    m_edtRdMES->setRange(0, 3650);
    m_edtRdMES->setToolTip(QStringLiteral("вывести сообщение заранее, дней"));
    m_edtRdMES->setSuffix(QStringLiteral(" дн."));
    m_edtLiteMyMes = new QLineEdit(m_cpMyMES);
    m_edtLiteMyMes->setObjectName(QStringLiteral("edtLiteMyMes"));
    m_mMyMessage = new QPlainTextEdit(m_cpMyMES);
    m_mMyMessage->setObjectName(QStringLiteral("mMyMessage"));
    m_mMyMessage->setToolTip(QStringLiteral("Полное описание события"));
    // Tab moves on to the next control instead of being typed into the text.
    m_mMyMessage->setTabChangesFocus(true);
    m_mMyMessage->setFixedHeight(90);
    auto* dateLabel = new QLabel(QStringLiteral("Дата события:"), m_cpMyMES);
    dateLabel->setBuddy(m_dtDateNES);
    auto* miniLabel = new QLabel(QStringLiteral("Краткое сообщение:"), m_cpMyMES);
    miniLabel->setBuddy(m_edtLiteMyMes);
    body->addWidget(dateLabel, 0, 0);
    body->addWidget(m_dtDateNES, 0, 1);
    body->addWidget(m_edtRdMES, 0, 2);
    body->addWidget(miniLabel, 1, 0, 1, 3);
    body->addWidget(m_edtLiteMyMes, 2, 0, 1, 3);
    body->addWidget(m_mMyMessage, 3, 0, 1, 3);
    root->addLayout(body);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 0, 8, 0);
    m_btnFontMES = ui::namedButton(QStringLiteral("btnFontMES"), QStringLiteral("Шрифт"), m_cpMyMES);
    m_btnFontMES->setToolTip(QStringLiteral("Шрифт сообщения"));
    m_btnSaveMES = ui::namedButton(QStringLiteral("btnSaveMES"), QStringLiteral("Сохранить"), m_cpMyMES);
    m_btnCloseMES = ui::namedButton(QStringLiteral("btnCloseMES"), QStringLiteral("Отменить сообщение"), m_cpMyMES);
    m_btnCloseMES->setToolTip(QStringLiteral("Поставить отметку о выполнении"));
    buttons->addWidget(m_btnFontMES);
    buttons->addStretch();
    buttons->addWidget(m_btnSaveMES);
    buttons->addWidget(m_btnCloseMES);
    root->addLayout(buttons);

    // The size is settled while the panel is still hidden, because placeMessagePanel works out the
    // position from its width.
    m_cpMyMES->setFixedWidth(330);
    m_cpMyMES->adjustSize();
    m_cpMyMES->hide();
    // The font button also holds the font of the reminder being written, so it needs a starting
    // value before the first new one. The button must exist by now.
    setMessageFont(fontOf(MessageFont{}), ui::colorFromWin(MessageFont{}.color));

    connect(closer, &QToolButton::clicked, this, &THeardForm::cpMyMESButtonClick);
    connect(m_btnFontMES, &QPushButton::clicked, this, &THeardForm::btnFontMESClick);
    connect(m_btnSaveMES, &QPushButton::clicked, this, &THeardForm::btnSaveMESClick);
    connect(m_btnCloseMES, &QPushButton::clicked, this, &THeardForm::btnCloseMESClick);
    // Setting the text from code fires this signal too, so a stored reminder loaded into the panel
    // gets its colour checked like typed text.
    connect(m_edtLiteMyMes, &QLineEdit::textChanged, this,
            [this](const QString& t) { markLength(m_edtLiteMyMes, t.size(), kMiniMax); });
    connect(m_mMyMessage, &QPlainTextEdit::textChanged, this,
            [this] { markLength(m_mMyMessage, m_mMyMessage->toPlainText().size(), kTextMax); });
}

// The button's own font and m_mesColor together are the current reminder font: btnSaveMESClick
// stores them and btnFontMESClick offers them as the dialog's starting choice.
void THeardForm::setMessageFont(const QFont& font, const QColor& color) {
    m_btnFontMES->setFont(font);
    m_mesColor = color;
    setTextColor(m_btnFontMES, color);
    // A push button draws its caption with ButtonText, which setTextColor leaves alone, so that
    // role is set separately.
    QPalette p = m_btnFontMES->palette();
    p.setColor(QPalette::ButtonText, color);
    m_btnFontMES->setPalette(p);
}

// Drops the labels and builds them anew from the table, so it can be called after any change to
// the reminders. A reminder stays on show from its first due day until someone closes it, however
// long ago its date passed.
void THeardForm::RefreshMessages() {
    qDeleteAll(m_messageLabels);
    m_messageLabels.clear();
    // Reminders are few; whether one is due is decided here, where the date
    // arithmetic is the same for every database engine.
    const QDate today = QDate::currentDate();
    try {
        db::Query q(QStringLiteral("SELECT ID, date_work, count_day, mini_txt, font_name, font_size, font_color, "
                                   "font_bold, font_ital, font_undr, font_sout FROM tMyMessage WHERE user_close=0 "
                                   "ORDER BY date_work, ID"));
        q.exec();
        while (q.next()) {
            const QDate work = q.toDateTime(QStringLiteral("date_work")).date();
            // The lead time moves the first day forward: an event on 10 May with count_day 3 gives
            // 7 May, so it is skipped on 6 May and shown from the 7th. A row without a valid date
            // is never due.
            if (!work.isValid() || work.addDays(-q.toInt(QStringLiteral("count_day"))) > today)
                continue;
            auto* label = new QLabel(formatDate(work) + QStringLiteral(" - ") + q.toString(QStringLiteral("mini_txt")),
                                     m_mdi->viewport());
            label->setObjectName(QStringLiteral("LabelMessage%1").arg(q.toInt(QStringLiteral("ID"))));
            const MessageFont f = readFont(q);
            label->setFont(fontOf(f));
            setTextColor(label, ui::colorFromWin(f.color));
            label->setToolTip(QStringLiteral("Кликните мышкой для просмотра..."));
            label->setCursor(Qt::PointingHandCursor);
            // The tag carries the reminder's ID to messageEvent, which passes it to
            // LabelMessageClick.
            ui::setTag(label, q.toInt(QStringLiteral("ID")));
            // Without the filter a double click on the label would not reach messageEvent.
            label->installEventFilter(this);
            // No layout manages these labels, and placeMessages relies on their real width and
            // height.
            label->adjustSize();
            m_messageLabels << label;
        }
    } catch (const db::DbError&) {
        // The labels simply stay away when the reminders cannot be read.
    }
    // Runs after a failed read as well, so labels made before the failure still get their place.
    placeMessages();
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    for (QLabel* l : m_messageLabels) {
        l->show();
        l->lower(); // under the working windows, above the empty area
    }
}

// Stacks the labels downwards in list order, which is the query's order by date and ID. With an
// area 1000 wide and PositionMes 300, a label 200 wide starts at 700; one 400 wide moves left to
// 595, keeping the 5 pixel gap at the edge; one 1200 wide starts at 0 and runs over on the right.
void THeardForm::placeMessages() {
    const int width = m_mdi->viewport()->width();
    int top = kTop;
    for (QLabel* l : m_messageLabels) {
        // A text longer than the anchor leaves room for moves left, not off the edge.
        l->move(std::max(0, std::min(width - PositionMes, width - l->width() - kGap)), top);
        top += l->height() + kGap;
    }
}

// Puts the panel just left of the labels' anchor. With an area 1000 wide and PositionMes 300, the
// panel of 330 starts at 360 and ends at 690, ten pixels short of the labels at 700. In a narrow
// area it stops at the left edge.
void THeardForm::placeMessagePanel() {
    const int left = m_mdi->viewport()->width() - m_cpMyMES->width() - PositionMes - 10;
    m_cpMyMES->move(std::max(left, 0), kTop);
}

// Called first by eventFilter; true means the event is used up. A resize returns false so that the
// work area still handles it itself.
bool THeardForm::messageEvent(QObject* o, QEvent* e) {
    if (o == m_mdi->viewport() && e->type() == QEvent::Resize) {
        // The labels keep their distance from the right edge.
        placeMessages();
    } else if (e->type() == QEvent::MouseButtonDblClick) {
        // The list check keeps double clicks on other labels from being taken for a reminder,
        // whose tag would then be read as an ID.
        if (auto* label = qobject_cast<QLabel*>(o); label && m_messageLabels.contains(label)) {
            LabelMessageClick(ui::tagOf(label));
            return true;
        }
    }
    return false;
}

void THeardForm::LabelMessageClick(int messageId) {
    db::Query q(
        QStringLiteral("SELECT ID, date_work, date_create, count_day, mini_txt, data_txt, font_name, font_size, "
                       "font_color, font_bold, font_ital, font_undr, font_sout FROM tMyMessage WHERE ID=%1")
            .arg(messageId));
    try {
        // When the read fails or the row is gone, the method leaves before touching the panel or
        // m_shownMessage, so what was on show stays consistent.
        q.exec();
        if (!q.next())
            return;
    } catch (const db::DbError&) {
        return;
    }
    // Remembers which reminder btnCloseMESClick will mark as done.
    m_shownMessage = messageId;
    m_dtDateNES->setDate(q.toDateTime(QStringLiteral("date_work")).date());
    m_edtRdMES->setValue(q.toInt(QStringLiteral("count_day")));
    m_edtLiteMyMes->setText(q.toString(QStringLiteral("mini_txt")));
    m_mMyMessage->setPlainText(q.toString(QStringLiteral("data_txt")));
    // The reminder's own font, exactly: styles of one viewed before do not stay.
    const MessageFont f = readFont(q);
    setMessageFont(fontOf(f), ui::colorFromWin(f.color));
    openMessagePanel(QStringLiteral("Сообщение [") + formatDate(q.toDateTime(QStringLiteral("date_create"))) +
                         QLatin1Char(']'),
                     false);
}

// One panel serves both uses, and editable switches it as a whole: writing offers the font and
// save buttons, reading offers the button that closes the reminder and locks the fields.
void THeardForm::openMessagePanel(const QString& caption, bool editable) {
    m_cpCaption->setText(caption);
    // A reminder shown is read and closed; a new one is written and saved.
    m_btnSaveMES->setVisible(editable);
    m_btnCloseMES->setVisible(!editable);
    m_btnFontMES->setVisible(editable);
    m_dtDateNES->setEnabled(editable);
    m_edtRdMES->setEnabled(editable);
    m_edtLiteMyMes->setReadOnly(!editable);
    m_mMyMessage->setReadOnly(!editable);
    // A panel already on show keeps its place; only a hidden one is positioned again.
    if (m_cpMyMES->isHidden()) {
        placeMessagePanel();
        m_cpMyMES->show();
    }
    // The panel shares the viewport with the working windows and would otherwise open behind them.
    m_cpMyMES->raise();
    if (editable)
        m_edtLiteMyMes->setFocus();
    else
        m_btnCloseMES->setFocus();
}

void THeardForm::N_New_MESClick() {
    // Zero stands for a reminder not yet stored, so btnCloseMESClick cannot mark the one viewed
    // before.
    m_shownMessage = 0;
    m_dtDateNES->setDate(QDate::currentDate());
    m_edtRdMES->setValue(0);
    m_edtLiteMyMes->clear();
    m_mMyMessage->clear();
    openMessagePanel(QStringLiteral("Сообщение [НОВОЕ]"), true);
}

// Passes the texts on in full, even when they are marked red. The event date is stored as midnight
// of the chosen day.
void THeardForm::btnSaveMESClick() {
    const int days = m_edtRdMES->value();
    const QDate date = m_dtDateNES->date();
    AddMyMessage(days, m_edtLiteMyMes->text(), m_mMyMessage->toPlainText(),
                 messageFontOf(m_btnFontMES->font(), m_mesColor), QDateTime(date, QTime(0, 0)));
    m_cpMyMES->hide();
    // The same test as in RefreshMessages: for 10 May with 3 days ahead, the labels are rebuilt at
    // once from 7 May on. Before that the new reminder would not be shown, so the rebuild is
    // spared.
    if (date.addDays(-days) <= QDate::currentDate())
        RefreshMessages(); // already due
}

void THeardForm::btnCloseMESClick() {
    // The ID of the user who closed the reminder goes into user_close. RefreshMessages selects
    // rows where it is 0, so a non-zero ID takes the label away.
    if (m_shownMessage > 0) {
        db::exec(QStringLiteral("UPDATE tMyMessage SET user_close=%1 WHERE ID=%2").arg(gUser.ID).arg(m_shownMessage));
        m_shownMessage = 0;
        m_cpMyMES->hide();
        RefreshMessages();
        return;
    }
    m_cpMyMES->hide();
}

void THeardForm::btnFontMESClick() {
    TFontsDial dlg(this);
    dlg.setChosen(m_btnFontMES->font(), m_mesColor);
    // Cancelling keeps the font as it was. An accepted choice changes only the button and
    // m_mesColor until the reminder is saved.
    if (ui::execDialog(dlg) != QDialog::Accepted)
        return;
    setMessageFont(dlg.chosenFont(), dlg.chosenColor());
}

// Hides the panel without marking anything as done. The old contents may stay in the fields, since
// both ways of opening the panel fill them again.
void THeardForm::cpMyMESButtonClick() {
    m_cpMyMES->hide();
}

} // namespace lv::shell
