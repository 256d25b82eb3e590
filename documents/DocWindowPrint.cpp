// The printed forms of a document window, and the items its arrow buttons
// remember in the window's settings section.
#include "documents/DocWindow.h"

#include "core/app/AplConf.h"
#include "core/util/IniFile.h"
#include "core/util/Messages.h"
#include "documents/DocParts.h"
#include "platform/SplitButton.h"
#include "platform/report/ReportError.h"

namespace lv::documents {

namespace {
const char* const kModeAdd = "ModeButAddTOV";
const char* const kModePrint = "ModeButPRN";
} // namespace

// The remembered items are read again after each form is added, since the remembered one may be
// the form just added.
void TfrmDocWindow::addPrintForm(const QString& caption, std::function<void()> run) {
    m_btnPrint->addItem(caption, std::move(run));
    m_btnPrint->show();
    readIniModes();
}

// A new document is turned away here except under PrintGate::PostedOnly: there the record is asked
// straight away, and its own refusal, if any, is what the user sees.
bool TfrmDocWindow::printAllowed() {
    if (m_record->isNew() && entry().printGate != PrintGate::PostedOnly) {
        ShowMessage(doctext::kSaveBeforePrinting);
        return false;
    }
    if (const QString refusal = m_record->printRefusal(); !refusal.isEmpty()) {
        ShowMessage(refusal);
        return false;
    }
    return true;
}

// The builder runs inside the try as well, so a ReportError from building the report is shown just
// like one from executing it.
void TfrmDocWindow::runReport(const std::function<ui::ReportProject()>& build) {
    try {
        build().execute(this);
    } catch (const ui::ReportError& e) {
        ShowMessage(e.text());
    }
}

void TfrmDocWindow::printAtPriceType(const std::function<ui::ReportProject(const TElementRef& chosen)>& build) {
    if (!printAllowed())
        return;
    // Leaving the list without a choice does not stop the printing: build then gets an empty
    // TElementRef and has to cope with it.
    const TElementRef chosen = pickFromList(listkind::TypeCena, this).value_or(TElementRef{});
    runReport([&] { return build(chosen); });
}

void TfrmDocWindow::readIniModes() {
    if (entry().iniSection.isEmpty())
        return;
    const IniFile ini(aplConfPath());
    m_btnAdd->loadIndex(ini, entry().iniSection, QString::fromLatin1(kModeAdd));
    if (m_btnPrint->count() > 0)
        m_btnPrint->loadIndex(ini, entry().iniSection, QString::fromLatin1(kModePrint));
}

void TfrmDocWindow::writeIniModes() {
    if (entry().iniSection.isEmpty())
        return;
    IniFile ini(aplConfPath());
    // Without printed forms the print item remembered in the settings is left as it was.
    if (m_btnPrint->count() > 0)
        m_btnPrint->saveIndex(ini, entry().iniSection, QString::fromLatin1(kModePrint));
    m_btnAdd->saveIndex(ini, entry().iniSection, QString::fromLatin1(kModeAdd));
    ini.save();
}

} // namespace lv::documents
