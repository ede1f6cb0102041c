// Autoscaling: the extents and tick steps of a graph chosen from the data.
#pragma once

namespace velmora {

struct GraphAttr;

// Sets xMin, xMax, yMin, yMax, the tick steps and the minor ticks of g from the data set. Returns 0.
int AutoScale(GraphAttr& g);

}  // namespace velmora
