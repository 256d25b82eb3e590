// The main window after login: the show handler, the user's level and rights,
// the session heartbeat.
#include "shell/HeardForm.h"

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/app/StartValues.h"
#include "core/app/UserRights.h"
#include "core/params/ParApl.h"
#include "core/services/Currency.h"
#include "core/services/EventLog.h"
#include "core/services/Rights.h"
#include "core/services/Sessions.h"
#include "core/services/SharedDiscounts.h"
#include "core/upgrade/Upgrade.h"
#include "core/util/Messages.h"
#include "shell/MainStart.h"

#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

namespace lv::shell {

void THeardForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_shown && gLoginOK)
        FormShow();
}

void THeardForm::FormShow() {
    if (m_shown)
        return;
    m_shown = true;
    db::Connection& c = db::shared();

    setWindowTitle(QStringLiteral("Tervalo (v.2.2.9)  # ") + gUser.Login + QStringLiteral(" #"));
    setStatus(QStringLiteral("База данных открыта..."));

    UpgradeDatabase(c);
    gDateZapret = GetDateZapret(c);
    m_sessionId = RegisterWorkSession(gUser.ID, c);
    SetUserLevel(gUser.Level);
    LogAction(action::Program, 0, QStringLiteral("Запуск программы"), {}, c);

    for (int i = 0; i < 3; ++i)
        gSvTovCaption[i] = GetParApl(par::GoodsProp1Caption + i, c).toString();
    gRoundDigitItog = GetParApl(par::TotalRoundDigit, c).toInt();

    QString dopGurnal = GetParApl(par::ExtraJournalTitle, c).toString();
    if (dopGurnal == QLatin1String("0"))
        dopGurnal = QStringLiteral("Дополнительный журнал");
    action(QStringLiteral("N_DopGurnal"))->setText(dopGurnal);

    if (gMonopol) {
        setWindowTitle(windowTitle() + QStringLiteral(" (Монопольно)"));
        // This also removes the session just registered: nobody else can be
        // working, and the heartbeat stays off in exclusive mode.
        clearScratchTables(c);
    }

    LoadCurrency(c);
    m_plugins.load(menuBar(), gUser, c);

    restoreGeometry();
    if (gShowMsg)
        RefreshMessages();
    openSharedDiscountDatabase();
    if (!gShareDK)
        setItemVisible(QStringLiteral("N_ShareDK"), false);
    // The keyboard goes to the program right after login, also where no
    // window manager would hand it over.
    activateWindow();
}

void THeardForm::restoreGeometry() {
    QRect r(LefAPL, TopAPL, WidthAPL, HegthAPL);
    // A workstation with a smaller screen than the one the settings came from
    // still gets the whole window on screen.
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect avail = s->availableGeometry();
        r.setWidth(std::min(r.width(), avail.width()));
        r.setHeight(std::min(r.height(), avail.height()));
        if (!avail.intersects(r))
            r.moveTopLeft(avail.topLeft());
    }
    resize(r.size());
    move(r.topLeft());
}

void THeardForm::openSharedDiscountDatabase() {
    openSharedDiscountDb(db::shared());
}

void THeardForm::SetUserLevel(int level) {
    gUser.Level = level;
    if (!gMonopol) {
        setItemVisible(QStringLiteral("N_str_SBD"), false);
        setItemVisible(QStringLiteral("N_SaveDB"), false);
        setItemVisible(QStringLiteral("N_ClearCloseMES"), false);
    }
    if (level > 0)
        setItemVisible(QStringLiteral("N_User"), false);
    if (level > 1) {
        for (const char* n : {"N_str_SBD", "N_SaveDB", "N_Param", "N_GurEvent", "N_CheckBalances"})
            setItemVisible(QString::fromLatin1(n), false);
        withdrawEditPermissions();
    }

    loadUserRights(gUser.ID);

    // Report permissions: the stock report is only disabled, the others
    // disappear with their tool buttons and separators.
    setCommandAllowed(QStringLiteral("N_RepOst"), gRightsReport[reportRight::Stock]);
    setCommandAllowed(QStringLiteral("btnRepOst"), gRightsReport[reportRight::Stock]);
    const struct {
        int right;
        const char* items[3];
    } shown[] = {
        {reportRight::Movement, {"N_RepSale", "btnRepSale", "sepRepSale"}},
        {reportRight::Services, {"N_RepUSL", "btnRepUSL", "sepRepUSL"}},
        {reportRight::Discounts, {"N_RepSkidki", nullptr, nullptr}},
        {reportRight::Settlements, {"N_DDS", "btn_RepDDS", "sepRepDDS"}},
        {reportRight::Production, {"N_Proizv", "btnProizv", "sepProizv"}},
    };
    for (const auto& s : shown)
        for (const char* n : s.items)
            if (n)
                setItemVisible(QString::fromLatin1(n), gRightsReport[s.right]);
}

int THeardForm::GetUserLevel() const {
    return gUser.Level;
}

void THeardForm::tmrCONTimer() {
    if (!sessionHeartbeat(m_tick, m_sessionId))
        m_tmrCON->stop();
}

} // namespace lv::shell
