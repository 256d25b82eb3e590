/*
 * Builds and runs a small dialog that edits one record of three kinds: units of measure, projects
 * or users. The constructor makes all the widgets, and SetKindSpr then shows the ones the kind
 * needs and remembers the kind in m_kind. LoadRecord and btnSaveClick pass m_kind to loadEditSpr
 * and saveEditSpr, so the kind must be set before either runs. The ID in m_id ties loading and
 * saving together; below 0 it means a new record.
 */
#include "refbooks/UnitEditSpr.h"

#include "core/util/Messages.h"
#include "platform/FormParts.h"
#include "refbooks/EditSprLogic.h"
#include "shell/Dispatch.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lv::refbooks {

using namespace shell;

TfrmEditSpr::TfrmEditSpr(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmEditSpr"));
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    const char* names[3] = {"leF1", "leF2", "leF3"};
    for (int i = 0; i < 3; ++i) {
        m_f[i] = ui::addLabeledEdit(form, QString::fromLatin1(names[i]), QString());
        // The label comes from the form layout, so SetKindSpr can later change its text and hide
        // it together with its field.
        m_label[i] = qobject_cast<QLabel*>(form->labelForField(m_f[i]));
    }
    m_level = new QComboBox(this);
    m_level->setObjectName(QStringLiteral("cbUroven"));
    // The position in this list is the access level itself: btnSaveClick saves the index and
    // LoadRecord selects by it. "Администратор" is 0 and "Кассир" is 3, so reordering the items
    // would change the meaning of stored users.
    m_level->addItems({QStringLiteral("Администратор"), QStringLiteral("Опытный пользователь"),
                       QStringLiteral("Пользователь"), QStringLiteral("Кассир")});
    m_levelLabel = new QLabel(QStringLiteral("Уровень доступа:"), this);
    form->addRow(m_levelLabel, m_level);
    lay->addLayout(form);
    lay->addStretch();
    auto [save, cancel] = ui::addSaveCancel(lay, this);
    connect(save, &QPushButton::clicked, this, &TfrmEditSpr::btnSaveClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The level list is made before the fields it follows: without this Tab
    // would go from the full name straight to "Сохранить", and a level chosen
    // by the keyboard would go to the wrong control.
    ui::orderTabsByLayout(this);
}

void TfrmEditSpr::SetKindSpr(int kind) {
    m_kind = kind;
    QString captions[3];
    int height = 160;
    if (kind == spr::OKEI) {
        captions[0] = QStringLiteral("Код:");
        captions[1] = QStringLiteral("Наименование:");
        captions[2] = QStringLiteral("Полное наименование:");
        height = 200;
    } else if (kind == spr::Proect) {
        captions[0] = QStringLiteral("Наименование:");
        captions[1] = QStringLiteral("Комментарий:");
    } else if (kind == spr::User) {
        captions[0] = QStringLiteral("Имя:");
        captions[1] = QStringLiteral("Пароль:");
        captions[2] = QStringLiteral("Полное имя пользователя:");
        height = 240;
        m_f[1]->setEchoMode(QLineEdit::Password);
    }
    // An empty caption hides the row. A project sets two captions, so its third label and field
    // disappear.
    for (int i = 0; i < 3; ++i) {
        m_label[i]->setText(captions[i]);
        m_label[i]->setVisible(!captions[i].isEmpty());
        m_f[i]->setVisible(!captions[i].isEmpty());
    }
    m_level->setVisible(kind == spr::User);
    m_levelLabel->setVisible(kind == spr::User);
    resize(385, height);
}

void TfrmEditSpr::LoadRecord(int id) {
    m_id = id;
    m_level->setCurrentIndex(0);
    m_f[0]->setFocus();
    if (id < 0)
        return;
    const auto v = loadEditSpr(m_kind, id);
    if (!v) {
        ShowMessage(QStringLiteral("Ошибка при передаче параметра!"));
        return;
    }
    m_f[0]->setText(v->f1);
    m_f[1]->setText(v->f2);
    m_f[2]->setText(v->f3);
    // A stored level outside the list is pulled to the nearest end: 7 selects 3, and -1 selects 0.
    m_level->setCurrentIndex(qBound(0, v->level, 3));
    // Only the password's hash is stored: an empty field keeps it.
    if (m_kind == spr::User)
        m_f[1]->setPlaceholderText(QStringLiteral("(не изменять)"));
}

void TfrmEditSpr::btnSaveClick() {
    const EditSprSave r =
        saveEditSpr(m_kind, m_id, {m_f[0]->text(), m_f[1]->text(), m_f[2]->text(), m_level->currentIndex()});
    if (r.outcome != EditSprSave::Saved) {
        ShowMessage(editSprMessage(r.outcome));
        return;
    }
    // Set before the dialog closes, so that the caller can read the ID of a newly added record
    // from RecordID().
    m_id = r.id;
    accept();
}

} // namespace lv::refbooks
