#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

// Windows open inside the screen they appear on. A main window or dialog whose
// size is larger than the screen's available area (the desktop less its panels)
// is made smaller when it is shown, down to its minimum size, and moved so that
// it lies inside that area with its frame; its layout, scroll areas included,
// takes the room it gets. A main window (not a dialog) that does not fit takes
// the whole available area, so that the width or height it has to spare makes
// up for what it loses. A window that fits is left exactly as it is.
namespace ScreenFit {

// The room a window manager's frame takes around a window that has none yet
// (not shown): a title bar above and thin borders on the other sides.
QMargins frameAllowance();

// Fits `window` (a top-level widget) into `available`, a screen's available
// geometry in global coordinates.
void fitInto(QWidget *window, const QRect &available);

// Installs the application-wide filter that fits every main window and dialog
// into the available geometry of its screen each time it is shown. Call once,
// after the application exists.
void install();

} // namespace ScreenFit
