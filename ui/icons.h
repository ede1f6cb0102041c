// The program's pictures, drawn in code on a 24 x 24 grid: the 17 toolbar pictures and the
// application icon.
#pragma once

#include <QIcon>

namespace velmora {

QIcon ToolbarIcon(int image);
QIcon AppIcon();

}  // namespace velmora
