/*
 * Makes the per-launch bridge secret, seals it into the bridge script and checks it on each
 * incoming message. The hex string from make_bridge_secret goes into the script through
 * bridge_script_with_secret and is later the expected secret for parse_bridge_message. RefusalLog
 * rations the log lines for the messages that fail.
 */
#include "host/page/bridge_guard.h"

#include <sys/random.h>

#include <cerrno>
#include <system_error>

#include "host/bridge_script.h"

namespace tovrel::host {

std::string make_bridge_secret() {
  unsigned char raw[32];
  std::size_t done = 0;
  // getrandom may fill fewer bytes than asked or be interrupted by a signal, so the loop runs
  // until all 32 are in; any other failure throws.
  while (done < sizeof raw) {
    const ssize_t n = ::getrandom(raw + done, sizeof raw - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    done += static_cast<std::size_t>(n);
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  // Each byte becomes two hex digits, high nibble first (0xa7 gives "a7"), so the secret is 64
  // characters.
  for (unsigned char c : raw) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

std::string bridge_script_with_secret(std::string_view secret) {
  std::string script(bridge_script_template);
  static constexpr std::string_view placeholder = "@BRIDGE_SECRET@";
  script.replace(script.find(placeholder), placeholder.size(), secret);
  return script;
}

std::string bridge_page_pattern(std::string_view origin) {
  const auto host_start = origin.find("://");
  std::string_view authority = host_start == std::string_view::npos ? origin : origin.substr(host_start + 3);
  const auto port = authority.rfind(':');
  if (port != std::string_view::npos && authority.find(']', port) == std::string_view::npos)
    origin = origin.substr(0, origin.size() - (authority.size() - port));
  return std::string(origin) + "/*";
}

namespace {

// Compares every byte whatever the first difference, so the time taken says nothing about the secret.
bool same_secret(std::string_view given, std::string_view expected) {
  // Unequal lengths return at once, so the timing shows only the length, not the content.
  if (given.size() != expected.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < given.size(); ++i) difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
  return difference == 0;
}

}  // namespace

Result<BridgeCall> parse_bridge_message(std::string_view text, std::string_view secret) noexcept {
  try {
    const auto message = nlohmann::json::parse(text, nullptr, false);
    if (message.is_discarded() || !message.is_object()) return make_error("refused", "not a bridge message");
    const auto given = message.find("secret");
    // An empty expected secret refuses every message, so nothing passes before a secret exists.
    if (secret.empty() || given == message.end() || !given->is_string() ||
        !same_secret(given->get_ref<const std::string&>(), secret))
      return make_error("refused", "the message does not carry this launch's bridge secret");
    const auto id = message.find("id");
    const auto command = message.find("command");
    if (id == message.end() || !id->is_number_integer() || command == message.end() || !command->is_string())
      return make_error("refused", "a bridge message needs an integer id and a command name");
    BridgeCall call{id->get<long long>(), command->get<std::string>(), message.value("args", nlohmann::json::object())};
    return call;
  } catch (const std::exception& e) {
    return make_error("refused", e.what());
  }
}

bool RefusalLog::note() noexcept {
  if (!logged_first_) {
    logged_first_ = true;
    return true;
  }
  ++held_back_;
  return false;
}

std::optional<std::string> RefusalLog::summary(std::chrono::seconds period) noexcept {
  // The count is cleared only once the text is built; if building it throws, the held-back
  // messages stay counted for the next summary. Example: 3 held back gives "3 more bridge messages
  // refused in the last 10 s".
  if (held_back_ == 0) return std::nullopt;
  try {
    std::string text = std::to_string(held_back_) + " more bridge message" + (held_back_ == 1 ? "" : "s") +
                       " refused in the last " + std::to_string(period.count()) + " s";
    held_back_ = 0;
    return text;
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace tovrel::host
