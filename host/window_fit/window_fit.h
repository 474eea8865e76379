#pragma once
// Keeps the main window inside the monitor it is on: fitted once before it is first shown, and again
// whenever it lands on another monitor or the scale factor changes. The toolkit stays behind
// `FitWindow`, so the decisions here are tested with a fake window and no display.
#include <functional>
#include <iosfwd>
#include <mutex>
#include <optional>

#include "common/result.h"
#include "host/window_fit/geometry.h"

namespace tovrel::host::window_fit {

/** A monitor as the fit sees it; two keys are equal when all five values are. */
struct MonitorKey {
  WorkArea work_area;  // physical pixels
  double scale_factor = 1.0;
  friend bool operator==(const MonitorKey&, const MonitorKey&) = default;
};

enum class WindowEvent { moved, scale_factor_changed };

/** The window operations the fit needs, all in physical pixels. Main thread only. */
class FitWindow {
 public:
  virtual ~FitWindow() = default;
  virtual bool is_maximized_or_fullscreen() const = 0;
  virtual std::optional<MonitorKey> current_monitor() const = 0;
  virtual std::optional<MonitorKey> primary_monitor() const = 0;
  virtual Result<PhysicalSize> inner_size() const = 0;
  virtual Result<PhysicalSize> outer_size() const = 0;
  virtual Result<void> set_min_inner_size(PhysicalSize size) = 0;
  virtual Result<void> set_inner_size(PhysicalSize size) = 0;
  virtual Result<void> set_outer_position(PhysicalPosition position) = 0;
  virtual Result<void> show() = 0;
  /** Calls `handler` for every move and scale-factor change, for as long as the window lives. */
  virtual void on_event(std::function<void(WindowEvent)> handler) = 0;
};

/** The window's current monitor, else the primary one; nothing when neither is known. */
std::optional<MonitorKey> monitor_key(const FitWindow& window);

/** Fits now; a maximised or full-screen window, or one on no known monitor, is left alone. */
Result<void> fit_window(FitWindow& window);

/**
 * Fits once, remembers the monitor, starts refitting on window events and shows the window. An error
 * of the first fit is returned and the window stays hidden; later failures go to `log`, prefixed.
 */
Result<void> install(FitWindow& window, std::ostream& log);

/** Decides, per window event, whether the window has to be fitted again. */
class RefitHandler {
 public:
  RefitHandler(FitWindow& window, std::optional<MonitorKey> last_key, std::ostream& log)
      : window_(window), last_key_(std::move(last_key)), log_(log) {}
  void handle(WindowEvent event);

 private:
  FitWindow& window_;
  std::mutex mutex_;  // the fitter's own state; events may one day come from another thread
  std::optional<MonitorKey> last_key_;
  std::ostream& log_;
};

}  // namespace tovrel::host::window_fit
