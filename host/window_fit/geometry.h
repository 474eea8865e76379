#pragma once
// The arithmetic of window fitting, in physical pixels: plain numbers in, plain numbers out.
#include <cstdint>

namespace tovrel::host::window_fit {

struct WorkArea {
  std::int32_t x = 0, y = 0;
  std::uint32_t width = 0, height = 0;
  friend bool operator==(const WorkArea&, const WorkArea&) = default;
};

struct PhysicalSize {
  std::uint32_t width = 0, height = 0;
  friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

struct PhysicalPosition {
  std::int32_t x = 0, y = 0;
  friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

struct FitResult {
  PhysicalSize inner;      // the window's new content size
  PhysicalSize min_inner;  // the smallest content size the user may drag it to
  PhysicalPosition outer;  // where the window's frame goes
  friend bool operator==(const FitResult&, const FitResult&) = default;
};

/**
 * Shrinks (never grows) the window to at most 9/10 of the work area and at least a 16-logical-pixel
 * margin on each side, centres its frame there, and lowers the minimum size to what the monitor holds.
 * `inner` and `outer` are the current content and frame sizes; a scale factor that is not a finite
 * positive number counts as 1. Subtractions stop at 0 and nothing overflows, whatever the input.
 */
FitResult fit_geometry(WorkArea work_area, PhysicalSize inner, PhysicalSize outer, double scale_factor) noexcept;

}  // namespace tovrel::host::window_fit
