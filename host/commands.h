#pragma once
// The command surface the interface calls through the bridge: a named command with a JSON object of
// arguments answers a JSON value or an error text.
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tovrel::host {

using Json = nlohmann::json;
// Results keep their keys in the order they were built: some records are a contract with a fixed key order.
using OrderedJson = nlohmann::ordered_json;

struct CommandReply {
  bool ok = true;
  OrderedJson value;  // the result when ok
  std::string error;  // the text the interface receives otherwise

  static CommandReply success(OrderedJson value = nullptr) { return {true, std::move(value), {}}; }
  static CommandReply failure(std::string text) { return {false, nullptr, std::move(text)}; }
};

/** Where a command must run: window operations need the main loop, everything else runs on a worker. */
enum class CommandThread { worker, main };

struct Command {
  // Refuses arguments of the wrong shape before the body runs; empty means any object is accepted.
  std::function<Result<void>(const Json& args)> check_args;
  std::function<CommandReply(const Json& args)> run;
  CommandThread thread = CommandThread::worker;
};

class CommandRegistry {
 public:
  void add(std::string name, Command command);
  bool contains(std::string_view name) const;
  CommandThread thread_of(std::string_view name) const;

  /** Runs a command from its raw JSON arguments. Never throws. */
  CommandReply run(std::string_view name, std::string_view args_json) const noexcept;
  CommandReply run_parsed(std::string_view name, const Json& args) const noexcept;

 private:
  std::map<std::string, Command, std::less<>> commands_;
};

/** The error text for a name nobody registered; the interface recognises "command" + "not found". */
std::string command_not_found_text(std::string_view name);

/** Argument checks shared by commands: "invalid args `key` for command `name`: expected <what>". */
std::string invalid_argument_text(std::string_view command, std::string_view key, std::string_view expected);

/** The built-in commands that need nothing but the process: `get_launch_args` and the app facts. */
void add_core_commands(CommandRegistry& registry, std::vector<std::string> launch_args);

}  // namespace tovrel::host
