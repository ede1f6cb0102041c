// The command state and the busy-state switch.
#include "core/commandstate.h"

#include "core/globals.h"
#include "files/settings.h"
#include "platform/host.h"
#include "platform/waitcursor.h"

namespace velmora {

// Holds menu and toolbar bits per command and funnels every effective change to the host through
// Changed. A setter returns early when the bit already has the wanted value, so repeated calls
// stay silent. The rules given to SetCommandRules steer both Reset and Application_OnIterate, so
// they must be in place before either runs, or no button is touched.
uint8_t busyState = 0;
CommandState commandState;

// Looks up with find, because operator[] would add an entry for each command merely asked about.
MenuItemBits CommandState::Item(int command) const {
    auto it = items_.find(command);
    return it == items_.end() ? MenuItemBits{} : it->second;
}

ToolbarButtonBits CommandState::Button(int command) const {
    auto it = buttons_.find(command);
    return it == buttons_.end() ? ToolbarButtonBits{} : it->second;
}

void CommandState::Changed() {
    if (batchDepth_ > 0) {
        pending_ = true;
        return;
    }
    if (host) host->commandStateChanged();
}

void CommandState::SetItemGrayed(int command, bool grayed) {
    // A first use creates a default entry, so clearing a bit that was never set ends at the
    // comparison without a notification.
    MenuItemBits& b = items_[command];
    if (b.grayed == grayed) return;
    b.grayed = grayed;
    Changed();
}

void CommandState::SetItemChecked(int command, bool checked) {
    MenuItemBits& b = items_[command];
    if (b.checked == checked) return;
    b.checked = checked;
    Changed();
}

void CommandState::SetButtonEnabled(int command, bool enabled) {
    ToolbarButtonBits& b = buttons_[command];
    if (b.enabled == enabled) return;
    b.enabled = enabled;
    Changed();
}

void CommandState::SetButtonChecked(int command, bool checked) {
    ToolbarButtonBits& b = buttons_[command];
    if (b.checked == checked) return;
    b.checked = checked;
    Changed();
}

void CommandState::SetButtonHidden(int command, bool hidden) {
    ToolbarButtonBits& b = buttons_[command];
    if (b.hidden == hidden) return;
    b.hidden = hidden;
    Changed();
}

void CommandState::SetPopupGrayed(int popup, bool grayed) {
    // The popup number indexes the array directly and must be from 0 to kFamilyPopupCount - 1.
    if (popupGrayed_[popup] == grayed) return;
    popupGrayed_[popup] = grayed;
    Changed();
}

void CommandState::SetMenusBusy(bool busy) {
    if (menusBusy_ == busy) return;
    menusBusy_ = busy;
    Changed();
}

// Writes the fields directly and does not notify the host. No Batch may be open here, since its
// destructor would take the zeroed depth to -1.
void CommandState::Reset() {
    items_.clear();
    buttons_.clear();
    for (bool& p : popupGrayed_) p = false;
    menusBusy_ = false;
    batchDepth_ = 0;
    pending_ = false;
    // The stop buttons are hidden from the toolbar's creation until a fit runs.
    for (const CommandRule& r : CommandRules())
        if (r.button && r.stop) buttons_[r.command].hidden = true;
}

CommandState::Batch::Batch(CommandState& s) : s_(s) {
    ++s_.batchDepth_;
}

CommandState::Batch::~Batch() {
    // With two nested batches the depth goes 2, 1, 0 and only the last step notifies. The mark is
    // cleared first, so a Batch opened during the callback starts without it.
    if (--s_.batchDepth_ == 0 && s_.pending_) {
        s_.pending_ = false;
        if (host) host->commandStateChanged();
    }
}

namespace {
std::vector<CommandRule> rules;
}  // namespace

void SetCommandRules(std::vector<CommandRule> r) {
    rules = std::move(r);
}

const std::vector<CommandRule>& CommandRules() {
    return rules;
}

int Application_OnIterate(int state) {
    if (state < 0 || state > 2) return 1;
    busyState = static_cast<uint8_t>(state);
    // Going from 1 to 2 leaves busy true, so the menu flag keeps its value.
    const bool busy = state != 0;
    HoldBusyWaitCursor(busy);
    {
        // The inner scope closes the batch before events are pumped, so the host learns the new
        // state first.
        CommandState::Batch batch(commandState);
        commandState.SetMenusBusy(busy);
        // The stop buttons show while busy; they can only act when events reach the fit. Every
        // other button acts only while idle.
        for (const CommandRule& r : CommandRules()) {
            if (!r.button) continue;
            if (r.stop) {
                commandState.SetButtonHidden(r.command, !busy);
                commandState.SetButtonEnabled(r.command, userData.BackgroundProcess != 0);
            } else {
                commandState.SetButtonEnabled(r.command, !busy);
            }
        }
    }
    // Without background processing the fit never lets events through, so whatever waits is
    // handled here, once, at the switch.
    if (!userData.BackgroundProcess && host) host->pumpEvents();
    return 0;
}

// Unlike Application_OnIterate(0), this leaves the wait cursor alone and pumps no events.
void ResetCommandState() {
    busyState = 0;
    commandState.Reset();
}

}  // namespace velmora
