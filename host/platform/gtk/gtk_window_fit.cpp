#include "host/platform/gtk/gtk_window_fit.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "host/window_fit/window_fit.h"

namespace tovrel::host {
namespace {

using namespace window_fit;

std::int32_t to_i32(std::int64_t v) {
  return std::int32_t(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}
std::uint32_t to_u32(std::int64_t v) { return std::uint32_t(std::clamp<std::int64_t>(v, 0, std::numeric_limits<std::uint32_t>::max())); }

// GTK 3 speaks logical pixels with a whole-number scale; the fit speaks physical pixels. Going back,
// sizes and positions round down so a fitted window never ends up past its cap.
std::int64_t floor_div(std::int64_t value, std::int64_t divisor) {
  return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

std::optional<MonitorKey> key_of(GdkMonitor* monitor) {
  if (!monitor) return std::nullopt;
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  const std::int64_t scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
  return MonitorKey{{to_i32(area.x * scale), to_i32(area.y * scale), to_u32(area.width * scale), to_u32(area.height * scale)},
                    double(scale)};
}

class GtkFitWindow final : public FitWindow {
 public:
  explicit GtkFitWindow(GtkWindow* window) : window_(window) {}

  bool is_maximized_or_fullscreen() const override {
    if (gtk_window_is_maximized(window_)) return true;
    GdkWindow* gdk_window = gtk_widget_get_window(widget());
    return gdk_window && (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_FULLSCREEN);
  }

  std::optional<MonitorKey> current_monitor() const override {
    // Before the window is realised it is on no monitor yet; the fit then takes the primary one.
    GdkWindow* gdk_window = gtk_widget_get_window(widget());
    if (!gdk_window) return std::nullopt;
    return key_of(gdk_display_get_monitor_at_window(gdk_window_get_display(gdk_window), gdk_window));
  }

  std::optional<MonitorKey> primary_monitor() const override {
    GdkDisplay* display = gtk_widget_get_display(widget());
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // A display may name no primary monitor (GDK allows it, some backends do); the first monitor is
    // then where a new window appears.
    if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    return key_of(monitor);
  }

  Result<PhysicalSize> inner_size() const override {
    int width = 0, height = 0;
    gtk_window_get_size(window_, &width, &height);
    return PhysicalSize{to_u32(std::int64_t(width) * scale()), to_u32(std::int64_t(height) * scale())};
  }

  Result<PhysicalSize> outer_size() const override {
    // The frame is only known once the window is on screen; before that it counts as undecorated.
    GdkWindow* gdk_window = gtk_widget_get_window(widget());
    if (!gdk_window || !gtk_widget_get_mapped(widget())) return inner_size();
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk_window, &frame);
    return PhysicalSize{to_u32(std::int64_t(frame.width) * scale()), to_u32(std::int64_t(frame.height) * scale())};
  }

  Result<void> set_min_inner_size(PhysicalSize size) override {
    GdkGeometry geometry{};
    geometry.min_width = logical(size.width);
    geometry.min_height = logical(size.height);
    gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    return {};
  }

  Result<void> set_inner_size(PhysicalSize size) override {
    gtk_window_resize(window_, logical(size.width), logical(size.height));
    return {};
  }

  Result<void> set_outer_position(PhysicalPosition position) override {
    gtk_window_move(window_, int(floor_div(position.x, scale())), int(floor_div(position.y, scale())));
    return {};
  }

  Result<void> show() override {
    gtk_widget_show(widget());
    return {};
  }

  void on_event(std::function<void(WindowEvent)> handler) override {
    handlers_.push_back(std::move(handler));
    if (connected_) return;
    connected_ = true;
    g_signal_connect(window_, "configure-event", G_CALLBACK(+[](GtkWidget*, GdkEventConfigure* event, gpointer self) -> gboolean {
                       static_cast<GtkFitWindow*>(self)->configured(event->x, event->y);
                       return FALSE;
                     }),
                     this);
    g_signal_connect(window_, "notify::scale-factor", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) {
                       static_cast<GtkFitWindow*>(self)->deliver(WindowEvent::scale_factor_changed);
                     }),
                     this);
  }

 private:
  GtkWidget* widget() const { return GTK_WIDGET(window_); }
  std::int64_t scale() const { return std::max(1, gtk_widget_get_scale_factor(widget())); }
  int logical(std::uint32_t physical) const {
    return int(std::clamp<std::int64_t>(std::int64_t(physical) / scale(), 1, std::numeric_limits<int>::max()));
  }
  void configured(int x, int y) {
    // Configure events also report resizes; only a change of position is a move.
    const std::pair position{x, y};
    if (last_position_ == position) return;
    last_position_ = position;
    deliver(WindowEvent::moved);
  }
  void deliver(WindowEvent event) {
    for (auto& handler : handlers_) handler(event);
  }

  GtkWindow* window_;
  std::vector<std::function<void(WindowEvent)>> handlers_;
  std::optional<std::pair<int, int>> last_position_;  // logical, as configure events report it
  bool connected_ = false;
};

}  // namespace

Result<void> install_gtk_window_fit(void* gtk_window, std::ostream& log) {
  if (!gtk_window || !GTK_IS_WINDOW(gtk_window)) return make_error("invalid", "window main not found");
  auto* window = GTK_WINDOW(gtk_window);
  auto* fit = new GtkFitWindow(window);
  // Freed with the window, after GTK has disconnected the signal handlers that point at it.
  g_object_set_data_full(G_OBJECT(window), "tovrel-window-fit", fit, [](gpointer p) { delete static_cast<GtkFitWindow*>(p); });
  return install(*fit, log);
}

}  // namespace tovrel::host
