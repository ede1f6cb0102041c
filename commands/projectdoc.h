// The open document as a project, and a project opened as the document (points, σ, the stored
// fits and the ranking; the shell adds and restores its graph windows).
#pragma once

#include <string>
#include <vector>

#include "files/project.h"

namespace velmora {

// The document as it stands: every point and σ, every stored fit with its coefficients, held
// parameters and statistics (the interpolations by id alone), the ranking and its choice, and
// the user model when a fit uses it.
Project CaptureProject();

struct ProjectOpened {
    bool ok = false;
    std::string error;                  // why the document was left as it was
    std::vector<std::string> warnings;  // fits that could not be restored, and were left out
};

// Replaces the document with p: its points and σ, then its fits. A nonlinear fit is restored
// from its coefficients (its statistics computed again from them, as a fit stores them); the
// direct regressions and the interpolations are computed again from the points, which gives the
// same numbers. A fit whose coefficients do not suit its model, or a user model's expression that
// does not verify, refuses the whole project before anything changes. The document is untitled
// afterwards: a project is saved as a project, never over a data file.
ProjectOpened OpenProjectDocument(const Project& p);

}  // namespace velmora
