/*
 * Declares the widget implementation of the message service interface, through which callers show
 * messages, ask questions and choose files without touching Qt widgets themselves.
 */
#pragma once

#include "core/util/Messages.h"

namespace lv::ui {

// Message boxes and file dialogs on widgets, installed by the programs.
class QtMessageService final : public MessageService {
public:
    void showMessage(const QString& text) override;
    MsgResult messageDlg(const QString& text, MsgType type, MsgButtons buttons, const QString& caption) override;
    // std::nullopt means the prompt was cancelled; an accepted empty text is a value.
    std::optional<QString> inputQuery(const QString& caption, const QString& prompt, const QString& value) override;
    QString openFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString folderName(const QString& caption, const QString& dir) override;
};

} // namespace lv::ui
