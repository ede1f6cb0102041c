// Stand-in for the autoscaling routine until it lands; it leaves the record's extents as they are.
// Delete this file together with the arrival of core/autoscale.cpp.
#include "core/autoscale.h"

namespace velmora {

int AutoScale(GraphAttr&) {
    return 0;
}

}  // namespace velmora
