#include "core/bestfit.h"

#include "core/globals.h"
#include "platform/host.h"

namespace velmora {

Bestfit bestfit;

int Bestfit::Scan() {
    if (host) host->rankingChanged();
    return 0;
}

void ResetBestfit() { bestfit = Bestfit{}; }

}  // namespace velmora
