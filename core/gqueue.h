// The open graph windows: 40 slots over opaque window ids. The queue owns each window's record.
#pragma once

#include <cstdint>
#include <memory>

#include "core/graphattr.h"
#include "platform/host.h"

namespace velmora {

constexpr int kGraphQueueSlots = 40;

class Gqueue {
public:
    // Takes the record of an opened window; 1 when the queue is full (message shown).
    int Insert(WindowId w, std::unique_ptr<GraphAttr> attr);
    // Closes w and destroys its record; 1 when w is not in the queue.
    int Remove(WindowId w);
    // Removes every window whose model's family bit is in familyMask.
    int Remove(int familyMask);
    // Closes every window.
    int Close();
    int Redraw();
    int MenuInit(int anyOpen);
    int nWindows() const { return count; }
    int GlobalApply(GraphAttr& a);
    // The record of window w, null when w is not in the queue.
    GraphAttr* Find(WindowId w);

    int16_t count = 0;
    WindowId slots[kGraphQueueSlots] = {};
    std::unique_ptr<GraphAttr> records[kGraphQueueSlots];
};

extern Gqueue graphQueue;

}  // namespace velmora
