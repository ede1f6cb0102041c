#include "files/settings.h"

#include "core/globals.h"

namespace velmora {

UserData userData;

const char* SettingsSection() { return GetPrecision() ? "Single-Precision" : "User Defaults"; }

int UserData::Init() { return 0; }
int UserData::Write() { return 0; }
int TestForIni() { return 0; }
int SetPlotDefaults(GraphAttr&) { return 0; }
int SaveGraphAttr(GraphAttr&) { return 0; }

void ResetSettingsGlobals() { userData = UserData{}; }

}  // namespace velmora
