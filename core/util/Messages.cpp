/*
 * Passes user messages and questions on to one process-wide MessageService, or to a log-only one
 * while none is installed. The short forms look the service up through messages() on each call, so
 * a replacement takes effect with the next message. setMessageService stores only the pointer: the
 * object stays the caller's, must live as long as it is installed, and null brings the log service
 * back.
 */
#include "core/util/Messages.h"

#include <QDebug>
#include <QFileInfo>

namespace lv {

namespace {

class LogMessageService final : public MessageService {
public:
    void showMessage(const QString& text) override { qInfo().noquote() << displayText(text); }
    MsgResult messageDlg(const QString& text, MsgType, MsgButtons buttons, const QString&) override {
        qInfo().noquote() << displayText(text);
        // Each question gets the answer that changes nothing: YesNo gives No, OkCancel gives
        // Cancel, so AskYesNo is false here.
        switch (buttons) {
        case MsgButtons::Ok:
            return MsgResult::Ok;
        case MsgButtons::OkCancel:
        case MsgButtons::YesNoCancel:
            return MsgResult::Cancel;
        case MsgButtons::YesNo:
        case MsgButtons::YesNoDefaultNo:
            return MsgResult::No;
        }
        return MsgResult::Cancel;
    }
    std::optional<QString> inputQuery(const QString&, const QString&, const QString&) override { return std::nullopt; }
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString folderName(const QString&, const QString&) override { return {}; }
};

LogMessageService g_logService;
MessageService* g_service = nullptr;

} // namespace

MessageService& messages() {
    return g_service ? *g_service : g_logService;
}

void setMessageService(MessageService* service) {
    g_service = service;
}

void ShowMessage(const QString& text) {
    messages().showMessage(text);
}

bool AskYesNo(const QString& text, MsgType type) {
    return messages().messageDlg(text, type, MsgButtons::YesNo) == MsgResult::Yes;
}

bool AskDeleteYesNo(const QString& text, MsgType type) {
    return messages().messageDlg(text, type, MsgButtons::YesNoDefaultNo) == MsgResult::Yes;
}

MsgResult AskYesNoCancel(const QString& text, MsgType type) {
    return messages().messageDlg(text, type, MsgButtons::YesNoCancel);
}

bool mayOverwrite(const QString& path) {
    // The file is checked first, so a new path raises no question. With the log service an
    // existing file is refused.
    return !QFileInfo::exists(path) || AskYesNo(QStringLiteral("Файл существует. Перезаписать?"), MsgType::Warning);
}

void ShowError(const QString& text) {
    messages().messageDlg(text, MsgType::Error, MsgButtons::Ok);
}

void ShowWarning(const QString& text) {
    messages().messageDlg(text, MsgType::Warning, MsgButtons::Ok);
}

std::optional<QString> InputQuery(const QString& caption, const QString& prompt, const QString& value) {
    return messages().inputQuery(caption, prompt, value);
}

QString displayText(const QString& text) {
    QString s = text;
    // The pair must go first; otherwise "a\r\nb" would become "a\n\nb", with an empty line
    // between.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

} // namespace lv
