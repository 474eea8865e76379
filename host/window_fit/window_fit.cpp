/*
 * Applies fit_geometry to a FitWindow. fit_window reads the monitor and the content and frame
 * sizes, then sets the minimum size, the content size only when it changed, and the frame
 * position, returning the first error. install fits the window before showing it and passes every
 * later event to a shared RefitHandler. The handler refits on a scale-factor change or when the
 * window reaches a different known monitor.
 */
#include "host/window_fit/window_fit.h"

#include <memory>
#include <ostream>

namespace tovrel::host::window_fit {

std::optional<MonitorKey> monitor_key(const FitWindow& window) {
  if (auto current = window.current_monitor()) return current;
  return window.primary_monitor();
}

Result<void> fit_window(FitWindow& window) {
  if (window.is_maximized_or_fullscreen()) return {};
  const auto monitor = monitor_key(window);
  if (!monitor) return {};
  const auto inner = window.inner_size();
  if (!inner) return inner.error();
  const auto outer = window.outer_size();
  if (!outer) return outer.error();
  const FitResult fit = fit_geometry(monitor->work_area, *inner, *outer, monitor->scale_factor);
  if (auto done = window.set_min_inner_size(fit.min_inner); !done) return done;
  if (fit.inner != *inner) {
    if (auto done = window.set_inner_size(fit.inner); !done) return done;
  }
  return window.set_outer_position(fit.outer);
}

void RefitHandler::handle(WindowEvent event) {
  const auto current = monitor_key(window_);
  bool monitor_changed = false;
  {
    std::lock_guard lock(mutex_);
    // An unknown current monitor counts as no change but still overwrites last_key_, so the next
    // known monitor counts as a change.
    monitor_changed = current && current != last_key_;
    last_key_ = current;
  }
  if (event != WindowEvent::scale_factor_changed && !monitor_changed) return;
  if (auto fitted = fit_window(window_); !fitted) log_ << "[window-fit] " << fitted.error().message << "\n";
}

Result<void> install(FitWindow& window, std::ostream& log) {
  if (auto fitted = fit_window(window); !fitted) return fitted;
  auto handler = std::make_shared<RefitHandler>(window, monitor_key(window), log);
  window.on_event([handler](WindowEvent event) { handler->handle(event); });
  return window.show();
}

}  // namespace tovrel::host::window_fit
