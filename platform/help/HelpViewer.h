#pragma once

#include <QString>
#include <QStringList>

class QApplication;
class QWidget;

namespace lv::ui {

// The user manual, compiled into "Help.qch" beside the program or in its
// folder "HELP", shown in a help window of the program itself (contents,
// index, full-text search), so that no browser is needed.

// The manual's file: PathApl + "Help.qch", else PathApl + "HELP/Help.qch";
// empty when neither exists.
QString helpFilePath();

// The manual's topic of a window: for `w` and then each of its parents, the
// kind the dispatcher opened it by ("form4", "spr10"), else its objectName
// (the form name, such as "frmParAlp"); the first the manual knows. Empty
// when none is known or there is no manual.
QString helpTopicOf(const QWidget* w);

// Opens the help window at the page of `topic` (a form name), or at the
// contents when it is empty or unknown. Without the manual the user is told
// where to put it and false is returned.
bool showHelp(const QString& topic = {});

// The page the help window shows now ("" when it is not open): for tests.
QString shownHelpPage();

// The pages the manual's full-text search finds for `text`, best first
// (waits for the search index of this run to be made).
QStringList searchHelp(const QString& text);

// F1 anywhere opens the manual at the page of the window the keyboard is in.
void openHelpWithF1(QApplication& app);

} // namespace lv::ui
