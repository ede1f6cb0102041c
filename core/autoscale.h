// Extents and tick steps of a graph chosen from the data.
#pragma once

namespace velmora {

struct GraphAttr;

// Sets g's extents to the data's range widened by 30 % on either side, six major tick steps
// across each axis and three minor ticks between them. A residual graph's y extents are
// symmetric about zero, 130 % of the largest residual (a tick step rounded up to 8 significant
// bits, so a tick falls on 0 exactly). Returns 0.
int AutoScale(GraphAttr& g);

}  // namespace velmora
