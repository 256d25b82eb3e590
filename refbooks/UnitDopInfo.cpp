/*
 * Loads one goods item's instruction and standard number, lets them be edited, and saves or prints
 * them. LoadElement comes first: it sets the ID that saving writes to. The chosen label format
 * decides the line limit, which both the red warning and the printed lines take from lineLimit(),
 * so screen and label agree. Printing reads the widgets, not the database.
 */
#include "refbooks/UnitDopInfo.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/db/RowWriter.h"
#include "core/util/Messages.h"
#include "platform/FormParts.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportProject.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lv::refbooks {

namespace {
// lineLimit() chooses between these two; a changed label layout needs its number changed here.
constexpr int kLines58x30 = 13;
constexpr int kLines58x40 = 15;
} // namespace

TfrmDopInfo::TfrmDopInfo(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmDopInfo"));
    setWindowTitle(QStringLiteral("Инструкция"));
    auto* lay = new QVBoxLayout(this);
    MemoTXT = new QPlainTextEdit(this);
    MemoTXT->setObjectName(QStringLiteral("MemoTXT"));
    MemoTXT->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoTXT->setTabChangesFocus(true);
    lay->addWidget(MemoTXT, 1);
    auto* form = new QFormLayout;
    leNumRS = ui::addLabeledEdit(form, QStringLiteral("leNumRS"), QStringLiteral("Стандарт:"));
    leNumRS->setMaxLength(100);
    cbTypeRep = new QComboBox(this);
    cbTypeRep->setObjectName(QStringLiteral("cbTypeRep"));
    cbTypeRep->addItems({QStringLiteral("58x30"), QStringLiteral("58x40")});
    form->addRow(QStringLiteral("Формат этикетки:"), cbTypeRep);
    lay->addLayout(form);
    auto* row = new QHBoxLayout;
    QPushButton* save = ui::namedButton(QStringLiteral("btnSave"), QStringLiteral("Сохранить"), this);
    QPushButton* print = ui::namedButton(QStringLiteral("btnPrint"), QStringLiteral("Печать"), this);
    print->setToolTip(QStringLiteral("Печать инструкции"));
    QPushButton* close = ui::namedButton(QStringLiteral("btnCancel"), QStringLiteral("Закрыть"), this);
    // Push buttons in a dialog are auto-default, and Enter in the standard field would click one
    // of them.
    for (QPushButton* b : {save, print, close})
        b->setAutoDefault(false);
    row->addWidget(print);
    row->addStretch();
    row->addWidget(save);
    row->addWidget(close);
    lay->addLayout(row);
    connect(save, &QPushButton::clicked, this, &TfrmDopInfo::btnSaveClick);
    connect(print, &QPushButton::clicked, this, &TfrmDopInfo::btnPrintClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    ui::orderTabsByLayout(this);
    connect(MemoTXT, &QPlainTextEdit::textChanged, this, &TfrmDopInfo::MemoTXTChange);
    // The limit depends on the format, so a new format has to recolour the text even though the
    // text itself is the same.
    connect(cbTypeRep, &QComboBox::currentIndexChanged, this, &TfrmDopInfo::MemoTXTChange);
    resize(420, 380);
}

int TfrmDopInfo::lineLimit() const {
    // Index 1 is "58x40" in the order the items were added; any other index, also -1 for no
    // choice, counts as 58x30.
    return cbTypeRep->currentIndex() == 1 ? kLines58x40 : kLines58x30;
}

void TfrmDopInfo::LoadElement(int goodsId) {
    m_goodsId = goodsId;
    db::Query q(QStringLiteral("SELECT note_work, psNum FROM tTovar WHERE ID=%1").arg(goodsId));
    q.exec();
    if (q.next()) {
        QString text = q.toString("note_work");
        // The editor works with bare LF; btnSaveClick puts the CR back, so a load and a save keep
        // the stored form.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        MemoTXT->setPlainText(text);
        leNumRS->setText(q.toString("psNum"));
    }
    // Called directly as well, so the colour is also set when no row was found and the text was
    // not touched.
    MemoTXTChange();
}

void TfrmDopInfo::MemoTXTChange() {
    QPalette p = MemoTXT->palette();
    // Blocks are lines ended by Enter; wrapping does not add any. With 14 lines the text is red
    // for 58x30 (limit 13) and goes back to the dialog's own text colour for 58x40 (limit 15).
    p.setColor(QPalette::Text,
               MemoTXT->document()->blockCount() > lineLimit() ? QColor(Qt::red) : palette().color(QPalette::Text));
    MemoTXT->setPalette(p);
}

void TfrmDopInfo::btnSaveClick() {
    // Stored with CR LF between lines, as the text always was.
    db::updateRow(
        QStringLiteral("tTovar"), m_goodsId,
        {{QStringLiteral("note_work"), MemoTXT->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"))},
         {QStringLiteral("psNum"), leNumRS->text()}});
}

QStringList TfrmDopInfo::printedLines() const {
    const QString text = MemoTXT->toPlainText();
    // Splitting an empty string would give one empty line, so empty text is made an empty list.
    // Blank lines inside the text are kept and use up the limit.
    QStringList lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    return lines.mid(0, lineLimit());
}

void TfrmDopInfo::btnPrintClick() {
    ui::ReportProject rep(PathApl + QStringLiteral("RepCenniks.html"));
    try {
        rep.selectReport(cbTypeRep->currentIndex() == 1 ? QStringLiteral("Instr58x40") : QStringLiteral("Instr58x30"));
    } catch (const ui::ReportError& e) {
        ShowMessage(e.text());
        return;
    }
    const QStringList lines = printedLines();
    // The parameters count from 1: a text of three lines sets Str1, Str2 and Str3.
    for (int n = 0; n < lines.size(); ++n)
        rep.setParam(QStringLiteral("Str%1").arg(n + 1), lines.at(n));
    const QString standard = leNumRS->text();
    rep.setParam(QStringLiteral("rsNumber"), standard);
    rep.setParam(QStringLiteral("PrintRS"), standard.isEmpty() ? QStringLiteral("0") : QStringLiteral("1"));
    rep.execute(this);
}

} // namespace lv::refbooks
