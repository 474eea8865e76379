#include "log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace tovrel::service {

void log_line(std::string_view text) noexcept {
  static std::mutex mutex;
  try {
    std::string line = "[service] ";
    line.reserve(line.size() + text.size() + 1);
    // Paths and names come from requests: a newline there would write a line of the caller's
    // choosing into the log (a forged audit entry), a NUL would cut it. One call, one line.
    for (unsigned char c : text) {
      if (c < 0x20 || c == 0x7f) {
        static constexpr char hex[] = "0123456789abcdef";
        line += "\\x";
        line += hex[c >> 4];
        line += hex[c & 15];
      } else {
        line.push_back(static_cast<char>(c));
      }
    }
    line.push_back('\n');
    std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
  } catch (...) {
  }
}

}  // namespace tovrel::service
