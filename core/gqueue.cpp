// The graph window queue.
#include "core/gqueue.h"

#include <cmath>

#include "core/catalogue.h"
#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/globals.h"

namespace velmora {

Gqueue graphQueue;

// A slot is free when its id is 0, so the scan reuses the lowest slot that Remove has emptied;
// windows never move between slots.
int Gqueue::Insert(WindowId w, std::unique_ptr<GraphAttr>&& attr) {
    for (int i = 0; i < kGraphQueueSlots; ++i) {
        if (slots[i]) continue;
        // Read before the move below, which leaves attr null. A window without a record counts as
        // model 0.
        const int model = attr ? attr->modelId : 0;
        slots[i] = w;
        records[i] = std::move(attr);
        ++count;
        CommandState::Batch batch(commandState);
        MenuInit(1);
        commandState.SetItemChecked(model, true);
        return 0;
    }
    host->messageBox("Error",
                     "Graph Window Queue is Full.  \nPlease close one or more windows.",
                     MB_OK | MB_ICONEXCLAMATION);
    return 1;
}

int Gqueue::Remove(WindowId w) {
    // Zero marks a free slot, so without this return the loop would match an empty slot and lower
    // count for a window that never existed.
    if (!w) return 1;
    for (int i = 0; i < kGraphQueueSlots; ++i) {
        if (slots[i] != w) continue;
        // The slot is freed before the window closes, so a close event that comes back here
        // finds nothing; the record lives until the window is gone.
        std::unique_ptr<GraphAttr> record = std::move(records[i]);
        const int model = record ? record->modelId : 0;
        slots[i] = 0;
        --count;
        CommandState::Batch batch(commandState);
        // The check mark stays while another window of the same model is still open.
        if (!FindModel(model)) commandState.SetItemChecked(model, false);
        // By now the slot, count and check mark are up to date, so code that the host runs during
        // the close sees the queue without this window.
        host->closeWindow(w);
        record.reset();
        curveFit.memoryUsed -= static_cast<int32_t>(sizeof(GraphAttr));
        if (count == 0) MenuInit(0);
        return 0;
    }
    return 1;
}

// Removing a window only empties its own slot and shifts nothing, so the index loop can go on.
// Windows without a record have no model to test and stay open.
int Gqueue::Remove(int familyMask) {
    for (int i = 0; i < kGraphQueueSlots; ++i) {
        if (!slots[i] || !records[i]) continue;
        const CFParam p = ModelParam(records[i]->modelId);
        // The slot holds a WindowId, which selects the overload that closes one window rather than
        // this one.
        if (p.family & familyMask) Remove(slots[i]);
    }
    return 0;
}

// Each slot is tested when its turn comes, so one that was emptied during an earlier close is
// skipped.
int Gqueue::Close() {
    CommandState::Batch batch(commandState);
    for (int i = 0; i < kGraphQueueSlots; ++i)
        if (slots[i]) Remove(slots[i]);
    count = 0;
    return 0;
}

int Gqueue::Redraw() {
    // Windows() returns a copy of the ids, so the loop is unaffected if the slots change while the
    // host redraws.
    for (WindowId w : Windows()) host->redrawWindow(w);
    return 0;
}

int Gqueue::Minimize() {
    host->arrangeWindows(kCmdMinimizeAll);
    return 0;
}

int Gqueue::Showall() {
    host->arrangeWindows(kCmdRestoreAll);
    return 0;
}

int Gqueue::Tile() {
    if (count > 0) host->arrangeWindows(kCmdTile);
    return 0;
}

int Gqueue::Cascade() {
    host->arrangeWindows(kCmdCascade);
    return 0;
}

int Gqueue::MenuInit(int anyOpen) {
    CommandState::Batch batch(commandState);
    for (const CommandRule& r : CommandRules())
        if (r.needsWindows) commandState.SetItemGrayed(r.command, anyOpen == 0);
    return 0;
}

int Gqueue::GlobalApply(GraphAttr& a) {
    for (int i = 0; i < kGraphQueueSlots; ++i) {
        if (!slots[i] || !records[i]) continue;
        GraphAttr& r = *records[i];
        // A residual graph takes the look; its axes stay those of the residuals.
        const GraphAttr axes = r;
        // Direction 0 copies a into r. The kind is not copied, so the test below still sees the
        // window's own kind, and axes holds the y extents and ticks from before the copy.
        CopyGraphAttributes(a, r, 0);
        if (r.kind == GraphKind::kResiduals) {
            r.yMin = axes.yMin;
            r.yMax = axes.yMax;
            r.yTickStep = axes.yTickStep;
            r.yMinorTicks = axes.yMinorTicks;
            r.logY = axes.logY;
        }
    }
    Redraw();
    return 0;
}

// The queue keeps ownership: the pointer is valid only until the window is removed or the queue
// reset. The result is also null for a queued window that has no record.
GraphAttr* Gqueue::Find(WindowId w) {
    if (!w) return nullptr;
    for (int i = 0; i < kGraphQueueSlots; ++i)
        if (slots[i] == w) return records[i].get();
    return nullptr;
}

WindowId Gqueue::FindModel(int id) const {
    for (int i = 0; i < kGraphQueueSlots; ++i)
        if (slots[i] && records[i] && records[i]->modelId == id) return slots[i];
    return 0;
}

WindowId Gqueue::FindModel(int id, GraphKind kind) const {
    for (int i = 0; i < kGraphQueueSlots; ++i)
        if (slots[i] && records[i] && records[i]->modelId == id && records[i]->kind == kind) return slots[i];
    return 0;
}

std::vector<WindowId> Gqueue::Windows() const {
    std::vector<WindowId> out;
    for (WindowId w : slots)
        if (w) out.push_back(w);
    return out;
}

// With n = 5, a 1000 x 820 screen and icons 32 high: cols = trunc(2.24 + 0.5) = 2, rows = 3, width
// = 500, usable = 740 and height = trunc(246.67 + 0.5) = 247. The fifth window starts row 2 at x =
// 0 and is widened to 1000.
std::vector<WindowRect> TileLayout(int n, int screenWidth, int screenHeight, int iconHeight) {
    std::vector<WindowRect> out;
    if (n <= 0) return out;  // nothing to tile (and no column count to divide by)
    // The layout's own rounding: x + 0.5 truncated, of positive values.
    // NOLINTBEGIN(bugprone-incorrect-roundings)
    const int cols = static_cast<int>(std::sqrt(static_cast<double>(n)) + 0.5);
    // One extra row is enough: rounding the root keeps n at or below cols * cols + cols, as with n
    // = 6, which fills 2 columns by 3 rows.
    const int rows = cols + (cols * cols < n ? 1 : 0);
    const int width = static_cast<int>(static_cast<double>(screenWidth) / cols + 0.5);
    const int usable = static_cast<int>(screenHeight - 2.5 * iconHeight);
    const int height = static_cast<int>(static_cast<double>(usable) / rows + 0.5);
    // NOLINTEND(bugprone-incorrect-roundings)
    for (int k = 0; k < n; ++k) {
        const int r = k / cols, c = k % cols;
        out.push_back({c * width, r * height, width, height});
    }
    out.back().width = screenWidth - out.back().x;
    return out;
}

std::vector<WindowRect> CascadeLayout(int n, int width, int height, int stepX, int stepY) {
    std::vector<WindowRect> out;
    int x = 5, y = 5;
    // Runs to n inclusive, giving n + 1 places: n = 2 with steps of 20 yields (5, 5), (25, 25) and
    // (45, 45), the last for the main window.
    for (int k = 0; k <= n; ++k) {
        out.push_back({x, y, width, height});
        x += stepX;
        y += stepY;
    }
    return out;
}

// Drops the records without asking the host to close the windows and without touching the menu,
// unlike Close.
void ResetGraphQueue() {
    for (int i = 0; i < kGraphQueueSlots; ++i) {
        graphQueue.slots[i] = 0;
        graphQueue.records[i].reset();
    }
    graphQueue.count = 0;
}

}  // namespace velmora
