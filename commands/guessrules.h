// The rules of the initial-guess dialog, free of any window: the letter and value lists kept in
// step, the edit field and its commits, the trial vector the preview draws, and OK, which alone
// writes the initial-guess vector. The shell's dialog shows these texts and forwards its events.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace velmora {

// Help context of the dialog.
constexpr int kHelpGuessDialog = 4;
// The edit field holds at most 40 characters; the title at most 39.
constexpr int kGuessEditLength = 40, kGuessTitleLength = 39;
// The preview window's title, and the plot button's two texts.
constexpr const char* kGuessPreviewTitle = "Initial Guess Test";
constexpr const char* kShowPlotText = "Show Plot >>";
constexpr const char* kHidePlotText = "Hide Plot <<";

class GuessDialogRules {
  public:
    // Opening: the title (the model's name), the letters "a", "b", ... and the values with
    // "%.7g", each value copied into the trial vector, the first value in the edit field with
    // "%.7f", the first parameter selected; the preview record takes the plot defaults with three
    // times their granularity and the negated model id, so it draws the trial curve.
    explicit GuessDialogRules(const GuessDialogBlock& block);

    const std::string& title() const { return title_; }
    const std::vector<std::string>& letters() const { return letters_; }
    const std::vector<std::string>& values() const { return values_; }
    int selection() const { return cursel_; }
    // The text the edit field shows after the last selection change.
    const std::string& editText() const { return editText_; }
    bool previewShown() const { return previewShown_; }
    const char* plotButtonText() const { return previewShown_ ? kHidePlotText : kShowPlotText; }

    // Commits the edit field's text (when the selection moves, the value list or the field
    // loses the focus, and on Enter): its leading number, or 0 when it has none, goes into the
    // trial vector as a DATATYPE, and the value list and the edit field show it with "%.7g".
    // True when the trial value changed, so a shown preview is redrawn.
    bool commit(std::string_view editText);
    // The edit field still shows the selected parameter's committed value (Enter then means OK).
    bool unchanged(std::string_view editText) const { return editText == editText_; }
    // Up and Down in the edit field: commit, then select the previous or next parameter (the
    // selection stays at either end).
    void step(std::string_view editText, int delta);
    // A click or a key moves the selection to index (of either list): the edit field's text is
    // committed, then both lists select index and the edit field shows its value.
    void select(std::string_view editText, int index);
    // A list takes the focus: both lists select parameter 0 (without a commit).
    void focusList();
    // The plot button: shows or hides the preview; the preview's own close box hides it.
    void togglePreview() { previewShown_ = !previewShown_; }
    void previewClosed() { previewShown_ = false; }

    // The check box of parameter i: held fixed at its value in the fit (the others are fitted).
    // Opening shows the block's flags (none without them). Checking the last free parameter is
    // refused with a beep, the box left unchecked: a fit needs one parameter to vary. Returns
    // whether the parameter is now fixed.
    bool fixed(int i) const;
    bool setFixed(int i, bool on);
    // The limit fields of parameter i: the lower and upper limit the fit keeps it within, as typed
    // (blank: open). Opening shows the block's limits with "%.7g" (blank where open or where the
    // block has none). A held parameter's limits are not used.
    const std::string& lowerText(int i) const;
    const std::string& upperText(int i) const;
    void setLimitText(int i, bool upper, std::string_view text);
    // Where the last refused OK found its fault: 0 the value, 1 the lower limit, 2 the upper.
    int badField() const { return badField_; }
    // OK: the edit text goes unchanged into the selected value's item; then every item is read
    // as a number into the initial-guess vector, in order. An item that is not a number selects
    // that parameter (its text in the edit field, badPosition the first bad character, a beep)
    // and the dialog stays open; the values before it are stored. True when all were read, and
    // then the check boxes are stored in the block's fixed flags (when it has them). Then the
    // limits of the free parameters are read the same way (a limit that is not a number selects
    // its parameter, badField says which field); a lower limit above the upper one is said in a
    // message and the dialog stays open. When all were read they are stored in the block's limits
    // (when it has them), a held parameter's open.
    bool accept(std::string_view editText, int& badPosition);

  private:
    GuessDialogBlock block_;
    std::string title_;
    std::vector<std::string> letters_, values_;
    std::vector<bool> fixed_;
    std::vector<std::string> lower_, upper_;
    int badField_ = 0;
    std::string editText_;
    int cursel_ = 0;
    bool previewShown_ = false;
};

}  // namespace velmora
