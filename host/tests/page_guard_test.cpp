// The pure rules that keep the window to the program's own page: who may use the bridge, where the
// page may go, what the system may be asked to open, the testing aids, and how hand-off tickets arrive.
#include <gtest/gtest.h>

#include <cstring>

#include "host/deep_link/handoff_channel.h"
#include "host/page/bridge_guard.h"
#include "host/page/navigation_policy.h"
#include "host/testing_aids.h"

using namespace tovrel::host;

namespace {

// The same forty-hex-digit ticket as in the deep-link tests.
const std::string T = "0123456789abcdefABCDEF0123456789abcdef01";

// Each secret is expected to be 64 characters long and to differ between calls. Only a message
// whose "secret" string equals it in full becomes a call; an absent, foreign, shortened or numeric
// secret, text that is not JSON, or a message with no command is refused. For accepted rows the
// id, command and args must come through from body.
TEST(BridgeGuard, OnlyMessagesCarryingThisLaunchsSecretAreCalls) {
  const std::string secret = make_bridge_secret();
  ASSERT_EQ(secret.size(), 64u);
  EXPECT_NE(secret, make_bridge_secret());
  const std::string other = make_bridge_secret();
  struct Case {
    std::string name, text;
    bool call;
  };
  const std::string body = R"("id":7,"command":"plugin:window|set_title","args":{"value":"x"})";
  for (const auto& c : std::vector<Case>{
           {"the bridge script's own message", R"({"secret":")" + secret + R"(",)" + body + "}", true},
           {"no secret (another frame posting to the handler)", "{" + body + "}", false},
           {"another launch's secret", R"({"secret":")" + other + R"(",)" + body + "}", false},
           {"a prefix of the secret", R"({"secret":")" + secret.substr(0, 63) + R"(",)" + body + "}", false},
           {"the secret as a number", R"({"secret":1,)" + body + "}", false},
           {"not JSON", "set_title", false},
           {"right secret, no command", R"({"secret":")" + secret + R"(","id":1})", false},
       }) {
    const auto call = parse_bridge_message(c.text, secret);
    EXPECT_EQ(bool(call), c.call) << c.name;
    if (call) {
      EXPECT_EQ(call->id, 7);
      EXPECT_EQ(call->command, "plugin:window|set_title");
      EXPECT_EQ(call->args, nlohmann::json({{"value", "x"}}));
    }
  }
  // Without a secret (nothing was injected yet) nothing is a call, not even a message with an empty one.
  EXPECT_FALSE(parse_bridge_message(R"({"secret":"",)" + body + "}", ""));
}

// The secret is written into a constant in the script, the placeholder is replaced, and the secret
// is not exposed as a property on the host object.
TEST(BridgeGuard, TheSecretLivesOnlyInTheInjectedScript) {
  const std::string script = bridge_script_with_secret("feedc0de");
  EXPECT_NE(script.find("const secret = 'feedc0de';"), std::string::npos);
  EXPECT_EQ(script.find("@BRIDGE_SECRET@"), std::string::npos);
  EXPECT_EQ(script.find("window.__TOVREL_HOST__.secret"), std::string::npos);
}

TEST(BridgeGuard, TheScriptGoesIntoEveryPageOfTheOwnOriginOnly) {
  for (const auto& [origin, pattern] : std::vector<std::pair<std::string, std::string>>{
           {"tovrel://app", "tovrel://app/*"},
           {"http://127.0.0.1:5111", "http://127.0.0.1/*"},  // the development server's port is not part of a pattern
           {"http://[::1]", "http://[::1]/*"},
       })
    EXPECT_EQ(bridge_page_pattern(origin), pattern) << origin;
}

// Of 16572 refusals only the first is logged on its own, and the summary counts the other 16571. A
// second summary with nothing new gives nullopt. A refusal after a summary is not logged alone
// either; the next summary counts it, using the singular wording for one.
TEST(BridgeGuard, AFloodOfRefusalsLogsOneLineAndACount) {
  RefusalLog log;
  int logged = 0;
  for (int i = 0; i < 16572; ++i) logged += log.note() ? 1 : 0;
  EXPECT_EQ(logged, 1);
  EXPECT_EQ(log.summary(std::chrono::seconds(10)), "16571 more bridge messages refused in the last 10 s");
  EXPECT_EQ(log.summary(std::chrono::seconds(10)), std::nullopt);
  EXPECT_FALSE(log.note());
  EXPECT_EQ(log.summary(std::chrono::seconds(10)), "1 more bridge message refused in the last 10 s");
}

// Each row gives a URL and the sign-on state before and after. Own-origin pages and own-origin
// blobs load, and reaching home ends sign-on. Only the one provider authorize path on the service
// origin loads and starts sign-on. Other external pages load only during sign-on, and otherwise go
// to the system. Local schemes, an invalid port and lookalike hosts are dropped, and a drop leaves
// the state as it was.
TEST(NavigationPolicy, TheWindowShowsOnlyTheProgramAndTheSignOnProvider) {
  using enum NavigationVerdict;
  const NavigationPlaces places{"tovrel://app", "http://127.0.0.1:8787"};
  const std::string authorize = "http://127.0.0.1:8787/api/v1/auth/sso/feishu/authorize?returnTo=tovrel%3A%2F%2Fapp&slug=x";
  struct Case {
    std::string url;
    bool in_sign_on;
    NavigationVerdict verdict;
    bool in_sign_on_after;
  };
  for (const auto& c : std::vector<Case>{
           {"tovrel://app/index.html", false, load, false},
           {"tovrel://app/login", true, load, false},  // back home ends the sign-on
           {"blob:tovrel://app/3f2a-77", false, load, false},
           {"https://www.example.com/notice", false, open_in_system, false},
           {"http://127.0.0.1:8787/api/v1/reports/x.xlsx", false, open_in_system, false},
           {authorize, false, load, true},
           {"http://127.0.0.1:8787/api/v1/auth/sso/github/authorize", false, open_in_system, false},
           {"http://127.0.0.1:8787/api/v1/auth/sso/feishu/authorized", false, open_in_system, false},
           {"http://127.0.0.1:8788/api/v1/auth/sso/feishu/authorize", false, open_in_system, false},
           {"http://127.0.0.1:87870/", false, drop, false},
           {"https://open.feishu.cn/connect/qrconnect?x=1", true, load, true},
           {"http://127.0.0.1:8787/api/v1/auth/sso/feishu/authorize", true, load, true},
           {"file:///etc/passwd", false, drop, false},
           {"file:///etc/passwd", true, drop, true},
           {"data:text/html,<script>1</script>", false, drop, false},
           {"javascript:alert(1)", false, drop, false},
           {"about:blank", false, drop, false},
           {"blob:https://evil.example/1", false, drop, false},
           {"tovrel://evil/index.html", false, drop, false},
           {"tovrel://app.evil/index.html", false, drop, false},
           {"ftp://example.com/", false, drop, false},
       }) {
    // A copy is used because decide_navigation updates the flag through a reference.
    bool in_sign_on = c.in_sign_on;
    EXPECT_EQ(decide_navigation(c.url, places, in_sign_on), c.verdict) << c.url;
    EXPECT_EQ(in_sign_on, c.in_sign_on_after) << c.url;
  }
}

// http and https need a host and no whitespace, and tel is accepted. A mailto is accepted only
// with subject, body, cc or to headers (the key in any case); attach, attachment, a
// percent-encoded attach key and bcc refuse it. Other schemes are refused.
TEST(NavigationPolicy, TheSystemIsAskedToOpenOnlyPlainAddresses) {
  for (const auto& [url, ok] : std::vector<std::pair<std::string, bool>>{
           {"https://www.example.com/a?b=c", true},
           {"http://example.com", true},
           {"tel:+86-10-1234", true},
           {"mailto:ops@example.com", true},
           {"mailto:ops@example.com?subject=Hi&body=a%20b&cc=x@example.com&To=y@example.com", true},
           {"mailto:ops@example.com?attach=/etc/passwd", false},
           {"mailto:ops@example.com?subject=x&ATTACHMENT=%2Fetc%2Fpasswd", false},
           {"mailto:ops@example.com?%61ttach=/etc/passwd", false},
           {"mailto:ops@example.com?bcc=spy@example.com", false},
           {"https://example.com/a b", false},
           {"https://example.com/\n", false},
           {"file:///etc/passwd", false},
           {"tovrel-launcher://exec/x", false},
           {"smb://host/share", false},
           {"https:///nohost", false},
       })
    EXPECT_EQ(is_openable_address(url), ok) << url;
}

// The aids are read only when the variable is exactly "1"; unset, empty, "0", "yes" and "11" all
// leave them empty. The first argument is skipped as the program path.
TEST(TestingAids, AreReadOnlyWhenTheTestsSetTheVariable) {
  const std::vector<std::string> args{"/usr/bin/tovrel-finance", "--test-script=/tmp/x.js", "--smoke-probe=/tmp/p.json",
                                      "--print-to-pdf=/tmp/pdf", "--link-probe=/tmp/l.json", "--test-report=/tmp/r.txt"};
  for (const char* env : {static_cast<const char*>(nullptr), "", "0", "yes", "11"}) {
    EXPECT_FALSE(read_testing_aids(args, env).any()) << (env ? env : "<unset>");
  }
  const auto aids = read_testing_aids(args, "1");
  EXPECT_EQ(aids.test_script_file, "/tmp/x.js");
  EXPECT_EQ(aids.smoke_probe_file, "/tmp/p.json");
  EXPECT_EQ(aids.print_to_pdf, "/tmp/pdf");
  EXPECT_EQ(aids.link_probe_file, "/tmp/l.json");
  EXPECT_EQ(aids.test_report_file, "/tmp/r.txt");
  // The program path is never an option, whatever it is called.
  EXPECT_FALSE(read_testing_aids({"--test-script=/tmp/x.js"}, "1").any());
}

// A valid "--handoff=" ticket is removed from the shown arguments and offered. An invalid one is
// removed and not offered. "--handoff-stdin" stays visible and sets ticket_on_stdin.
TEST(HandoffChannel, TicketsOnTheCommandLineAreOfferedAndHiddenNotShown) {
  const auto split = deep_link::split_launch_handoff(
      {"/usr/bin/tovrel-finance", "--handoff=" + T, "--handoff-stdin", "tovrel-finance://business/a", "--handoff=nothex"});
  EXPECT_EQ(split.shown_args,
            (std::vector<std::string>{"/usr/bin/tovrel-finance", "--handoff-stdin", "tovrel-finance://business/a"}));
  EXPECT_EQ(split.offered_tickets, std::vector<std::string>{T});
  EXPECT_TRUE(split.ticket_on_stdin);
  EXPECT_FALSE(deep_link::split_launch_handoff({"/usr/bin/tovrel-finance"}).ticket_on_stdin);

  std::string program = "/usr/bin/tovrel-finance", handoff = "--handoff=" + T, other = "--verbose";
  char* argv[] = {program.data(), handoff.data(), other.data(), nullptr};
  // The ticket is overwritten in place in argv, here with forty 'x' characters behind the flag,
  // and other arguments are left alone.
  deep_link::hide_handoff_arguments(3, argv);
  EXPECT_STREQ(argv[1], ("--handoff=" + std::string(40, 'x')).c_str());
  EXPECT_STREQ(argv[2], "--verbose");
}

// Standard input must hold exactly one ticket. Surrounding blanks and a CR LF ending are trimmed,
// and the final newline is optional. Two lines, the flag form, a 39-character value and empty
// input give nothing.
TEST(HandoffChannel, StandardInputCarriesOneTicketLine) {
  for (const auto& [text, ticket] : std::vector<std::pair<std::string, std::optional<std::string>>>{
           {T + "\n", T},
           {"  " + T + "\r\n", T},
           {T, T},
           {T + "\n" + T + "\n", std::nullopt},
           {"--handoff=" + T, std::nullopt},
           {T.substr(1) + "\n", std::nullopt},
           {"", std::nullopt},
       })
    EXPECT_EQ(deep_link::ticket_from_standard_input(text), ticket) << text;
}

}  // namespace
