/*
 * Shows one user's settings on three pages and writes them back on request. The constructor builds
 * the widgets, then edtUserChange settles whose settings are shown and passes them from
 * loadUserDefaults to showValues; saving takes the reverse way through shownValues. A chosen
 * element lives in its read-only field as a pair, the ID in the tag and the name in the text.
 * Without the right to the users, the window is confined to the current user's own defaults, and
 * that right is asked for again when loading, saving and choosing a user.
 */
#include "shell/UnitDefOptions.h"

#include "core/app/Access.h"
#include "core/app/Globals.h"
#include "core/services/Rights.h"
#include "core/util/Messages.h"
#include "platform/CheckList.h"
#include "platform/FormParts.h"
#include "shell/Dispatch.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace lv::shell {

namespace {

// Where the element of a code is chosen: a reference list (through the
// dispatcher) or, for price types, the small list picker.
struct ElementPicker {
    int sprKind = 0; // 0: the list picker
    int listKind = 0;
};

// Codes without a case of their own fall to the price type list, so a new element code backed by a
// reference list needs a case here.
ElementPicker pickerOf(int code) {
    switch (code) {
    case defopt::SkladPrichod:
    case defopt::SkladRaschod:
        return {spr::Sklad, 0};
    case defopt::KontraPrichod:
    case defopt::KontraRaschod:
        return {spr::Kontra, 0};
    case defopt::ProectPrichod:
    case defopt::ProectRaschod:
        return {spr::Proect, 0};
    default:
        return {0, listkind::TypeCena};
    }
}

// The captions follow right::Index from 0, so the position of a tick in the list is the index of
// the right it stands for.
QStringList rightCaptions() {
    QStringList c;
    for (int i = 0; i < right::Count; ++i)
        c << rightCaption(static_cast<right::Index>(i));
    return c;
}

const QString kRestart = QStringLiteral("Для вступления некоторых изменений,\rтребуется перезагрузить программу!");

} // namespace

