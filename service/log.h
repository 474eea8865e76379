#pragma once
// One place that writes the service's messages, prefixed, to standard error. Callers never pass
// request bodies, headers or query strings here: they may hold passwords and tokens.
#include <string_view>

namespace tovrel::service {

// Control characters in text are written as \xNN, so each call is exactly one line.
void log_line(std::string_view text) noexcept;

}  // namespace tovrel::service
