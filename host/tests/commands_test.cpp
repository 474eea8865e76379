/*
 * Tests the command registry. The core commands report the launch arguments, an unknown name gets
 * an error that names it, a validator refuses bad arguments before the body runs, and a thrown
 * exception becomes the reply's error text.
 */
#include <gtest/gtest.h>

#include "host/commands.h"

using namespace tovrel::host;

namespace {

// A fixed argument list with the program path first and one extra argument.
CommandRegistry registry_with_core() {
  CommandRegistry registry;
  add_core_commands(registry, {"/opt/tovrel/tovrel-finance", "--handoff=abc"});
  return registry;
}

}  // namespace

TEST(Commands, LaunchArgsStartWithTheProgramPath) {
  // Arguments are passed as JSON text; "{}" is an empty object.
  const auto reply = registry_with_core().run("get_launch_args", "{}");
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_EQ(reply.value, OrderedJson::array({"/opt/tovrel/tovrel-finance", "--handoff=abc"}));
}

TEST(Commands, UnknownNameAnswersNotFoundNamingTheCommand) {
  // A name that was never registered. The error must say "command" and "not found" and repeat the
  // name.
  const auto reply = registry_with_core().run("save_cli_config", "{}");
  EXPECT_FALSE(reply.ok);
  EXPECT_NE(reply.error.find("command"), std::string::npos);
  EXPECT_NE(reply.error.find("not found"), std::string::npos);
  EXPECT_NE(reply.error.find("save_cli_config"), std::string::npos);
}

TEST(Commands, ArgumentsOfTheWrongTypeAreRefusedBeforeTheBodyRuns) {
  CommandRegistry registry;
  int runs = 0;
  // The validator accepts only an integer expiresAt, and the body counts how often it ran.
  registry.add("write_thing", Command{[](const Json& args) -> tovrel::Result<void> {
                                        if (!args.contains("expiresAt") || !args["expiresAt"].is_number_integer())
                                          return tovrel::make_error("invalid", invalid_argument_text("write_thing", "expiresAt", "i64"));
                                        return {};
                                      },
                                      [&runs](const Json&) {
                                        ++runs;
                                        return CommandReply::success();
                                      }});
  struct Case {
    std::string args;
    bool ok;
  };
  // Only the integer case passes; a string, a float, a missing key, an array and unparsable text
  // are all refused.
  for (const auto& c : std::vector<Case>{{R"({"expiresAt": 1700000000000})", true},
                                         {R"({"expiresAt": "1700000000000"})", false},
                                         {R"({"expiresAt": 1.5})", false},
                                         {R"({})", false},
                                         {R"([1,2])", false},
                                         {R"(not json)", false}}) {
    // Runs are counted per case, so an accepted call must run the body exactly once and a refused
    // one never.
    const int before = runs;
    const auto reply = registry.run("write_thing", c.args);
    EXPECT_EQ(reply.ok, c.ok) << c.args << " -> " << reply.error;
    EXPECT_EQ(runs - before, c.ok ? 1 : 0) << c.args;
    if (!c.ok) {
      // Every refusal, including text that is not JSON, must carry "invalid args".
      EXPECT_NE(reply.error.find("invalid args"), std::string::npos) << reply.error;
    }
  }
}

TEST(Commands, AThrowingCommandBecomesAnErrorText) {
  CommandRegistry registry;
  // The reply's error must equal the exception's message exactly, with nothing added.
  registry.add("explode", Command{{}, [](const Json&) -> CommandReply { throw std::runtime_error("boom"); }});
  const auto reply = registry.run("explode", "{}");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.error, "boom");
}