// The pages have to be built before the closing call of edtUserChange, which writes into their
// widgets. The order in which they are added also matters, since they are later hidden by index.
TfrmDefOptions::TfrmDefOptions(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmDefOptions"));
    setWindowTitle(QStringLiteral("Настройки пользователя"));

    auto* root = new QVBoxLayout(this);
    auto* userRow = new QHBoxLayout;
    auto* userLabel = new QLabel(QStringLiteral("Пользователь:"), this);
    userLabel->setObjectName(QStringLiteral("lblUser"));
    m_edtUser = new QLineEdit(this);
    m_edtUser->setObjectName(QStringLiteral("edtUser"));
    m_edtUser->setReadOnly(true);
    userLabel->setBuddy(m_edtUser);
    m_btnSelUser = ui::toolButton(QStringLiteral("btnSelUser"), QStringLiteral("Выбрать пользователя"),
                                  QStyle::SP_DirOpenIcon, this);
    userRow->addWidget(userLabel);
    userRow->addWidget(m_edtUser, 1);
    userRow->addWidget(m_btnSelUser);
    root->addLayout(userRow);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pcOptions"));
    m_pages->addTab(buildDefaultsPage(), QStringLiteral("Значения по умолчанию"));
    m_pages->addTab(buildParamsPage(), QStringLiteral("Параметры"));
    m_pages->addTab(buildRightsPage(), QStringLiteral("Доступ к документам"));
    root->addWidget(m_pages, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_btnSave = ui::namedButton(QStringLiteral("btnSave"), QStringLiteral("Сохранить"), this);
    m_btnCancel = ui::namedButton(QStringLiteral("btnCancel"), QStringLiteral("Закрыть"), this);
    buttons->addWidget(m_btnSave);
    buttons->addWidget(m_btnCancel);
    root->addLayout(buttons);

    connect(m_btnSave, &QPushButton::clicked, this, &TfrmDefOptions::btnSaveClick);
    connect(m_btnCancel, &QPushButton::clicked, this, &TfrmDefOptions::btnCancelClick);
    connect(m_btnSelUser, &QToolButton::clicked, this, &TfrmDefOptions::btnSelUserClick);
    // A user chosen in the users' list: his settings are shown.
    connect(m_edtUser, &QLineEdit::textChanged, this, &TfrmDefOptions::edtUserChange);

    // FormCreate: the current user, and for anyone but an administrator
    // nothing but his own defaults.
    {
        // The text is set before the tag here. Unblocked, textChanged would run edtUserChange
        // while the field did not yet carry the user's ID.
        const QSignalBlocker block(m_edtUser);
        m_edtUser->setText(gUser.Login);
        ui::setTag(m_edtUser, gUser.ID);
    }
    // The two pages are only hidden: their widgets exist, and showValues and shownValues still
    // work with them.
    if (!mayDo(Guarded::Users)) {
        userLabel->hide();
        m_edtUser->hide();
        m_btnSelUser->hide();
        m_pages->setTabVisible(2, false);
        m_pages->setTabVisible(1, false);
    }
    // The blocked signal loaded nothing, so the first load is started by hand.
    edtUserChange();
}

// Codes start at 1 and the arrays at 0, so code 3 lands in slot 2. The field is read-only because
// typed text would have no ID to go with it; a value comes in through the button.
QWidget* TfrmDefOptions::elementRow(int code, const QString& editName, const QString& caption,
                                    const QString& buttonName) {
    auto* row = new QWidget;
    auto* lay = new QHBoxLayout(row);
    lay->setContentsMargins(0, 0, 0, 0);
    auto* edit = new QLineEdit(row);
    edit->setObjectName(editName);
    edit->setReadOnly(true);
    edit->setAccessibleName(caption);
    QToolButton* b = ui::toolButton(buttonName, QStringLiteral("Выбрать"), QStyle::SP_DirOpenIcon, row);
    lay->addWidget(edit, 1);
    lay->addWidget(b);
    m_edits[code - 1] = edit;
    m_pickers[code - 1] = b;
    connect(b, &QToolButton::clicked, this, [this, code] { pickElement(code); });
    return row;
}

QWidget* TfrmDefOptions::buildDefaultsPage() {
    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);
    const auto group = [&](const QString& title,
                           std::initializer_list<std::tuple<int, const char*, QString, const char*>> rows) {
        auto* box = new QGroupBox(title, page);
        auto* form = new QFormLayout(box);
        for (const auto& [code, edit, caption, button] : rows) {
            QWidget* row = elementRow(code, QString::fromLatin1(edit), caption, QString::fromLatin1(button));
            auto* label = new QLabel(caption, box);
            // elementRow has just filled this slot, which is why the row is made before its label.
            label->setBuddy(m_edits[code - 1]);
            form->addRow(label, row);
        }
        lay->addWidget(box);
    };
    // showValues and shownValues visit the slots of codes 1 to 8 without a null check, so a row
    // must exist for each of those codes across the two groups.
    group(QStringLiteral("Документы прихода:"),
          {{defopt::SkladPrichod, "leSkladPost", QStringLiteral("Склад (Склад готовой продукции):"), "btnAddScladPost"},
           {defopt::KontraPrichod, "leKAPost", QStringLiteral("Контрагент:"), "btnAddKAPost"},
           {defopt::ProectPrichod, "leProectPost", QStringLiteral("Проект:"), "btnAddProectPost"},
           {defopt::TypeCenaPrichod, "leTypeCenPost", QStringLiteral("Тип цены поступления:"), "SpeedButton1"}});
    group(QStringLiteral("Документы расхода:"),
          {{defopt::SkladRaschod, "leSkladReal", QStringLiteral("Склад:"), "SpeedButton3"},
           {defopt::KontraRaschod, "leKAReal", QStringLiteral("Контрагент:"), "btnAddKAReal"},
           {defopt::ProectRaschod, "leProectReal", QStringLiteral("Проект:"), "btnAddProectReal"},
           {defopt::TypeCenaRaschod, "leTypeCenReal", QStringLiteral("Тип цены продажи:"), "SpeedButton2"}});
    lay->addStretch();
    return page;
}

