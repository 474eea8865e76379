#pragma once
// Who may use the command bridge. The message handler is reachable from every frame of the window,
// and a page's own address says nothing about the frame a message came from, so every message must
// carry the per-launch secret that only the injected bridge script knows. What is refused is counted
// rather than logged line by line: a hostile page can post thousands of messages a second.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace tovrel::host {

/** 32 random bytes from the kernel as hex: fresh for every launch, never written anywhere. */
std::string make_bridge_secret();

/** The bridge script with the secret sealed inside its closure. */
std::string bridge_script_with_secret(std::string_view secret);

/**
 * The webview's pattern for the pages the bridge script goes into: every page of `origin`. Patterns
 * match the host without its port, so a port is left out (the host checks the full origin again on
 * every message).
 */
std::string bridge_page_pattern(std::string_view origin);

struct BridgeCall {
  long long id = 0;
  std::string command;
  nlohmann::json args;
};

/** A message the bridge script posted, or an error saying why it is refused (no call is made then). */
Result<BridgeCall> parse_bridge_message(std::string_view text, std::string_view secret) noexcept;

/**
 * One log line for the first refusal, then a count: `note` says whether to log this one, `summary`
 * (called on a timer) gives the text for those held back since, if any.
 */
class RefusalLog {
 public:
  bool note() noexcept;
  std::optional<std::string> summary(std::chrono::seconds period) noexcept;

 private:
  bool logged_first_ = false;
  std::size_t held_back_ = 0;
};

}  // namespace tovrel::host
