#include "production/ProductionWindows.h"

#include "core/kinds/Kinds.h"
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
}

} // namespace lv::production