QWidget* TfrmDefOptions::buildParamsPage() {
    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);
    auto* priceRow = new QHBoxLayout;
    auto* priceLabel = new QLabel(QStringLiteral("1. Изменение цены продажи "), page);
    m_cbEditCenReal = new QComboBox(page);
    m_cbEditCenReal->setObjectName(QStringLiteral("cbEditCenReal"));
    // The order carries meaning: index 0 is read and written as forbidden, index 1 as allowed.
    m_cbEditCenReal->addItems({QStringLiteral("Запрещено"), QStringLiteral("Разрешено")});
    priceLabel->setBuddy(m_cbEditCenReal);
    priceRow->addWidget(priceLabel);
    priceRow->addWidget(m_cbEditCenReal);
    priceRow->addStretch();
    lay->addLayout(priceRow);

    auto* reportLabel = new QLabel(QStringLiteral("2. Доступность отчетов"), page);
    // The flags of `reports` are matched to these captions by position, so inserting or moving one
    // changes what the stored flags mean.
    m_cbReport =
        new ui::CheckList(QStringLiteral("cbReport"),
                          {QStringLiteral("Остатки товара на складе"), QStringLiteral("Отчет по движению товара"),
                           QStringLiteral("Оказанные услуги"), QStringLiteral("Отчет по скидкам"),
                           QStringLiteral("Взаиморасчеты с контрагентами"), QStringLiteral("Отчет по производству")},
                          page);
    reportLabel->setBuddy(m_cbReport);
    lay->addWidget(reportLabel);
    lay->addWidget(m_cbReport);

    const auto box = [page, lay](const char* name, const QString& caption) {
        auto* b = new QCheckBox(caption, page);
        b->setObjectName(QString::fromLatin1(name));
        lay->addWidget(b);
        return b;
    };
    m_cbDisablePribCalc = box("cbDisablePribCalc", QStringLiteral("Запрет на расчет прибыли"));
    m_cbFreeQ = box("cbFreeQ", QStringLiteral("Запрет на произвольный запрос"));
    m_cbFreeCom = box("cbFreeCom", QStringLiteral("Запрет на команду модификации БД"));
    lay->addStretch();
    return page;
}

QWidget* TfrmDefOptions::buildRightsPage() {
    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);
    auto* grid = new QGridLayout;
    // The position in this array is the index into UserDefaults::documents, so the order must
    // match the one used there.
    const std::array<std::pair<const char*, QString>, 4> lists = {
        std::pair{"cbDocPost", QStringLiteral("1. Поступление ТМЦ")},
        std::pair{"cbDocReal", QStringLiteral("2. Реализация ТМЦ")},
        std::pair{"cbDocSakaz", QStringLiteral("3. ЗАКАЗ на пр-во")},
        std::pair{"cbDocVozwratPok", QStringLiteral("4. Возврат от покуп.")}};
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(lists[i].second, page);
        m_docRights[i] = new ui::CheckList(QString::fromLatin1(lists[i].first), rightCaptions(), page);
        label->setBuddy(m_docRights[i]);
        // Two lists to a row, each label above its list: for i = 3 the label goes to row 2, column
        // 1 and the list to row 3, column 1.
        grid->addWidget(label, (i / 2) * 2, i % 2);
        grid->addWidget(m_docRights[i], (i / 2) * 2 + 1, i % 2);
    }
    lay->addLayout(grid);
    m_cbEnPrnNoProvDOC = new QCheckBox(QStringLiteral("Печать непроведенных документов"), page);
    m_cbEnPrnNoProvDOC->setObjectName(QStringLiteral("cbEnPrnNoProvDOC"));
    lay->addWidget(m_cbEnPrnNoProvDOC);
    lay->addStretch();
    return page;
}

QSize TfrmDefOptions::sizeHint() const {
    // Widens the hint to at least 560 pixels; the 0 leaves the height as the layout computes it.
    return QWidget::sizeHint().expandedTo(QSize(560, 0));
}

// ---------------------------------------------------------------------------

void TfrmDefOptions::edtUserChange() {
    // Nobody but an administrator looks at another user's settings.
    m_userId = mayDo(Guarded::Users) ? ui::tagOf(m_edtUser) : gUser.ID;
    // Whatever was edited but not saved for the previous user is overwritten. `m_userId` is kept
    // so that saving goes to the user whose values were loaded.
    showValues(loadUserDefaults(m_userId));
}

