// One reset of every process-wide object and flag to its start-up value.
#pragma once

namespace velmora {

// Called by every test fixture and by the shell before a fresh start.
void ResetGlobals();

// The document's part: readOnly and docPath.
void ResetDocumentGlobals();

}  // namespace velmora
