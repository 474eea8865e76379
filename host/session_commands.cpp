/*
 * Registers three commands that hand the shared session credential store to the page. Each turns
 * the store's result into a command reply, carrying the store's error message on failure. The
 * first Command member is a validator, which is left empty for the two commands that take no
 * arguments.
 */
#include "host/session_commands.h"

#include "session/ipc.h"

namespace tovrel::host {

void add_session_commands(CommandRegistry& registry) {
  // All three run on a worker: a write or clear may wait up to 5 s for another program's lock.
  registry.add("read_session_credential", Command{{}, [](const Json&) {
                                                    return CommandReply::success(session::read_session_credential());
                                                  }});
  // The validator parses the arguments once so malformed input is refused before the body runs.
  // The body receives only the raw JSON and has to parse it again.
  registry.add("write_session_credential",
               Command{[](const Json& args) -> Result<void> {
                         auto parsed = session::parse_write_args(args);
                         // Returns the parse error as the validator's failure.
                         if (!parsed) return std::move(parsed).error();
                         return {};
                       },
                       [](const Json& args) {
                         auto parsed = session::parse_write_args(args);
                         // Kept in case the arguments reach the body without passing the
                         // validator.
                         if (!parsed) return CommandReply::failure(parsed.error().message);
                         auto written = session::write_session_credential(*parsed);
                         return written ? CommandReply::success() : CommandReply::failure(written.error().message);
                       }});
  registry.add("clear_session_credential", Command{{}, [](const Json&) {
                                                     auto cleared = session::clear_session_credential();
                                                     return cleared ? CommandReply::success() : CommandReply::failure(cleared.error().message);
                                                   }});
}

}  // namespace tovrel::host
