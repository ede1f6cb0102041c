/*
 * Opening a document takes two passes over the file: the first counts its points so that the
 * columns of curveFit can be sized, the second fills them.
 */
#include "files/document.h"

#include "core/curvefit.h"
#include "core/examine.h"
#include "core/fitdriver.h"
#include "core/globals.h"
#include "files/datafile.h"
#include "files/settings.h"

namespace velmora {

uint8_t readOnly = 0;
std::string docPath;

void ResetDocumentGlobals() {
    readOnly = 0;
    docPath.clear();
}

// Works from curveFit.nPoints and nFileColumns as they stand, so both must be set before the call.
int ApplicationInit() {
    CurveFit& cf = curveFit;
    cf.DeAllocateMem();
    cf.nColumns = cf.nFileColumns;
    DeAllocCoeff();
    cf.memoryUsed = static_cast<int32_t>(sizeof(CurveFit));
    cf.AllocateMem(cf.nPoints);
    ResetFlags();
    userData.Init();
    ExamineData();
    docModified = dataChanged = readOnly = 0;
    return 0;
}

int OpenDocument(const std::string& path) {
    const int n = ScanFile(path);
    if (n < 0) return 0;
    curveFit.nPoints = n;
    const auto slash = path.find_last_of('/');
    curveFit.title = slash == std::string::npos ? path : path.substr(slash + 1);
    ApplicationInit();
    if (ReadFile(path) < 0) return 0;
    docPath = path;
    // ApplicationInit examined the columns before the file's points were in them.
    ExamineData();
    return 1;
}

}  // namespace velmora
