// Extents and tick steps of a graph chosen from the data.
#pragma once

namespace velmora {

struct GraphAttr;

// With the round tick format (kTickAuto): extents a little wider than the data, snapped to a step
// of 1, 2, 2.5 or 5 x 10^n with five to eight steps across, and the minor ticks that divide it
// evenly; a logarithmic axis takes the data's bounds (the painter shows whole decades).
// Otherwise (the classic axes): g's extents are the data's range widened by 30 % on either side,
// six major tick steps across each axis and three minor ticks between them. A residual graph's y extents are
// symmetric about zero, 130 % of the largest residual (a tick step rounded up to 8 significant
// bits, so a tick falls on 0 exactly). Returns 0.
int AutoScale(GraphAttr& g);

}  // namespace velmora
