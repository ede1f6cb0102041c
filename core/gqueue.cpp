#include "core/gqueue.h"

#include "core/globals.h"

namespace velmora {

Gqueue graphQueue;

int Gqueue::Insert(WindowId w, std::unique_ptr<GraphAttr> attr) {
    for (int i = 0; i < kGraphQueueSlots; ++i)
        if (!slots[i]) {
            slots[i] = w;
            records[i] = std::move(attr);
            ++count;
            return 0;
        }
    return 1;
}

int Gqueue::Remove(WindowId w) {
    for (int i = 0; i < kGraphQueueSlots; ++i)
        if (slots[i] == w) {
            host->closeWindow(w);
            slots[i] = 0;
            records[i].reset();
            --count;
            return 0;
        }
    return 1;
}

int Gqueue::Remove(int) { return 0; }

int Gqueue::Close() {
    for (int i = 0; i < kGraphQueueSlots; ++i)
        if (slots[i]) Remove(slots[i]);
    count = 0;
    return 0;
}

int Gqueue::Redraw() { return 0; }
int Gqueue::MenuInit(int) { return 0; }
int Gqueue::GlobalApply(GraphAttr&) { return 0; }

GraphAttr* Gqueue::Find(WindowId w) {
    for (int i = 0; i < kGraphQueueSlots; ++i)
        if (slots[i] == w) return records[i].get();
    return nullptr;
}

void ResetGraphQueue() {
    for (int i = 0; i < kGraphQueueSlots; ++i) {
        graphQueue.slots[i] = 0;
        graphQueue.records[i].reset();
    }
    graphQueue.count = 0;
}

}  // namespace velmora
