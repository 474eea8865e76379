/*
 * Keeps commands in a map keyed by name and runs them with one error path. `run` parses the raw
 * argument text, treating empty text as `{}`, and hands the result to `run_parsed`. `run_parsed`
 * looks the name up, turns null arguments into an empty object, refuses anything that is not an
 * object, applies the command's optional check and then calls its body. Both catch every
 * `std::exception`, so a failure always reaches the caller as a failure reply text.
 * `add_core_commands` registers the two built-ins that need only the process.
 */
#include "host/commands.h"

#include "host/app_config.h"

namespace tovrel::host {

// `insert_or_assign` means a second `add` under the same name replaces the earlier command instead
// of being ignored.
void CommandRegistry::add(std::string name, Command command) { commands_.insert_or_assign(std::move(name), std::move(command)); }

bool CommandRegistry::contains(std::string_view name) const { return commands_.find(name) != commands_.end(); }

CommandThread CommandRegistry::thread_of(std::string_view name) const {
  auto it = commands_.find(name);
  // An unknown name reports `worker`; `run_parsed` then answers with the not-found text on
  // whichever thread it runs.
  return it == commands_.end() ? CommandThread::worker : it->second.thread;
}

std::string command_not_found_text(std::string_view name) { return "command " + std::string(name) + " not found"; }

std::string invalid_argument_text(std::string_view command, std::string_view key, std::string_view expected) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: expected " + std::string(expected);
}

CommandReply CommandRegistry::run(std::string_view name, std::string_view args_json) const noexcept {
  try {
    // A parse error throws here and is caught below, so malformed text yields "invalid args for
    // command `x`: " followed by the parser's message.
    Json args = args_json.empty() ? Json::object() : Json::parse(args_json);
    return run_parsed(name, args);
  } catch (const std::exception& e) {
    return CommandReply::failure("invalid args for command `" + std::string(name) + "`: " + e.what());
  }
}

CommandReply CommandRegistry::run_parsed(std::string_view name, const Json& raw_args) const noexcept {
  try {
    auto it = commands_.find(name);
    if (it == commands_.end()) return CommandReply::failure(command_not_found_text(name));
    // Explicit null arguments are read as no arguments, the same as an absent object.
    const Json args = raw_args.is_null() ? Json::object() : raw_args;
    if (!args.is_object()) return CommandReply::failure("invalid args for command `" + std::string(name) + "`: expected an object");
    if (it->second.check_args) {
      // The check's error message reaches the interface unchanged, typically a text built with
      // `invalid_argument_text`.
      if (auto checked = it->second.check_args(args); !checked) return CommandReply::failure(checked.error().message);
    }
    return it->second.run(args);
  } catch (const std::exception& e) {
    // Anything the body throws becomes a failure carrying only the exception's text, without the
    // command name.
    return CommandReply::failure(e.what());
  }
}

void add_core_commands(CommandRegistry& registry, std::vector<std::string> launch_args) {
  // The launch arguments are moved into the closure once, and each call answers them as a JSON
  // array in their original order.
  registry.add("get_launch_args", Command{{}, [args = std::move(launch_args)](const Json&) {
                                            return CommandReply::success(OrderedJson(args));
                                          }});
  // Name, version and identifier come from the build's configuration constants, while `bundleType`
  // is always "deb".
  registry.add("plugin:app|info", Command{{}, [](const Json&) {
                                            return CommandReply::success(OrderedJson{{"name", config::product_name},
                                                                              {"version", config::version},
                                                                              {"identifier", config::identifier},
                                                                              {"bundleType", "deb"}});
                                          }});
}

}  // namespace tovrel::host
