// The ranking table of the fitted models and the score it sorts by.
#include "core/bestfit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/curvefit.h"
#include "core/fitstats.h"
#include "core/globals.h"
#include "files/settings.h"
#include "platform/host.h"

namespace velmora {

Bestfit bestfit;

DATATYPE ObjectiveFunction(DATATYPE S, DATATYPE r) {
    const Extended d = Extended(1) - r;
    const Extended score = std::sqrt(d * d + 4 * Extended(S) * S);
    // S beyond the square root of the largest value: the same figure without the squares.
    return static_cast<DATATYPE>(std::isfinite(score) ? score : std::hypot(d, 2 * Extended(S)));
}

bool RankingKey(int id, DATATYPE& key) {
    const CFParam p = ModelParam(id);
    if (!p.coef || !p.stats) return false;
    if (userData.RankBy != kRankByAICc || (p.kind != kKindDirect && p.kind != kKindNonlinear)) {
        key = ObjectiveFunction(p.stats[0], p.stats[1]);
        return true;
    }
    const FitCriterion c = FitAICc(id);
    if (c.exact)
        key = -Limits::max();
    else if (!c.aicc || !std::isfinite(*c.aicc))
        key = Limits::max() / 2;
    else
        key = static_cast<DATATYPE>(std::clamp(*c.aicc, -double(Limits::max()), double(Limits::max()) / 4));
    return true;
}

int Bestfit::fitcompare(const void* a, const void* b) {
    const auto* ea = static_cast<const Entry*>(a);
    const auto* eb = static_cast<const Entry*>(b);
    const DATATYPE diff = ea->score - eb->score;
    if (diff < 0) return -1;
    if (diff > 0) return 1;
    return 0;
}

int Bestfit::GiveFit(int i) const {
    return i >= 0 && i < count ? entries[i].id : 0;
}

int Bestfit::Scan() {
    count = 0;
    for (int id = kFirstModel; id <= kLastModel; ++id) {
        if (!fitDone[id - kFirstModel]) continue;
        const CFParam p = ModelParam(id);
        // Interpolations and the data plot have no statistics; nor has a model whose
        // coefficients are gone.
        if (p.kind == kKindInterpolation || p.kind == kKindUnknown || !p.stats) continue;
        DATATYPE key = 0;
        if (!RankingKey(id, key)) continue;
        entries[count++] = Entry{static_cast<int16_t>(id), key, 0};
    }
    std::qsort(entries, static_cast<std::size_t>(count), sizeof(Entry), &Bestfit::fitcompare);
    for (int i = 0; i < count; ++i) entries[i].rank = static_cast<uint8_t>(i + 1);
    for (int i = count; i < kEntries; ++i) entries[i] = Entry{};
    // The list is repainted once the ranks are given, so it never shows a half-built table.
    if (host) host->rankingChanged();
    return 0;
}

void ResetBestfit() {
    bestfit = Bestfit{};
}

}  // namespace velmora
