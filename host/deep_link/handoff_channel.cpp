/*
 * Separates hand-off tickets from the launch arguments and removes their values from the process's
 * own argument memory. `split_launch_handoff` drops every "--handoff=" argument from the shown
 * list and keeps its ticket only when `parse_handoff_ticket` accepts it.
 * `ticket_from_standard_input` trims blanks from both ends and accepts exactly 40 hex digits.
 */
#include "host/deep_link/handoff_channel.h"

#include <cstring>

#include "host/deep_link/links.h"

namespace tovrel::host::deep_link {
namespace {

constexpr std::string_view kHandoffArgument = "--handoff=";

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool is_hex_ticket(std::string_view text) {
  if (text.size() != 40) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

}  // namespace

LaunchHandoff split_launch_handoff(const std::vector<std::string>& args) {
  LaunchHandoff out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // `i > 0` keeps the program path at index 0 from ever being taken as a flag.
    if (i > 0 && arg.rfind(kHandoffArgument, 0) == 0) {
      // A malformed ticket is dropped silently, yet the argument still stays out of `shown_args`.
      if (auto ticket = parse_handoff_ticket(arg)) out.offered_tickets.push_back(*ticket);
      continue;
    }
    // The "--handoff-stdin" flag is only recorded; it still appears in `shown_args`.
    if (i > 0 && arg == kHandoffStdinFlag) out.ticket_on_stdin = true;
    out.shown_args.push_back(arg);
  }
  return out;
}

std::optional<std::string> ticket_from_standard_input(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  if (!is_hex_ticket(text)) return std::nullopt;
  return std::string(text);
}

void hide_handoff_arguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (!argv[i] || std::strncmp(argv[i], kHandoffArgument.data(), kHandoffArgument.size()) != 0) continue;
    char* value = argv[i] + kHandoffArgument.size();
    // Overwriting in place with 'x' keeps every string's length, so the argument layout is
    // unchanged; only the "--handoff=" prefix stays readable.
    std::memset(value, 'x', std::strlen(value));
  }
}

}  // namespace tovrel::host::deep_link