// Counterpart of shownValues: a setting added to one must be added to the other.
void TfrmDefOptions::showValues(const UserDefaults& d) {
    for (int code = 1; code <= 8; ++code) {
        const TElementRef& e = d.element(code);
        ui::setTag(m_edits[code - 1], e.ID);
        // An ID of 0 or less means nothing is chosen, so the field stays blank whatever name came
        // with it.
        m_edits[code - 1]->setText(e.ID > 0 ? e.Name : QString());
    }
    m_cbEditCenReal->setCurrentIndex(d.mayChangeSalePrice ? 1 : 0);
    m_cbReport->setFlags(d.reports);
    m_cbDisablePribCalc->setChecked(d.noProfitCalc);
    m_cbFreeQ->setChecked(d.noFreeQuery);
    m_cbFreeCom->setChecked(d.noChangingQuery);
    m_cbEnPrnNoProvDOC->setChecked(d.printUnposted);
    for (size_t i = 0; i < m_docRights.size(); ++i)
        m_docRights[i]->setFlags(d.documents[i]);
}

// Starts from a fresh UserDefaults, so a setting not read back from its widget would be saved with
// its initial value and not with the one loaded.
UserDefaults TfrmDefOptions::shownValues() const {
    UserDefaults d;
    for (int code = 1; code <= 8; ++code)
        d.element(code) = TElementRef{ui::tagOf(m_edits[code - 1]), m_edits[code - 1]->text()};
    d.mayChangeSalePrice = m_cbEditCenReal->currentIndex() == 1;
    d.reports = m_cbReport->flags();
    d.noProfitCalc = m_cbDisablePribCalc->isChecked();
    d.noFreeQuery = m_cbFreeQ->isChecked();
    d.noChangingQuery = m_cbFreeCom->isChecked();
    d.printUnposted = m_cbEnPrnNoProvDOC->isChecked();
    for (size_t i = 0; i < m_docRights.size(); ++i)
        d.documents[i] = m_docRights[i]->flags();
    return d;
}

void TfrmDefOptions::btnSaveClick() {
    // Without a user ID there is no one to save for, and the click does nothing.
    if (m_userId <= 0)
        return;
    // Parameters and rights are an administrator's to change.
    saveUserDefaults(m_userId, shownValues(), mayDo(Guarded::Users));
    m_changed = false;
}

void TfrmDefOptions::btnCancelClick() {
    ui::closeMdiWindow(this);
}

// The choice comes back through `m_edtUser`, not through a return value. Whoever fills the field
// must set the tag before the text, because edtUserChange reads the tag as soon as the text
// changes.
void TfrmDefOptions::btnSelUserClick() {
    if (!mayDo(Guarded::Users))
        return;
    const int owner = ui::tagOf(this);
    // A new list is opened only when gFindSelSpr reports false for this owner and field.
    if (!gFindSelSpr(owner, spr::User, m_edtUser))
        gOpenSpr(spr::User, mode::SelectOne, m_edtUser, owner);
}

// Works in two ways. For a reference list the field itself is handed over to be filled; for a
// price type pickFromList returns the choice and the field is filled here.
void TfrmDefOptions::pickElement(int code) {
    const ElementPicker p = pickerOf(code);
    QLineEdit* edit = m_edits[code - 1];
    if (p.sprKind != 0) {
        const int owner = ui::tagOf(this);
        if (!gFindSelSpr(owner, p.sprKind, edit))
            gOpenSpr(p.sprKind, mode::SelectOne, edit, owner);
        return;
    }
    // No choice, or one without a positive ID, leaves the field with its former element.
    if (const std::optional<ListChoice> c = pickFromList(p.listKind, 0, this); c && c->id > 0) {
        ui::setTag(edit, c->id);
        edit->setText(c->text);
    }
}

void TfrmDefOptions::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The first page is brought up on the first showing only; after a hide and show the user finds
    // the page he left.
    if (!m_shownOnce) {
        m_shownOnce = true;
        m_pages->setCurrentIndex(0);
    }
}

void TfrmDefOptions::closeEvent(QCloseEvent* e) {
    if (!m_changed)
        ShowMessage(kRestart);
    // Accepted in either case, so the message informs but can't keep the window open.
    e->accept();
}

} // namespace lv::shell
