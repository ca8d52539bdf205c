// Linux half of the presentation window: none is needed, the library presents offscreen.
#include "run/PresentationWindow.h"

namespace QorvaneCli {

PresentationWindow::~PresentationWindow() = default;

uint64_t PresentationWindow::Handle() { return 0; }

}  // namespace QorvaneCli
