#include "engine/model/ConfigurationChanged.h"

observable::subject<void()>& configurationChanged() {
    static auto* subject = new observable::subject<void()>();  // lives until the process ends
    return *subject;
}
