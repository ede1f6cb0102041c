// The program's pictures, drawn in code on a 24 x 24 grid: the 17 toolbar pictures, their lines
// in the palette's text colour and drawn at the screen's size when shown, and the application
// icon.
#pragma once

#include <QIcon>

namespace velmora {

QIcon ToolbarIcon(int image);
QIcon AppIcon();

}  // namespace velmora
