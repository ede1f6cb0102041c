// Document commands without their dialogs: opening and creating a document.
#pragma once

#include <cstdint>
#include <string>

namespace velmora {

extern uint8_t readOnly;
extern std::string docPath;  // full path of the document, empty for a new one

}  // namespace velmora

namespace velmora {

// Opening without the dialog (steps after the file was chosen): scan, re-initialise, read,
// examine. 1 when the document was opened, 0 when it was refused (the current one kept).
int OpenDocument(const std::string& path);
// Document re-initialisation after a scan or a New.
int ApplicationInit();

}  // namespace velmora
