/*
 * Runs the production order window: header fields, a grid of product lines and the printed forms.
 * The grid is fed by gridSql and gridColumns, while showHeader and readHeader carry header values
 * between the record and the widgets. Line work goes through order(), whose operations answer with
 * a text that tell shows unless it is blank. After such work afterLines rereads the grid, the
 * totals and the caption, so the window follows what the record has stored. A full recalculation
 * needs the order stored first, and a changed discount is applied with the window's own save as a
 * callback.
 */
#include "production/UnitDocZakazPRM.h"

#include "core/kinds/Kinds.h"
#include "core/util/Format.h"
#include "core/util/Messages.h"
#include "core/util/Rounding.h"
#include "platform/DateEdit.h"
#include "platform/ModalRun.h"
#include "platform/SelectionEdit.h"
#include "platform/SplitButton.h"
#include "production/SakazPrint.h"
#include "production/UnitParamProd.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

namespace lv::production {

const QString TfrmDOCZakPro::kAskRecalcAll = QStringLiteral("Пересчитать все изделия?");
// Asked only for a line whose mode is above 0, because going back to automatic discards what was
// changed by hand.
const QString TfrmDOCZakPro::kAskAutomatic =
    QStringLiteral("Переход на атоматический рачет изделия приведет\rк ОТМЕНЕ всех сделанных ручных изменений\rпо "
                   "составу данной позиции изделия. ПРОДОЛЖИТЬ?");
const QString TfrmDOCZakPro::kAskManualPrice =
    QStringLiteral("Ручное изменение цены изделия приведет\rк НЕВОЗМОЖНОСТИ дальнейшего автоматического "
                   "расчета\rрасхода по данной позиции изделия. ПРОДОЛЖИТЬ?");

// The leading space is part of the text, so it can be appended straight to a caption.
const QString TfrmDOCZakPro::kReadOnlyMark = QStringLiteral(" (Только чтение)");

namespace {

// The mode pictures of a line: automatic (a green "А"), price by hand (an
// orange "Ц"), composition by hand (a red "С").
QIcon modeIcon(const QVariant& v) {
    // The three pictures are painted once, on the first call, and shared by every row afterwards.
    // That first call needs a running GUI application, because QPixmap cannot be used before one
    // exists.
    static const std::array<QIcon, 3> icons = [] {
        std::array<QIcon, 3> a;
        const QColor colors[] = {QColor(0x1e, 0x9e, 0x3a), QColor(0xe0, 0x8a, 0x00), QColor(0xc8, 0x20, 0x20)};
        const QString letters[] = {QStringLiteral("А"), QStringLiteral("Ц"), QStringLiteral("С")};
        for (int i = 0; i < 3; ++i) {
            QPixmap pm(16, 16);
            pm.fill(Qt::transparent);
            // The painter is declared after the pixmap and lives for one pass of the loop. The
            // icon takes its copy of the pixmap at the end of the pass.
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(colors[i]);
            p.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
            QFont f = p.font();
            f.setBold(true);
            f.setPixelSize(11);
            p.setFont(f);
            p.setPen(Qt::white);
            p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, letters[i]);
            a[size_t(i)] = QIcon(pm);
        }
        return a;
    }();
    const int i = v.toInt();
    // The stored mode is the index: 2 gives the red "С", while 3 or -1 gives an empty icon. A null
    // value converts to 0 and so shows as automatic.
    return i >= 0 && i < 3 ? icons[size_t(i)] : QIcon();
}

QToolButton* lineButton(const QString& name, const QString& text, const QString& hint, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

} // namespace

// The record created here must stay a ProdOrderRecord, since order() casts record() to that type
// without checking.
TfrmDOCZakPro::TfrmDOCZakPro(QWidget* parent) : TfrmDocWindow(std::make_unique<ProdOrderRecord>(), parent) {
    setObjectName(QStringLiteral("frmDOCZakPro"));
    btnAddSTR()->setObjectName(QStringLiteral("btnAddProdukt"));
    btnAddSTR()->setToolTip(QStringLiteral("Добавить строку"));
    // Lines are made products: one picked at a time, never a multiple choice.
    if (btnAddSTR()->count() > 1) {
        btnAddSTR()->itemAction(1)->setVisible(false);
        // Selecting item 0 keeps the button from staying on the item just hidden.
        btnAddSTR()->setIndex(0);
    }
    QWidget* pan = headerGrid()->parentWidget();
    const int row = headerRow();
    auto* line = new QHBoxLayout;
    cbState = new QComboBox(pan);
    cbState->setObjectName(QStringLiteral("cbState"));
    cbState->setToolTip(QStringLiteral("Состояние заказа"));
    cbState->addItems(ProdOrderRecord::stateNames());
    edtPO = new QLineEdit(pan);
    edtPO->setObjectName(QStringLiteral("edtPO"));
    edtSKIDKA = new QLineEdit(pan);
    edtSKIDKA->setObjectName(QStringLiteral("edtSKIDKA"));
    for (QLineEdit* e : {edtPO, edtSKIDKA}) {
        e->setAlignment(Qt::AlignRight);
        e->setMaximumWidth(100);
    }
    auto* stateCaption = new QLabel(QStringLiteral("Состояние:"), pan);
    stateCaption->setBuddy(cbState);
    auto* poCaption = new QLabel(QStringLiteral("Предоплата*:"), pan);
    poCaption->setBuddy(edtPO);
    auto* skCaption = new QLabel(QStringLiteral("Скидка, %:"), pan);
    skCaption->setBuddy(edtSKIDKA);
    line->addWidget(stateCaption);
    line->addWidget(cbState);
    line->addSpacing(16);
    line->addWidget(poCaption);
    line->addWidget(edtPO);
    line->addSpacing(16);
    line->addWidget(skCaption);
    line->addWidget(edtSKIDKA);
    line->addStretch();
    // A column span of -1 stretches the row to the right edge of the grid, however many columns
    // the header has.
    headerGrid()->addLayout(line, row, 0, 1, -1);

    btnReCalcAll = lineButton(QStringLiteral("btnReCalcAll"), QStringLiteral("Пересчитать все"),
                              QStringLiteral("Пересчитать все"), this);
    btnProperty = lineButton(QStringLiteral("btnProperty"), QStringLiteral("Дополнительно"),
                             QStringLiteral("Редактировать дополнительные параметры изделия"), this);
    lineTools()->addWidget(btnProperty);
    lineTools()->addWidget(btnReCalcAll);

    // The order's total in the accounting currency, though it is no priced
    // document of the base's kind.
    for (const char* name : {"LabWseo", "stWsego", "nameVal"})
        if (auto* l = findChild<QLabel*>(QString::fromLatin1(name)))
            l->setVisible(true);

    lePometka = new QLineEdit(this);
    lePometka->setObjectName(QStringLiteral("lePometka"));
    lePometka->setMaxLength(150);
    cbRpintKoment = new QCheckBox(QStringLiteral("Печать комментария"), this);
    cbRpintKoment->setObjectName(QStringLiteral("cbRpintKoment"));
    cbRpintKoment->setToolTip(QStringLiteral("Печать комментария на бланке заказа"));
    auto* markCaption = new QLabel(QStringLiteral("Пометка:"), this);
    markCaption->setBuddy(lePometka);
    // Inserting at 0, 1 and 2 puts the mark and the check box ahead of whatever the bottom bar
    // already holds. The stretch of 1 lets the mark field take up the free width.
    bottomTools()->insertWidget(0, markCaption);
    bottomTools()->insertWidget(1, lePometka, 1);
    bottomTools()->insertWidget(2, cbRpintKoment);

    // The four printed forms, from the stored lines and the header as shown.
    const std::pair<const char*, const char*> forms[] = {{"N_MaterialPRN", "Материалы"},
                                                         {"N_SakazPRN", "Заказ (Ф-1)"},
                                                         {"N_SakazPRN_F2", "Заказ (Ф-2)"},
                                                         {"N1", "Материалы с ценами"}};
    // The position in forms serves as the menu index and as the item number given to sakazForm, so
    // the order must match sakazform::Item. For example, i = 3 is "Материалы с ценами" and equals
    // MaterialsPriced. Reordering one without the other would print the wrong form.
    for (int i = 0; i < 4; ++i) {
        addPrintForm(QString::fromUtf8(forms[i].second), [this, i] {
            if (!printAllowed())
                return;
            // Starts from the stored header and then overwrites the fields that the window shows,
            // so edits not yet saved are printed too. Fields not overwritten, such as the
            // discount, keep their stored values.
            SakazPrintHeader h = SakazPrintHeader::stored(record().id());
            h.number = edtNumDoc()->text();
            h.date = dtDateDoc()->dateTime();
            h.pometka = lePometka->text();
            h.koment = leKoment()->text();
            h.printKoment = cbRpintKoment->isChecked();
            // Without a counterparty field the stored counterparty stays in place.
            if (ui::SelectionEdit* ka = refEdit(QStringLiteral("id_ka")))
                h.ka = ka->elementId();
            h.summaText = stWsego()->text();
            h.prepayText = edtPO->text();
            // The lambda holds h by reference, so it may run only while this handler is still
            // active.
            runReport([&h, i] { return sakazForm(i, h); });
        });
        // The action exists only after addPrintForm has added it. Using i here also assumes that
        // the menu held no items before this loop.
        printButton()->itemAction(i)->setObjectName(QString::fromLatin1(forms[i].first));
    }

    // The print-comment box is left out: its state is read when a form is printed, and readHeader
    // does not store it.
    for (QWidget* w : std::initializer_list<QWidget*>{cbState, edtPO, edtSKIDKA, lePometka})
        watch(w);
    connect(btnReCalcAll, &QToolButton::clicked, this, &TfrmDOCZakPro::btnReCalcAllClick);
    connect(btnProperty, &QToolButton::clicked, this, &TfrmDOCZakPro::btnPropertyClick);
    connect(edtSKIDKA, &QLineEdit::editingFinished, this, &TfrmDOCZakPro::edtSKIDKAExit);
    // Enter in the discount goes on to the lines it applies to.
    connect(edtSKIDKA, &QLineEdit::returnPressed, this, [this] { TabDoc()->setFocus(Qt::OtherFocusReason); });
}

QString TfrmDOCZakPro::gridSql() const {
    // The left join keeps a line whose product has no row in tTovar; its code is then null.
    // fl_auto is selected twice, once under the name NPP, and both names have a column in
    // gridColumns.
    return QStringLiteral("SELECT T1.ID as idStr, T1.id_product_bas, T1.fl_auto as NPP, T1.fl_auto, TT.kod, "
                          "T1.name_prod, T1.kolvo, T1.cena, T1.summa, T1.str_dop_info as DopParam FROM tPRMDocSakTab "
                          "T1 LEFT JOIN tTovar TT ON T1.id_product_bas=TT.ID WHERE T1.id_doc=%1 ORDER BY T1.ID")
        .arg(record().id());
}

std::vector<ui::QueryRowsModel::Column> TfrmDOCZakPro::gridColumns() const {
    using C = ui::QueryRowsModel::Column;
    C mode{QStringLiteral("fl_auto"), QStringLiteral("А"), 3};
    mode.icon = modeIcon;
    // Field names must match the aliases in gridSql. btnPropertyClick reads idStr from the current
    // row, so that column has to remain even though it has no title or width.
    return {C{QStringLiteral("idStr"), {}, 0, {}, true},
            C{QStringLiteral("id_product_bas"), {}, 0, {}, true},
            C{QStringLiteral("NPP"), {}, 0, {}, true},
            mode,
            C{QStringLiteral("kod"), QStringLiteral("Код"), 7},
            C{QStringLiteral("name_prod"), QStringLiteral("Наименование"), 30},
            C{QStringLiteral("kolvo"), QStringLiteral("Кол-во"), 7, QStringLiteral("#0.###")},
            C{QStringLiteral("cena"), QStringLiteral("Цена"), 10, QStringLiteral("#,##0.00")},
            C{QStringLiteral("summa"), QStringLiteral("Сумма"), 11, QStringLiteral("#,##0.00")},
            C{QStringLiteral("DopParam"), QStringLiteral("Дополнительно"), 30}};
}

// Quantity and price are the cells typed in place; the mode and DopParam cells act through
// cellCommand instead.
bool TfrmDOCZakPro::editableField(const QString& field) const {
    return field == QLatin1String("kolvo") || field == QLatin1String("cena");
}

// Gives an empty string when the cell was dealt with here or the user declined, and nullopt when
// this method has no objection or nothing to do.
std::optional<QString> TfrmDOCZakPro::cellCommand(int key, const QString& field) {
    if (field == QLatin1String("fl_auto")) {
        // A line already in mode 0 has no manual changes to lose, so neither the question nor the
        // recalculation comes up.
        if (order().lineMode(key) > 0 && AskYesNo(kAskAutomatic, MsgType::Warning)) {
            tell(order().setAutomatic(key));
            afterLines();
        }
        return QString();
    }
    if (field == QLatin1String("DopParam")) {
        btnPropertyClick();
        return QString();
    }
    // The warning appears only while the line is automatic. In mode 0 a refusal ends here, whereas
    // a line in mode 1 or 2 goes on without being asked again.
    if (field == QLatin1String("cena") && order().lineMode(key) == 0 && !AskYesNo(kAskManualPrice, MsgType::Warning))
        return QString();
    return std::nullopt;
}

void TfrmDOCZakPro::tell(const QString& refused) {
    if (!refused.trimmed().isEmpty())
        ShowMessage(refused);
}

// The caption is renewed along with the grid and totals because changing lines can unpost the
// order.
void TfrmDOCZakPro::afterLines() {
    refreshTab();
    updateTotals();
    updateCaption();
}

void TfrmDOCZakPro::showHeader() {
    const ProdOrderRecord& r = order();
    // Keeps the index within the three states: a stored 7 selects the last one and -1 the first.
    cbState->setCurrentIndex(std::clamp(r.value(QStringLiteral("state")).toInt(), 0, 2));
    const double po = r.value(QStringLiteral("predoplata")).toDouble();
    // Zero is shown as an empty field, and readHeader turns an empty field back into zero, so the
    // value survives the round trip.
    edtPO->setText(po == 0 ? QString() : formatFloat(QStringLiteral("0.00"), po));
    const double sk = r.value(QStringLiteral("skidka")).toDouble();
    edtSKIDKA->setText(sk == 0 ? QString() : formatFloat(QStringLiteral("0.00"), sk));
    lePometka->setText(r.value(QStringLiteral("pometka")).toString());
}

QString TfrmDOCZakPro::readHeader() {
    ProdOrderRecord& r = order();
    r.setValue(QStringLiteral("state"), cbState->currentIndex());
    bool ok = false;
    const double po = parseNumber(edtPO->text().trimmed(), &ok);
    // Text that does not parse as a number is stored as 0 rather than refused.
    r.setValue(QStringLiteral("predoplata"), ok ? po : 0.0);
    r.setValue(QStringLiteral("skidka"), ProdOrderRecord::parseDiscount(edtSKIDKA->text()));
    r.setValue(QStringLiteral("pometka"), lePometka->text());
    return {};
}

void TfrmDOCZakPro::showTotals(const LineTotals&) {
    // The passed totals are ignored; the sum comes from the order's own lines, rounded to two
    // places. The printed forms take their total from this label, so they show the same figure.
    stWsego()->setText(formatFloat(QStringLiteral("0.00"), roundTo(order().linesTotal(), 2)));
}

void TfrmDOCZakPro::setKindReadOnly(bool readOnly) {
    for (QWidget* w : std::initializer_list<QWidget*>{cbState, edtPO, edtSKIDKA, lePometka, btnReCalcAll, btnProperty})
        w->setEnabled(!readOnly);
}

void TfrmDOCZakPro::btnReCalcAllClick() {
    if (record().isReadOnly())
        return;
    if (!AskYesNo(kAskRecalcAll, MsgType::Warning))
        return;
    RecalcAllSTR();
}

// Asks nothing and does not check for read-only; btnReCalcAllClick does both before calling it.
// Lines are calculated from the database, so an order that cannot be stored stops here.
void TfrmDOCZakPro::RecalcAllSTR() {
    if (!ensureStored())
        return;
    tell(order().calculate());
    afterLines();
}

void TfrmDOCZakPro::btnPropertyClick() {
    // An unsaved order or an empty grid has no line id to open.
    if (record().isReadOnly() || record().isNew() || TabDoc()->isEmpty())
        return;
    // The id is taken before the dialog runs, so the later recalculation targets this line
    // whatever happens to the grid's current row.
    const int key = TabDoc()->currentValue(QStringLiteral("idStr")).toInt();
    TfrmParamProd dlg(this);
    // The dialog reaches the order only through these four callbacks, which are installed before
    // the line is loaded.
    dlg.setBeforeChange([this] { return order().beginLineChange(); });
    dlg.setCalculate([this](int line) { tell(order().calculate({line})); });
    dlg.setBarcodeWriter([this](int line, const QString& code) { return order().setLineBarcode(line, code); });
    dlg.setNameWriter([this](int line, const QString& name) { return order().setLineName(line, name); });
    dlg.LoadLine(key);
    ui::execDialog(dlg);
    if (dlg.isChanged())
        tell(order().calculate({key}));
    // Runs even when isChanged() is false, because the callbacks may already have altered the
    // line's name, barcode or figures.
    afterLines();
}

void TfrmDOCZakPro::edtSKIDKAExit() {
    if (record().isReadOnly() || edtSKIDKA->text().trimmed().isEmpty())
        return;
    const double v = ProdOrderRecord::parseDiscount(edtSKIDKA->text());
    edtSKIDKA->setText(v == 0 ? QString() : formatFloat(QStringLiteral("0.00"), v));
    // Leaving the field can be signalled more than once for the same text, for instance by Enter
    // and then by the focus moving. Comparing with the last discount keeps an unchanged value from
    // starting another calculation.
    if (v == order().lastDiscount())
        return;
    // The calculation reads the discount from the stored header.
    tell(order().applyDiscount(v, [this] { return btnSaveClick(); }));
    afterLines();
}

} // namespace lv::production
