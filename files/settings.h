// The settings file: fitting defaults, plot defaults of new graphs, the main window's position.
#pragma once

#include <cstdint>
#include <string>

#include "errors/types.h"

namespace velmora {

struct GraphAttr;

struct UserData {
    int16_t MaxPolyDegree = 19;       // highest polynomial degree offered
    int16_t DefPolyDegree = 4;        // degree set when Preferences is closed with OK
    int16_t MaxIterations = 1000;     // iteration limit of the nonlinear solver
    int16_t DivergeIterations = 10;   // consecutive non-improving iterations tolerated
    uint8_t QuickDerivatives = 1;     // derivative method of the nonlinear solver
    DATATYPE NonlinearTolerance = DATATYPE(0.000001);
    int16_t InitGuess = 0;            // 0: guesses computed automatically; 1: the user is asked
    int16_t BackgroundProcess = 1;    // 1: other windows stay usable during fits

    int Init();   // reads the section (defaults for missing keys, out-of-range values clamped)
    int Write();  // writes the section
};

extern UserData userData;

// The settings section of the fitting defaults: "Single-Precision" or "User Defaults".
const char* SettingsSection();

int TestForIni();
int SetPlotDefaults(GraphAttr& g);
int SaveGraphAttr(GraphAttr& g);

}  // namespace velmora
