/*
 * Checks how a window is sized and placed on its monitor's work area, and how that fit is
 * installed on a window. fit_geometry is tested as a pure function of the work area, the inner and
 * outer sizes and the scale. fit_window and install are driven through FakeWindow, which records
 * each setter call and can fail one chosen operation. install is expected to fit the window before
 * showing it, and then to refit from the registered event handler. It refits when the monitor key
 * (work area and scale) changes or the scale changes, and it writes failures to the given stream.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "host/window_fit/geometry.h"
#include "host/window_fit/window_fit.h"

using namespace tovrel;
using namespace tovrel::host::window_fit;

namespace tovrel::host::window_fit {
// Lets gtest print a FitResult readably when a comparison fails.
void PrintTo(const FitResult& f, std::ostream* os) {
  *os << "inner " << f.inner.width << "x" << f.inner.height << ", min " << f.min_inner.width << "x" << f.min_inner.height << ", at "
      << f.outer.x << "," << f.outer.y;
}
}  // namespace tovrel::host::window_fit

namespace {
// The extremes used by the row that checks sums and halvings neither wrap nor overflow.
constexpr auto u32_max = std::numeric_limits<std::uint32_t>::max();
constexpr auto i32_max = std::numeric_limits<std::int32_t>::max();
}  // namespace

// Laptop example: the limit per axis is the smaller of 9/10 of the work area and the work area
// less two 16-pixel margins, times the scale. The height limit is min(810, 868) = 810, so the
// inner height is 810 - 28 = 782. The width 1280 already fits under 1296, and centring gives x =
// (1440 - 1280) / 2 = 80 and y = (900 - 810) / 2 = 45.
TEST(FitGeometry, ShrinksCentresAndSetsAMinimumTheMonitorHolds) {
  struct Case {
    std::string name;
    WorkArea work;
    PhysicalSize inner, outer;
    double scale;
    FitResult fit;
  };
  // The minimum is 900x560 times the scale; with the window already smaller, the first row caps it
  // at the fitted width of 800.
  const FitResult laptop{{1280, 782}, {900, 560}, {80, 45}};
  // HiDPI: 9/10 of 1415 is 1273.5, taken as 1273, giving 1273 - 56 = 1217 and y = 25 + 71 = 96.
  // Rows with a tiny work area, a tall frame or a huge scale expect sizes of at least 1 and a
  // position inside the work area.
  for (const auto& c : std::vector<Case>{
           {"laptop with a title bar", {0, 0, 1440, 900}, {1280, 800}, {1280, 828}, 1.0, laptop},
           {"HiDPI below a menu bar", {0, 25, 2560, 1415}, {2560, 1600}, {2560, 1656}, 2.0, {{2304, 1217}, {1800, 1120}, {128, 96}}},
           {"already smaller keeps its size", {0, 0, 1920, 1080}, {800, 600}, {800, 628}, 1.0, {{800, 600}, {800, 560}, {560, 226}}},
           {"scale 0 counts as 1", {0, 0, 1440, 900}, {1280, 800}, {1280, 828}, 0.0, laptop},
           {"negative scale counts as 1", {0, 0, 1440, 900}, {1280, 800}, {1280, 828}, -2.0, laptop},
           {"NaN scale counts as 1", {0, 0, 1440, 900}, {1280, 800}, {1280, 828}, std::nan(""), laptop},
           {"infinite scale counts as 1", {0, 0, 1440, 900}, {1280, 800}, {1280, 828}, INFINITY, laptop},
           // 16 x 1.03125 = 16.5 rounds away from zero to 17: the margin (34) beats 9/10 on a 200 px screen.
           {"half a pixel of margin rounds up", {0, 0, 200, 2000}, {1280, 800}, {1280, 800}, 1.03125, {{166, 800}, {166, 578}, {17, 600}}},
           {"a second monitor left of and above the first", {-1920, -200, 1920, 1080}, {1280, 800}, {1280, 800}, 1.0,
            {{1280, 800}, {900, 560}, {-1600, -60}}},
           {"a work area smaller than the margins", {0, 0, 20, 10}, {1280, 800}, {1280, 800}, 1.0, {{1, 1}, {1, 1}, {9, 4}}},
           {"a frame taller than the screen", {0, 0, 100, 100}, {50, 50}, {50, 500}, 1.0, {{50, 1}, {50, 1}, {25, 0}}},
           {"an absurd scale saturates", {0, 0, 1000, 800}, {1280, 800}, {1280, 800}, 1e300, {{1, 1}, {1, 1}, {499, 399}}},
           {"the largest numbers neither wrap nor overflow", {i32_max - 10, 0, u32_max, u32_max}, {u32_max, u32_max}, {u32_max, u32_max},
            1.0, {{3865470565u, 3865470565u}, {900, 560}, {i32_max, 214748365}}},
       })
    EXPECT_EQ(fit_geometry(c.work, c.inner, c.outer, c.scale), c.fit) << c.name;
}

namespace {

// A window that records what the fit does to it; its monitor and state are set by the test.
class FakeWindow final : public FitWindow {
 public:
  bool maximized = false;
  std::optional<MonitorKey> current, primary;
  PhysicalSize inner{1280, 800}, outer{1280, 828};
  std::string failing_operation;  // the operation that fails, if any
  std::vector<std::string> calls;
  std::function<void(WindowEvent)> handler;

  bool is_maximized_or_fullscreen() const override { return maximized; }
  std::optional<MonitorKey> current_monitor() const override { return current; }
  std::optional<MonitorKey> primary_monitor() const override { return primary; }
  // Only this getter can fail; it returns an error Result when failing_operation names it.
  Result<PhysicalSize> inner_size() const override { return fails("inner_size") ? Result<PhysicalSize>(error("inner_size")) : inner; }
  // outer_size has no failure mode in the fake.
  Result<PhysicalSize> outer_size() const override { return outer; }
  Result<void> set_min_inner_size(PhysicalSize s) override { return record("min " + text(s), "min"); }
  Result<void> set_inner_size(PhysicalSize s) override {
    auto done = record("size " + text(s), "size");
    // The comma operator runs left to right, so outer is rebuilt from the old inner before inner
    // is replaced, which keeps the frame size the same.
    if (done) outer = {s.width + (outer.width - inner.width), s.height + (outer.height - inner.height)}, inner = s;
    return done;
  }
  Result<void> set_outer_position(PhysicalPosition p) override { return record("move " + std::to_string(p.x) + "," + std::to_string(p.y), "move"); }
  Result<void> show() override { return record("show", "show"); }
  void on_event(std::function<void(WindowEvent)> h) override { handler = std::move(h); }

 private:
  bool fails(const std::string& op) const { return failing_operation == op; }
  static Error error(const std::string& op) { return make_error("window", op + " refused"); }
  static std::string text(PhysicalSize s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }
  // A failing operation returns its error before logging, so calls lists only the operations that
  // succeeded.
  Result<void> record(std::string call, const std::string& op) {
    if (fails(op)) return error(op);
    calls.push_back(std::move(call));
    return {};
  }
};

// A monitor key pairs a work area with a scale; the same values feed the geometry table.
const MonitorKey laptop{{0, 0, 1440, 900}, 1.0};
const MonitorKey hidpi{{0, 25, 2560, 1415}, 2.0};

}  // namespace

// With no size change only the minimum and move are set: (1440 - 800) / 2 = 320 and (900 - 628) /
// 2 = 136. A maximized window or an unknown monitor gets no calls and no error. The current
// monitor is used before the primary. The minimum is set before the resize, and the size read
// comes before any setter.
TEST(FitWindow, AppliesTheFitOrLeavesTheWindowAlone) {
  struct Case {
    std::string name;
    std::function<void(FakeWindow&)> setup;
    std::vector<std::string> calls;
    std::string error;
  };
  for (const auto& c : std::vector<Case>{
           {"current monitor", [](FakeWindow& w) { w.current = laptop; }, {"min 900x560", "size 1280x782", "move 80,45"}, ""},
           {"primary when the current one is unknown", [](FakeWindow& w) { w.primary = laptop; },
            {"min 900x560", "size 1280x782", "move 80,45"}, ""},
           {"current wins over primary", [](FakeWindow& w) { w.current = laptop, w.primary = hidpi; },
            {"min 900x560", "size 1280x782", "move 80,45"}, ""},
           {"a window that fits is only moved", [](FakeWindow& w) { w.current = laptop, w.inner = {800, 600}, w.outer = {800, 628}; },
            {"min 800x560", "move 320,136"}, ""},
           {"maximised or full screen", [](FakeWindow& w) { w.current = laptop, w.maximized = true; }, {}, ""},
           {"no monitor known", [](FakeWindow&) {}, {}, ""},
           {"a failing resize stops the fit", [](FakeWindow& w) { w.current = laptop, w.failing_operation = "size"; },
            {"min 900x560"}, "size refused"},
           {"a failing size read stops it first", [](FakeWindow& w) { w.current = laptop, w.failing_operation = "inner_size"; },
            {}, "inner_size refused"},
       }) {
    FakeWindow window;
    c.setup(window);
    const auto fitted = fit_window(window);
    EXPECT_EQ(window.calls, c.calls) << c.name;
    // An empty error string stands for success.
    EXPECT_EQ(fitted ? "" : fitted.error().message, c.error) << c.name;
  }
}

// The first fit runs before show. Each step then swaps the monitors and fires an event. A refit
// happens on a scale event or when the key differs from the last one fitted. Losing the monitor
// does no fit but counts as a change, so the return to the earlier key refits.
TEST(InstallWindowFit, FitsBeforeShowingAndRefitsOnlyOnAnotherMonitorOrScale) {
  FakeWindow window;
  window.current = laptop;
  std::ostringstream log;
  ASSERT_TRUE(install(window, log));
  EXPECT_EQ(window.calls, (std::vector<std::string>{"min 900x560", "size 1280x782", "move 80,45", "show"}));
  ASSERT_TRUE(window.handler);

  // Same work area, doubled scale: the key differs only in its scale.
  const MonitorKey laptop_scaled{laptop.work_area, 2.0};
  const MonitorKey laptop_with_dock{{0, 0, 1440, 860}, 1.0};
  struct Step {
    std::string name;
    std::optional<MonitorKey> current, primary;
    WindowEvent event;
    bool refit;
  };
  for (const auto& s : std::vector<Step>{
           {"moved within the monitor", laptop, {}, WindowEvent::moved, false},
           {"moved to the HiDPI monitor", hidpi, {}, WindowEvent::moved, true},
           {"moved within it", hidpi, {}, WindowEvent::moved, false},
           {"scale change always refits", hidpi, {}, WindowEvent::scale_factor_changed, true},
           {"same work area, other scale", laptop_scaled, {}, WindowEvent::moved, true},
           {"work area shrank (a dock appeared)", laptop_with_dock, {}, WindowEvent::moved, true},
           {"no monitor known: nothing to fit", {}, {}, WindowEvent::moved, false},
           {"back on a monitor after none counts as a change", laptop_with_dock, {}, WindowEvent::moved, true},
           {"primary used when the current is unknown", {}, hidpi, WindowEvent::moved, true},
       }) {
    // Clearing first means the check sees only the calls caused by this step.
    window.calls.clear();
    window.current = s.current;
    window.primary = s.primary;
    window.handler(s.event);
    EXPECT_EQ(!window.calls.empty(), s.refit) << s.name;
    if (s.refit) {
      // A refit is expected to end with the move.
      EXPECT_EQ(window.calls.back().rfind("move ", 0), 0u) << s.name;
    }
  }
  // No step failed, so nothing was logged.
  EXPECT_EQ(log.str(), "");

  window.current = laptop;
  window.failing_operation = "move";
  // A scale event forces a refit, and its failing move must be logged with the "[window-fit]"
  // prefix instead of being returned.
  window.handler(WindowEvent::scale_factor_changed);
  EXPECT_EQ(log.str(), "[window-fit] move refused\n");
}

// When the first setter fails, install returns its error, records no call (show included) and
// registers no handler.
TEST(InstallWindowFit, AFailedFirstFitKeepsTheWindowHiddenAndUnwatched) {
  FakeWindow window;
  window.current = laptop;
  window.failing_operation = "min";
  std::ostringstream log;
  const auto installed = install(window, log);
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error().message, "min refused");
  EXPECT_TRUE(window.calls.empty());
  EXPECT_FALSE(window.handler);
}
