/*
 * Puts a thin wrapper around the message service already in place and makes the wrapper the
 * current one. Calls pass straight through to the wrapped service, except the folder question,
 * which goes to the shell's own dialog.
 */
#include "shell/ShellMessages.h"

#include "core/util/Messages.h"
#include "shell/FormChanDir.h"

#include <QApplication>

namespace lv::shell {

namespace {

class ShellMessageService final : public MessageService {
public:
    explicit ShellMessageService(MessageService* inner) : m_inner(inner) {}

    void showMessage(const QString& text) override { m_inner->showMessage(text); }
    MsgResult messageDlg(const QString& text, MsgType type, MsgButtons buttons, const QString& caption) override {
        return m_inner->messageDlg(text, type, buttons, caption);
    }
    std::optional<QString> inputQuery(const QString& caption, const QString& prompt, const QString& value) override {
        return m_inner->inputQuery(caption, prompt, value);
    }
    QString openFileName(const QString& caption, const QString& dir, const QString& filter) override {
        return m_inner->openFileName(caption, dir, filter);
    }
    QString saveFileName(const QString& caption, const QString& dir, const QString& filter) override {
        return m_inner->saveFileName(caption, dir, filter);
    }
    QString folderName(const QString&, const QString& dir) override {
        // The caption is dropped, and the parent is null when no window of the program is active.
        return TFormChanDir::choose(QApplication::activeWindow(), dir);
    }

private:
    MessageService* m_inner;
};

} // namespace

void installShellMessageService() {
    // The static is built on the first call only, and `messages()` is read before the replacement
    // below. Were the order reversed, the wrapper would wrap itself and forward without end. The
    // wrapped service is held by pointer and must outlive it.
    static ShellMessageService service(&messages());
    setMessageService(&service);
}

} // namespace lv::shell
