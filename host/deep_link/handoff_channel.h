#pragma once
// How a launcher hand-off ticket may reach the program. A ticket signs the window in as whoever it
// was issued to, so one that a web page or any link could deliver must not be redeemed unasked: only
// a ticket written to the program's standard input ("--handoff-stdin", at the first launch or a
// second one, whose input reaches the running program over the single-instance channel) is the
// hand-off the launcher started; one from a link or a "--handoff=" argument waits for the user to
// confirm it. A ticket on the command line would also be readable in the process list for the whole
// run, so the program's own argument memory is overwritten at start.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrel::host::deep_link {

inline constexpr std::string_view kHandoffStdinFlag = "--handoff-stdin";
// Room for one ticket line and some blanks; a longer input is not a ticket.
inline constexpr std::size_t kHandoffInputLimit = 128;

struct LaunchHandoff {
  std::vector<std::string> shown_args;       // what get_launch_args answers: no ticket in it
  std::vector<std::string> offered_tickets;  // from "--handoff=<ticket>": redeemed only once confirmed
  bool ticket_on_stdin = false;              // "--handoff-stdin" was given
};

/** Splits the first launch's arguments (program path first). */
LaunchHandoff split_launch_handoff(const std::vector<std::string>& args);

/** The ticket in what arrived on standard input: one 40-hex-digit line, blanks around it allowed. */
std::optional<std::string> ticket_from_standard_input(std::string_view text);

/** Overwrites the value of every "--handoff=" argument in place, so the process list no longer shows it. */
void hide_handoff_arguments(int argc, char** argv);

}  // namespace tovrel::host::deep_link
