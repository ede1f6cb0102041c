/*
 * Holds the state of the initial-guess dialog as parallel lists indexed by parameter, with cursel_
 * choosing the one in the edit field. The constructor fills them from the block and copies the
 * guesses into the shared trial vector, which commit then updates as the user moves about. Moves
 * go through select, which commits the old parameter before changing cursel_. Only accept writes
 * to the block's guesses, flags and limits, and it reads them from the texts and check boxes, not
 * from the trial vector.
 */
#include "commands/guessrules.h"

#include <algorithm>
#include <cmath>

#include "core/graphattr.h"
#include "core/resources.h"
#include "files/settings.h"
#include "nonlin/guessstate.h"
#include "platform/numbertext.h"

namespace velmora {

namespace {

std::string ValueText(DATATYPE v) {
    return FormatC("%.7g", v);
}

}  // namespace

GuessDialogRules::GuessDialogRules(const GuessDialogBlock& block) : block_(block) {
    GraphAttr& preview = GuessPreviewRecord();
    preview = GraphAttr{};
    SetPlotDefaults(preview);
    // Tripled in int and capped at 255, since the field is a uint8_t: 50 becomes 150, while 100
    // would give 300 and is held at 255.
    preview.granularity = static_cast<uint8_t>(std::min(3 * preview.granularity, 255));
    preview.modelId = static_cast<int16_t>(-block.modelId);

    title_ = LoadString(kStrModelNameBase + block.modelId).substr(0, kGuessTitleLength);
    DATATYPE* trial = GuessDialogTrialVector();
    // The count is held to the size of the trial vector, so the loop cannot write past its end;
    // block_.nParams takes the same count below.
    const int n = std::clamp(block.nParams, 0, kTrialVectorSize);
    for (int i = 0; i < n; ++i) {
        letters_.emplace_back(1, static_cast<char>('a' + i));
        values_.push_back(ValueText(block.guesses[i]));
        trial[i] = block.guesses[i];
        fixed_.push_back(block.fixed && block.fixed[i]);
        const auto limit = [](const DATATYPE* v, int j) {
            // A missing, infinite or NaN limit becomes blank text, which accept reads back as
            // open.
            return v && std::isfinite(v[j]) ? ValueText(v[j]) : std::string();
        };
        lower_.push_back(limit(block.lower, i));
        upper_.push_back(limit(block.upper, i));
    }
    block_.nParams = n;
    // The first text is in fixed notation, so 1.5 shows as "1.5000000" while the list shows "1.5".
    // unchanged compares against this text until a commit or selection replaces it.
    if (n > 0) editText_ = FormatC("%.7f", block.guesses[0]);
}

// Lenient, unlike accept: "12abc" stores 12 and "abc" stores 0. The block's guesses are not
// touched.
bool GuessDialogRules::commit(std::string_view editText) {
    if (values_.empty()) return false;
    // The standard string-to-number conversion, without validation: the leading number, or 0.
    double v = 0;
    if (ReadLeadingNumber(editText.substr(0, kGuessEditLength), v) == 0) v = 0;
    DATATYPE stored = 0;
    // Values beyond the range of DATATYPE become infinities here, because converting an
    // out-of-range double directly is undefined.
    if (v > Limits::max())
        stored = Limits::infinity();
    else if (v < -Limits::max())
        stored = -Limits::infinity();
    else
        stored = static_cast<DATATYPE>(v);
    DATATYPE& slot = GuessDialogTrialVector()[cursel_];
    // Written as a negated equality so that a NaN on either side counts as a change.
    const bool changed = !(slot == stored);
    slot = stored;
    values_[static_cast<std::size_t>(cursel_)] = ValueText(stored);
    editText_ = values_[static_cast<std::size_t>(cursel_)];
    return changed;
}

void GuessDialogRules::step(std::string_view editText, int delta) {
    const int last = static_cast<int>(values_.size()) - 1;
    // With no parameters last is -1, and raising it to 0 keeps the bounds of std::clamp in order.
    select(editText, std::clamp(cursel_ + delta, 0, std::max(last, 0)));
}

void GuessDialogRules::select(std::string_view editText, int index) {
    // Must run before cursel_ changes, since commit stores into the parameter that cursel_ names.
    // An index out of range then falls back to 0.
    commit(editText);
    cursel_ = index >= 0 && index < static_cast<int>(values_.size()) ? index : 0;
    if (!values_.empty()) editText_ = values_[static_cast<std::size_t>(cursel_)];
}

void GuessDialogRules::focusList() {
    cursel_ = 0;
    if (!values_.empty()) editText_ = values_[0];
}

bool GuessDialogRules::fixed(int i) const {
    return i >= 0 && i < static_cast<int>(fixed_.size()) && fixed_[static_cast<std::size_t>(i)];
}

bool GuessDialogRules::setFixed(int i, bool on) {
    if (i < 0 || i >= static_cast<int>(fixed_.size())) return false;
    const auto stillFree = std::count(fixed_.begin(), fixed_.end(), false);
    // Only a change from free to fixed can be refused: with three parameters and two already
    // fixed, checking the third beeps, while checking a fixed one again is harmless.
    if (on && !fixed_[static_cast<std::size_t>(i)] && stillFree <= 1) {
        host->beep();
        return false;
    }
    fixed_[static_cast<std::size_t>(i)] = on;
    return on;
}

const std::string& GuessDialogRules::lowerText(int i) const {
    // The result is a reference, so the empty text for an index out of range has to outlive the
    // call.
    static const std::string none;
    return i >= 0 && i < static_cast<int>(lower_.size()) ? lower_[static_cast<std::size_t>(i)] : none;
}

const std::string& GuessDialogRules::upperText(int i) const {
    static const std::string none;
    return i >= 0 && i < static_cast<int>(upper_.size()) ? upper_[static_cast<std::size_t>(i)] : none;
}

// The text is cut to the edit length but not parsed; a bad number is found only by accept.
void GuessDialogRules::setLimitText(int i, bool upper, std::string_view text) {
    std::vector<std::string>& texts = upper ? upper_ : lower_;
    if (i >= 0 && i < static_cast<int>(texts.size()))
        texts[static_cast<std::size_t>(i)] = std::string(text.substr(0, kGuessEditLength));
}

bool GuessDialogRules::accept(std::string_view editText, int& badPosition) {
    badPosition = -1;
    badField_ = 0;
    if (values_.empty()) return true;
    // The raw text goes in without commit, which would turn "1.2x" into 1.2 and hide the error
    // from the strict parse below.
    values_[static_cast<std::size_t>(cursel_)] = std::string(editText.substr(0, kGuessEditLength));
    for (int i = 0; i < static_cast<int>(values_.size()); ++i) {
        std::size_t bad = 0;
        const std::string& text = values_[static_cast<std::size_t>(i)];
        if (GetDATATYPEInput(text, kGuessEditLength + 1, block_.guesses[i], bad) != 0) {
            host->beep();
            // The selection is set directly, because select would commit and replace the faulty
            // text the user has to see.
            cursel_ = i;
            editText_ = text;
            badPosition = static_cast<int>(bad);
            return false;
        }
    }
    // The limits of the free parameters: blank is open.
    std::vector<DATATYPE> lows(values_.size(), -Limits::infinity()),
        highs(values_.size(), Limits::infinity());
    for (int i = 0; i < static_cast<int>(values_.size()); ++i) {
        // A fixed parameter keeps the infinite defaults, so its limit texts are not parsed and
        // cannot hold up OK.
        if (fixed_[static_cast<std::size_t>(i)]) continue;
        for (int field = 1; field <= 2; ++field) {
            const std::string& text = (field == 1 ? lower_ : upper_)[static_cast<std::size_t>(i)];
            if (text.find_first_not_of(" \t") == std::string::npos) continue;
            std::size_t bad = 0;
            DATATYPE& v = (field == 1 ? lows : highs)[static_cast<std::size_t>(i)];
            if (GetDATATYPEInput(text, kGuessEditLength + 1, v, bad) != 0) {
                host->beep();
                // The current item's own text is passed in, so the commit inside select stores
                // that parameter's value again and not some other text.
                select(values_[static_cast<std::size_t>(cursel_)], i);
                badField_ = field;
                badPosition = static_cast<int>(bad);
                return false;
            }
        }
        // Equal limits pass. A blank side is infinite, so one limit alone cannot fail this test.
        if (lows[static_cast<std::size_t>(i)] > highs[static_cast<std::size_t>(i)]) {
            select(values_[static_cast<std::size_t>(cursel_)], i);
            badField_ = 1;
            badPosition = 0;
            host->messageBox(title_,
                             "The lower limit of " + letters_[static_cast<std::size_t>(i)] +
                                 " lies above its upper limit.",
                             MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
    }
    // Flags and limits are written only after every check has passed, unlike the guesses, which
    // are stored one by one as they parse.
    if (block_.fixed)
        for (std::size_t i = 0; i < fixed_.size(); ++i) block_.fixed[i] = fixed_[i] ? 1 : 0;
    // Limits are stored only when the block has both arrays; with just one of them, neither is
    // written.
    if (block_.lower && block_.upper)
        for (std::size_t i = 0; i < lows.size(); ++i) {
            block_.lower[i] = lows[i];
            block_.upper[i] = highs[i];
        }
    return true;
}

}  // namespace velmora
