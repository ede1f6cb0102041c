// How a host answers a dialog it does not show: the headless host always, the desktop program
// for a dialog that has no window yet. The dialog takes its default answer the first time it
// comes within one command; when the same dialog comes again within that command (the retry after
// a shown error, a refused degree) it is answered Cancel, so a fit that fails deterministically
// ends after one shown error instead of looping.
#pragma once

#include <map>
#include <string>

namespace velmora {

class DialogAnswerPolicy {
  public:
    // A new command starts: every dialog counts as not shown.
    void beginCommand() { shown_.clear(); }
    // Counts one showing of the dialog; true when it is the first within the command, so the
    // dialog may take its default answer (false: Cancel).
    bool firstShowing(const std::string& dialog) { return shown_[dialog]++ == 0; }
    // Counts one showing without deciding (a dialog answered from a script, the error dialog).
    void noteShown(const std::string& dialog) { ++shown_[dialog]; }
    int shown(const std::string& dialog) const {
        const auto it = shown_.find(dialog);
        return it == shown_.end() ? 0 : it->second;
    }

  private:
    std::map<std::string, int> shown_;
};

// The degree dialog answered with degree, under the dialog's own rules: it refuses to open for
// fewer than 5 points (strings 49/50); the degree is taken when 3 <= degree <= MaxPolyDegree and
// degree < nPoints - 1, else a beep and strings 63/64. True when polyDegree became degree.
bool AnswerPolyDegreeDialog(int degree);

}  // namespace velmora
