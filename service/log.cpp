#include "log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace tovrel::service {

void log_line(std::string_view text) noexcept {
  static std::mutex mutex;
  try {
    std::string line = "[service] ";
    line.append(text);
    line.push_back('\n');
    std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
  } catch (...) {
  }
}

}  // namespace tovrel::service
