// The ranking of the fitted models by sqrt((1 - r)^2 + 4 S^2), lower is better.
#pragma once

namespace velmora {

class Bestfit {
public:
    // Rebuilds the ranking from the fitted models.
    int Scan();
};

extern Bestfit bestfit;

}  // namespace velmora
