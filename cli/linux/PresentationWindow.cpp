/*
 * Creates no window on this platform; the handle is always 0.
 */
#include "PresentationWindow.h"

namespace QorvaneCli {

PresentationWindow::~PresentationWindow() = default;

uint64_t PresentationWindow::Handle() { return 0; }

}  // namespace QorvaneCli
