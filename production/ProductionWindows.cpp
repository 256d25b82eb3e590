#include "production/ProductionWindows.h"

#include "core/kinds/Kinds.h"
#include "core/production/ProdCalc.h"
#include "core/ui/UnitProgres.h"
#include "production/UnitDocZakazPRM.h"
#include "production/UnitEditProd.h"
#include "shell/Dispatch.h"

namespace lv::production {

void registerWindows() {
    // The caption the dispatcher is given is the goods' name.
    shell::registerFormKind(form::EditProd, [](const shell::FormRequest& r) -> QWidget* {
        auto* card = new TfrmEditProd(r.text);
        card->openFor(r);
        return card;
    });
    shell::registerFormKind(form::DOCZakPro, [](const shell::FormRequest& r) -> QWidget* {
        auto* w = new TfrmDOCZakPro;
        w->LoadDoc(r.id);
        return w;
    });
    // The progress window's production mode runs the calculation of the
    // lines queued in it.
    ui::TfrmProgres::setProductionJobFactory(
        [](const QStringList& ids) { return std::make_unique<TThreadCalcProd>(lineIdsOf(ids)); });
}

} // namespace lv::production
