// The open graph windows: 40 slots over opaque window ids. The queue owns each window's record,
// keeps the model items' check marks in step with the open windows and drives the Window menu.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/graphattr.h"
#include "platform/host.h"

namespace velmora {

constexpr int kGraphQueueSlots = 40;

class Gqueue {
  public:
    // Puts window w with its record into the first free slot and checks its model's menu item.
    // When no slot is free it shows the "queue is full" message, returns 1 and leaves attr with
    // the caller.
    int Insert(WindowId w, std::unique_ptr<GraphAttr>&& attr);
    // Closes w and destroys its record; 1 when w is not in the queue.
    int Remove(WindowId w);
    // Removes every window whose model's family bit is in familyMask.
    int Remove(int familyMask);
    // Closes every window.
    int Close();
    int Redraw();
    int Minimize();
    int Showall();
    int Tile();
    int Cascade();
    // Enables (anyOpen != 0) or grays the Window menu's items.
    int MenuInit(int anyOpen);
    int nWindows() const { return count; }
    // Copies a's displayed attributes into every window's record (a residual graph keeps its y
    // axis), then redraws them all.
    int GlobalApply(GraphAttr& a);

    // The record of window w, null when w is not in the queue.
    GraphAttr* Find(WindowId w);
    // The first window (in slot order) that shows model id, 0 when none.
    WindowId FindModel(int id) const;
    // The first window of model id that plots kind, 0 when none.
    WindowId FindModel(int id, GraphKind kind) const;
    // The occupied slots' windows in slot order.
    std::vector<WindowId> Windows() const;

    int16_t count = 0;
    WindowId slots[kGraphQueueSlots] = {};
    std::unique_ptr<GraphAttr> records[kGraphQueueSlots];
};

extern Gqueue graphQueue;

// Placement of one window, in screen pixels.
struct WindowRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// Tiling of n windows over a screen of screenWidth x screenHeight: cols = trunc(sqrt(n) + 0.5)
// columns, as many rows again (one more when cols^2 < n), filled row by row; a row of icons'
// room (2.5 icon heights) stays free at the bottom; the last window reaches the right edge.
std::vector<WindowRect> TileLayout(int n, int screenWidth, int screenHeight, int iconHeight);

// Cascading of n windows of the default size from (5, 5), each one caption + border + 1 further
// right and down; element n is where the main window goes (with its own default size), behind
// the last one.
std::vector<WindowRect> CascadeLayout(int n, int width, int height, int stepX, int stepY);

}  // namespace velmora
