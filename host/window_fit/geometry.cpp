/*
 * Fits a window to a work area in physical pixels, one axis at a time, using saturating unsigned
 * arithmetic throughout. fit_geometry replaces a bad scale with 1, scales the 16-pixel margin and
 * the 900 by 560 minimum, and runs fit_axis once for the width and once for the height. It then
 * shifts each centring offset by the work area's origin.
 */
#include "host/window_fit/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tovrel::host::window_fit {
namespace {

using u32 = std::uint32_t;
constexpr u32 u32_max = std::numeric_limits<u32>::max();

u32 sub(u32 a, u32 b) { return a > b ? a - b : 0; }
u32 add(u32 a, u32 b) { return a > u32_max - b ? u32_max : a + b; }

// Half away from zero (std::round), then clamped, so a huge scale factor cannot overflow.
u32 round_scaled(double logical, double scale) {
  const double value = std::round(logical * scale);
  // Written as a negated comparison, so a NaN product also gives 0.
  if (!(value > 0)) return 0;
  if (value >= double(u32_max)) return u32_max;
  return u32(value);
}

struct Axis {
  u32 inner, min_inner, offset;
};

Axis fit_axis(u32 work, u32 inner, u32 outer, u32 margin, u32 min_logical_scaled) {
  const u32 decoration = sub(outer, inner);
  // For example, with work 1920 and margin 16, min(1728, 1888) gives a cap of 1728. The 64-bit
  // product keeps work * 9 from overflowing.
  const u32 cap = std::min(u32(std::uint64_t(work) * 9 / 10), sub(work, add(margin, margin)));
  const u32 inner_cap = std::max<u32>(1, sub(cap, decoration));
  const u32 new_inner = std::max<u32>(1, std::min(inner, inner_cap));
  // The minimum never exceeds the new size. The offset centres the frame: content 1700 plus
  // decoration 16 in work 1920 gives (1920 - 1716) / 2 = 102.
  return {new_inner, std::min(new_inner, min_logical_scaled), sub(work, add(new_inner, decoration)) / 2};
}

std::int32_t offset_from(std::int32_t origin, u32 offset) {
  const std::int64_t position = std::int64_t(origin) + std::int64_t(offset);
  return std::int32_t(std::min<std::int64_t>(position, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

FitResult fit_geometry(WorkArea work_area, PhysicalSize inner, PhysicalSize outer, double scale_factor) noexcept {
  const double scale = std::isfinite(scale_factor) && scale_factor > 0 ? scale_factor : 1.0;
  const u32 margin = round_scaled(16, scale);
  const Axis x = fit_axis(work_area.width, inner.width, outer.width, margin, round_scaled(900, scale));
  const Axis y = fit_axis(work_area.height, inner.height, outer.height, margin, round_scaled(560, scale));
  return {{x.inner, y.inner}, {x.min_inner, y.min_inner}, {offset_from(work_area.x, x.offset), offset_from(work_area.y, y.offset)}};
}

}  // namespace tovrel::host::window_fit
