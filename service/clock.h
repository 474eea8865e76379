#pragma once
// The wall clock as the service stores times: milliseconds since the Unix epoch.
#include <chrono>
#include <cstdint>

namespace tovrel {

inline std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace tovrel
