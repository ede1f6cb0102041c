// Command state: per command number the menu item's bits (grayed, checked) and the toolbar
// button's bits (enabled, checked, hidden), the six family popups of "&Apply Fit" and one busy
// flag for the eight top-level menus; and the busy state that long computations switch.
// The shell mirrors this state (one action per command number); the core writes it.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "core/commandids.h"

namespace velmora {

// 0 idle, 1 one fit running, 2 a batch of fits running.
extern uint8_t busyState;

// The six family popups of "&Apply Fit", in menu order (positions 4 to 9 of that menu).
enum FamilyPopup : int {
    kPopupExponential = 0,
    kPopupPowerLaw,
    kPopupYieldDensity,
    kPopupGrowth,
    kPopupSigmoidal,
    kPopupMiscellaneous,
    kFamilyPopupCount
};

struct MenuItemBits {
    bool grayed = false;
    bool checked = false;
    bool operator==(const MenuItemBits&) const = default;
};

struct ToolbarButtonBits {
    bool enabled = true;
    bool checked = false;
    bool hidden = false;
    bool operator==(const ToolbarButtonBits&) const = default;
};

class CommandState {
  public:
    // A command with no entry reads as enabled and unchecked; a button that is not on the toolbar
    // reads as enabled, unchecked and shown.
    MenuItemBits Item(int command) const;
    ToolbarButtonBits Button(int command) const;
    bool ItemGrayed(int command) const { return Item(command).grayed; }
    bool ItemChecked(int command) const { return Item(command).checked; }
    bool PopupGrayed(int popup) const { return popupGrayed_[popup]; }
    // The eight top-level menus are grayed while the program is busy.
    bool MenusBusy() const { return menusBusy_; }

    void SetItemGrayed(int command, bool grayed);
    void SetItemChecked(int command, bool checked);
    void SetButtonEnabled(int command, bool enabled);
    void SetButtonChecked(int command, bool checked);
    void SetButtonHidden(int command, bool hidden);
    void SetPopupGrayed(int popup, bool grayed);
    void SetMenusBusy(bool busy);

    // The state at the main window's creation: everything enabled, the stop buttons hidden.
    void Reset();

    // Host notification: every setter that changes something tells the host at once, unless a
    // Batch is open; then the host hears once, when the outermost Batch closes.
    class Batch {
      public:
        explicit Batch(CommandState& s);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

      private:
        CommandState& s_;
    };

  private:
    void Changed();

    std::map<int, MenuItemBits> items_;
    std::map<int, ToolbarButtonBits> buttons_;
    bool popupGrayed_[kFamilyPopupCount] = {};
    bool menusBusy_ = false;
    int batchDepth_ = 0;
    bool pending_ = false;
};

extern CommandState commandState;

// What the command state needs to know of a command, as the command registry
// (commands/commandregistry.h) hands it over: which menu items and toolbar buttons need two
// points, which buttons stop a fit (shown only while busy; every other button is off while
// busy), which items need an open graph window, and the data conditions (filter's bits) that
// gray an item.
struct CommandRule {
    int command = 0;
    bool itemNeedsData = false;
    bool button = false;
    bool buttonNeedsData = false;
    bool stop = false;
    bool needsWindows = false;
    int grayedBy = 0;
};
void SetCommandRules(std::vector<CommandRule> rules);
const std::vector<CommandRule>& CommandRules();

// Switches the busy state: 0 idle, 1 one fit, 2 a batch. Returns 0, or 1 (and changes nothing)
// for any other state.
int Application_OnIterate(int state);

}  // namespace velmora
