#pragma once
// Window fitting for a GTK window. Declared without GTK headers so start-up code can hand the window over.
#include <iosfwd>

#include "common/result.h"

namespace tovrel::host {

/** Installs window fitting on a `GtkWindow*` that has not been shown yet; the fitter lives as long as the window. */
Result<void> install_gtk_window_fit(void* gtk_window, std::ostream& log);

}  // namespace tovrel::host
