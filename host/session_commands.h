#pragma once
#include "host/commands.h"

namespace tovrel::host {

/** `read_session_credential`, `write_session_credential`, `clear_session_credential` over the shared store. */
void add_session_commands(CommandRegistry& registry);

}  // namespace tovrel::host
