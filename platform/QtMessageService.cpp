/*
 * Puts messages, questions, text prompts and file choosers on screen as modal dialogs and turns
 * what the user did into plain return values. Dialogs get their parent from parentWindow(), and
 * the two message boxes are widened to their caption just before they run. A cancelled prompt
 * comes back as std::nullopt and a cancelled file or folder choice as an empty string, so callers
 * test the value and need no separate flag. No state is kept between calls.
 */
#include "platform/QtMessageService.h"

#include "platform/ModalRun.h"
#include "platform/WindowFit.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>

namespace lv::ui {

namespace {
QWidget* parentWindow() {
    return dialogParent();
}

// Qt sizes a box by its text and buttons and fixes that size when it shows:
// a short text under "Предупреждение" would cut the caption. A spacer as
// wide as the caption needs keeps it whole.
void widenToCaption(QMessageBox& box) {
    // The spacer goes into the box's own grid layout. If the box is laid out in some other way, it
    // is left at its natural width.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const QMargins m = grid->contentsMargins();
    // The spacer stands inside the margins, so they come off the width: a caption needing 300 with
    // margins of 10 on both sides gives a spacer of 280. It takes a new last row across all
    // columns, which leaves the text and buttons in their cells, and the layout then owns it.
    const int need = captionWidth(&box) - m.left() - m.right();
    if (need > 0)
        grid->addItem(new QSpacerItem(need, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

QString defaultCaption(MsgType type) {
    switch (type) {
    case MsgType::Information:
        return QStringLiteral("Информация");
    case MsgType::Warning:
        return QStringLiteral("Предупреждение");
    case MsgType::Error:
        return QStringLiteral("Ошибка");
    case MsgType::Confirmation:
        return QStringLiteral("Подтверждение");
    }
    // Reached only by a value outside the cases above.
    return {};
}
} // namespace

void QtMessageService::showMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), displayText(text), QMessageBox::Ok,
                    parentWindow());
    widenToCaption(box);
    box.exec();
}

MsgResult QtMessageService::messageDlg(const QString& text, MsgType type, MsgButtons buttons, const QString& caption) {
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (type) {
    case MsgType::Information:
        icon = QMessageBox::Information;
        break;
    case MsgType::Warning:
        icon = QMessageBox::Warning;
        break;
    case MsgType::Error:
        icon = QMessageBox::Critical;
        break;
    case MsgType::Confirmation:
        icon = QMessageBox::Question;
        break;
    }
    QMessageBox box(icon, caption.isEmpty() ? defaultCaption(type) : caption, displayText(text), QMessageBox::NoButton,
                    parentWindow());
    // A pointer stays null when its button is not part of the box; the tests after exec() rely on
    // that.
    QPushButton* yes = nullptr;
    QPushButton* no = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    switch (buttons) {
    case MsgButtons::Ok:
        ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        break;
    case MsgButtons::OkCancel:
        ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
        break;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoDefaultNo:
        yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
        no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
        if (buttons == MsgButtons::YesNoDefaultNo) {
            // Enter and Escape both land on No, so agreeing takes a deliberate choice. For plain
            // YesNo the default is left to Qt.
            box.setDefaultButton(no);
            box.setEscapeButton(no);
        }
        break;
    case MsgButtons::YesNoCancel:
        yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
        no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
        cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
        break;
    }
    widenToCaption(box);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // Without the check of clicked, a null clicked button would equal the null pointer of a button
    // that was not added.
    if (clicked && clicked == yes)
        return MsgResult::Yes;
    if (clicked && clicked == no)
        return MsgResult::No;
    if (clicked && clicked == ok)
        return MsgResult::Ok;
    // A yes/no question that ended without a known button counts as No, since its callers are not
    // offered Cancel.
    if (buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoDefaultNo)
        return MsgResult::No;
    // A click on Cancel has no test of its own and ends here, as does a box closed without a
    // button. OkCancel and YesNoCancel give Cancel, while a box with OK alone gives Ok however it
    // was closed.
    return cancel || buttons != MsgButtons::Ok ? MsgResult::Cancel : MsgResult::Ok;
}

std::optional<QString> QtMessageService::inputQuery(const QString& caption, const QString& prompt,
                                                    const QString& value) {
    bool ok = false;
    const QString s =
        QInputDialog::getText(parentWindow(), caption, displayText(prompt), QLineEdit::Normal, value, &ok);
    // The flag tells a cancelled prompt from an accepted empty text, which is returned as an empty
    // string.
    if (!ok)
        return std::nullopt;
    return s;
}

QString QtMessageService::openFileName(const QString& caption, const QString& dir, const QString& filter) {
    return QFileDialog::getOpenFileName(parentWindow(), caption, dir, filter);
}

QString QtMessageService::saveFileName(const QString& caption, const QString& dir, const QString& filter) {
    // Whether an existing file may be written over is asked by the caller,
    // once, in the system's words, after it has put the extension on.
    QFileDialog dialog(parentWindow(), caption, dir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile accepts a name that does not exist yet, as a new file needs.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (execDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString QtMessageService::folderName(const QString& caption, const QString& dir) {
    return QFileDialog::getExistingDirectory(parentWindow(), caption, dir);
}

} // namespace lv::ui
