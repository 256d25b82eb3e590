#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace lv {

// Kinds and buttons of a message box, as the windows ask them.
enum class MsgType { Information, Warning, Error, Confirmation };
// YesNoDefaultNo: "Да" and "Нет" with "Нет" as the default button, for a
// question whose "Да" deletes: one Enter never deletes.
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, YesNoDefaultNo };
enum class MsgResult { Ok, Cancel, Yes, No };

// What core code (and every window) asks of the user goes through this
// interface. The programs install the widget implementation at start; tests
// install a hook that answers and records. Texts are passed as written, with
// "\r" for line breaks; the implementation turns them into line breaks.
class MessageService {
public:
    virtual ~MessageService() = default;

    virtual void showMessage(const QString& text) = 0;
    virtual MsgResult messageDlg(const QString& text, MsgType type, MsgButtons buttons,
                                 const QString& caption = {}) = 0;
    // An input box; nullopt when cancelled.
    virtual std::optional<QString> inputQuery(const QString& caption, const QString& prompt, const QString& value) = 0;
    // File and folder dialogs; an empty text when cancelled. `filter` is in
    // the "Базы данных (*.db)" form. The save dialog never asks whether an
    // existing file may be written over: the caller does (mayOverwrite), once
    // the name has its extension, and a file chosen to be opened is not asked
    // about at all.
    virtual QString openFileName(const QString& caption, const QString& dir, const QString& filter) = 0;
    virtual QString saveFileName(const QString& caption, const QString& dir, const QString& filter) = 0;
    virtual QString folderName(const QString& caption, const QString& dir) = 0;
};

// The installed service. Without one, messages go to the log and questions
// get their negative answer, so headless code never blocks.
MessageService& messages();
void setMessageService(MessageService* service);

// Short forms.
void ShowMessage(const QString& text);
bool AskYesNo(const QString& text, MsgType type = MsgType::Confirmation);
// A deletion's question: true only when "Да" was chosen; "Нет" is the
// default button.
bool AskDeleteYesNo(const QString& text, MsgType type = MsgType::Warning);
// Yes, No or Cancel.
MsgResult AskYesNoCancel(const QString& text, MsgType type = MsgType::Confirmation);
void ShowError(const QString& text);
void ShowWarning(const QString& text);
std::optional<QString> InputQuery(const QString& caption, const QString& prompt, const QString& value = {});

// True when `path` may be written: no such file yet, or the user agrees to
// write over it ("Файл существует. Перезаписать?").
bool mayOverwrite(const QString& path);

// "\r\n" and "\r" as line breaks.
QString displayText(const QString& text);

} // namespace lv
