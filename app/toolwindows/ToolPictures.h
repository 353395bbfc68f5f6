#pragma once
// The small pictures of the tool windows, drawn here rather than shipped as
// files: the flap tool's two diagrams (the width H, the side angles L and R)
// and the palette's three action icons (paint, pick up, hide).
#include <QIcon>
#include <QPixmap>

namespace toolwin {

// 0: the width diagram, 1: the angle diagram.
QPixmap FlapDiagram(int which);
// 0 paint, 1 pick up, 2 hide.
QIcon PaletteActionIcon(int action);

}  // namespace toolwin
