// Commands of the main window with logic of their own: backup, help, the
// quick-launch bar, window arrangement, reminders clean-up, the kept
// balances' check, about box.
#include "shell/HeardForm.h"

#include "core/app/Access.h"
#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/services/KeptBalancesCheck.h"
#include "core/util/Messages.h"
#include "platform/help/HelpViewer.h"
#include "shell/AboutBox.h"
#include "shell/DbBackup.h"

#include <QAction>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>

namespace lv::shell {

void THeardForm::N_SaveDBClick() {
    // Offered only in exclusive mode and to levels 0 and 1; a shortcut or a
    // stray call does not get round that. Outside exclusive mode there is
    // nothing to refuse: the command does not exist there.
    if (!mayDo(Guarded::BackupDatabase)) {
        if (gMonopol)
            ShowMessage(restrictedText());
        return;
    }
    TDbBackup backup;
    backup.onStatus = [this](const QString& s) { setStatus(s); };
    backup.run();
}

// The manual's contents; F1 opens the page of the window worked in.
void THeardForm::N9Click() {
    ui::showHelp();
}

void THeardForm::N_PanFastStartClick() {
    gViewPFS = !gViewPFS;
    m_cbTop->setVisible(gViewPFS);
    action(QStringLiteral("N_PanFastStart"))->setChecked(gViewPFS);
}

void THeardForm::N_ClearCloseMESClick() {
    if (!mayDo(Guarded::ClearClosedMessages))
        return;
    db::exec(QStringLiteral("DELETE FROM tMyMessage WHERE user_close>0"));
}

void THeardForm::N_CheckBalancesClick() {
    if (!mayDo(Guarded::CheckBalances)) {
        ShowMessage(restrictedText());
        return;
    }
    CheckKeptBalances(BalanceRebuild::Ask);
}

void THeardForm::N_AboutClick() {
    TAboutBox box(this);
    box.exec();
}

namespace {
// Full-width strips one under the other (vertical stacking), or full-height
// columns side by side.
void tile(QMdiArea* mdi, Qt::Orientation stacking) {
    QList<QMdiSubWindow*> subs;
    for (QMdiSubWindow* sub : mdi->subWindowList())
        if (sub->isVisible() && !sub->isMinimized())
            subs << sub;
    if (subs.isEmpty())
        return;
    const QRect area = mdi->viewport()->rect();
    const int n = static_cast<int>(subs.size());
    for (int i = 0; i < n; ++i) {
        subs[i]->showNormal();
        if (stacking == Qt::Vertical)
            subs[i]->setGeometry(0, i * (area.height() / n), area.width(), area.height() / n);
        else
            subs[i]->setGeometry(i * (area.width() / n), 0, area.width() / n, area.height());
    }
}
} // namespace

void THeardForm::tileHorizontally() {
    tile(m_mdi, Qt::Vertical);
}

void THeardForm::tileVertically() {
    tile(m_mdi, Qt::Horizontal);
}

} // namespace lv::shell
