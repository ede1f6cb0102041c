// The ranking of the fitted models by one score, sqrt((1 - r)^2 + 4 S^2), lower is better; or,
// when the RankBy setting asks for it, by AICc, which counts the parameters.
#pragma once

#include <cstdint>

#include "core/catalogue.h"
#include "errors/types.h"

namespace velmora {

// Score of a fit with standard error S and correlation coefficient r:
//   sqrt((1 - r)^2 + 4 S^2), formed in Extended and rounded to DATATYPE. Lower is better;
//   an exact fit (S = 0, r = 1) scores 0.
DATATYPE ObjectiveFunction(DATATYPE S, DATATYPE r);

// What the ranking and Fitscout compare (the RankBy setting): the program's score, or AICc.
enum : int16_t { kRankByScore = 0, kRankByAICc = 1 };

// The key model id's stored fit is ranked by, lower is better: ObjectiveFunction(S, r), or with
// RankBy = kRankByAICc its AICc (rounded to DATATYPE and held within its range); an exact fit
// keys at -Limits::max() and a fit whose AICc is not determined (N - k - 1 <= 0, no value at a
// data point) at Limits::max() / 2, after every determined one. false when the fit left no
// coefficients or statistics.
bool RankingKey(int id, DATATYPE& key);

// Every regression model fitted so far for the current data, sorted by score. Interpolations
// and the data plot have no statistics and are never listed.
class Bestfit {
  public:
    struct Entry {
        int16_t id = 0;      // model id
        DATATYPE score = 0;  // RankingKey of its fit: ObjectiveFunction(S, r), or its AICc
        uint8_t rank = 0;    // 1-based place after sorting
    };
    static constexpr int kEntries = kModelCount;

    Bestfit() = default;

    // Rebuilds the table from the fitted models (ids in ascending order, then sorted by score)
    // and tells the host the ranked list changed. Returns 0.
    int Scan();
    // Entries in use.
    int InQueue() const { return count; }
    // The id of entry i (0-based, in rank order); 0 outside the entries in use.
    int GiveFit(int i) const;
    // qsort comparison of two entries by score: the sign of a - b rounded to DATATYPE
    // (-1, 0 or 1). Equal scores compare 0, so their order after the sort is not fixed.
    static int fitcompare(const void* a, const void* b);

    int16_t count = 0;
    Entry entries[kEntries] = {};
};

extern Bestfit bestfit;

}  // namespace velmora
