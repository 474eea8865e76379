/*
 * Checks how the deep-link code finds sign-on results and hand-off tickets in raw text, how it
 * files them into the pending queues, and how each way a link arrives drives the application:
 * launch arguments, new URLs, second and forwarded launches, and links the page navigates to.
 * Parsing tests pass table rows straight to the free functions. Queue tests go through the command
 * registry, and through a bare PendingList shared by several threads. Intake tests hand in a
 * FakeApp that logs every emit, present and confirmation, so the exact order of those calls can be
 * compared. Each row builds a fresh app and fresh queues, so one row's state cannot reach the
 * next.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/deep_link/intake.h"
#include "host/deep_link/links.h"
#include "host/deep_link/pending_links.h"

using namespace tovrel::host;
using namespace tovrel::host::deep_link;

namespace tovrel::host::deep_link {
// gtest picks up this overload to print ClassifiedLink values in failure messages, showing the
// kind and the quoted value instead of raw bytes.
void PrintTo(const ClassifiedLink& link, std::ostream* os) {
  *os << (link.kind == LinkKind::sso_result ? "sso_result " : "handoff_ticket ") << '"' << link.value << '"';
}
}  // namespace tovrel::host::deep_link

namespace {

// Forty hex digits in both letter cases, the length and alphabet of every ticket these tables
// accept.
const std::string T = "0123456789abcdefABCDEF0123456789abcdef01";  // a ticket, mixed case on purpose
// One character short of a ticket.
const std::string T39 = T.substr(0, 39);
// One character too long.
const std::string T41 = T + "a";
// The right length, but the last character is not a hex digit.
const std::string TG = T39 + "g";
using Maybe = std::optional<std::string>;

}  // namespace

// Each row maps raw text to the expected raw query, and nullopt means the text is not a result
// link. The rows show that the scheme is compared without regard to case, surrounding whitespace
// is trimmed, a valid port is ignored, and dot segments (percent-encoded ones too) are resolved
// before the path is compared. The host and path must match exactly, so "SSO", "Result" or a
// trailing slash fails. A bare "?" gives an empty string, which is distinct from having no query
// at all.
TEST(SsoResultQuery, TakesTheRawQueryOfTheResultLinkOnly) {
  struct Case {
    std::string text;
    Maybe query;
  };
  // Each expectation streams c.text into its failure message, so a failing row names itself.
  for (const auto& c : std::vector<Case>{
           {"tovrel-finance://sso/result?code=1&state=x", "code=1&state=x"},
           {"tovrel-finance://sso/result?", ""},
           {"tovrel-finance://sso/result", std::nullopt},
           // Raw: not decoded, and the fragment is not part of it.
           {"tovrel-finance://sso/result?code=a%20b+c&state=%2F#top", "code=a%20b+c&state=%2F"},
           {"TOVREL-Finance://sso/result?x=1", "x=1"},
           {"  tovrel-finance://sso/result?x=1\n", "x=1"},
           {"tovrel-finance://sso:443/result?x=1", "x=1"},
           {"tovrel-finance://sso/other/../result?x=1", "x=1"},
           {"tovrel-finance://sso/%2e/result?x=1", "x=1"},
           {"tovrel-finance://SSO/result?x=1", std::nullopt},
           {"tovrel-finance://sso/result/?x=1", std::nullopt},
           {"tovrel-finance://sso/Result?x=1", std::nullopt},
           {"tovrel-finance://sso?x=1", std::nullopt},
           {"tovrel-finance:/sso/result?x=1", std::nullopt},
           {"tovrel-finance:sso/result?x=1", std::nullopt},
           {"tovrel-finance://sso:99999/result?x=1", std::nullopt},
           {"tovrel-finance://s so/result?x=1", std::nullopt},
           {"tovrel-finances://sso/result?x=1", std::nullopt},
           {"https://sso/result?x=1", std::nullopt},
           {"tovrel-finance://sso/result#?x=1", std::nullopt},
           {"sso/result?x=1", std::nullopt},
           {"", std::nullopt},
       })
    EXPECT_EQ(parse_sso_result_query(c.text), c.query) << c.text;
}

// Rows cover the query form, the "--handoff=" argument and a bare ticket. In the query form only
// the lower-case "ticket" key counts, and values are form-decoded before they are checked. A
// malformed earlier value is passed over for a later valid one, and the fragment is not searched.
// The argument form needs "=" and exactly forty hex digits, so a value separated by a space is not
// taken.
TEST(HandoffTicket, AcceptsTheThreeFormsAndNothingNearThem) {
  struct Case {
    std::string text;
    Maybe ticket;
  };
  for (const auto& c : std::vector<Case>{
           {"tovrel-finance://launch?ticket=" + T, T},
           {"https://any.example/path?from=launcher&ticket=" + T + "&x=1", T},  // scheme, host, path not checked
           {"tovrel-finance://launch?ticket=" + T39 + "&ticket=" + T, T},
           {"tovrel-finance://launch?ticket=" + T41 + "&ticket=" + T, T},
           {"tovrel-finance://launch?ticket=" + TG + "&ticket=" + T, T},
           {"tovrel-finance://launch?ticket=%30" + T.substr(1), T},  // form-decoded
           {"tovrel-finance://launch?ticket=" + T39, std::nullopt},
           {"tovrel-finance://launch?ticket=" + T + "+", std::nullopt},  // "+" is a space: 41 characters
           {"tovrel-finance://launch?Ticket=" + T, std::nullopt},
           {"tovrel-finance://launch#ticket=" + T, std::nullopt},
           {"--handoff=" + T, T},
           {"--handoff=" + T41, std::nullopt},
           {"--handoff=" + T39, std::nullopt},
           {"--handoff=" + TG, std::nullopt},
           {"--handoff " + T, std::nullopt},
           {"--handoff=", std::nullopt},
           {T, T},
           {"ABCDEF0123456789ABCDEF0123456789ABCDEF01", "ABCDEF0123456789ABCDEF0123456789ABCDEF01"},
           {T39, std::nullopt},
           {T41, std::nullopt},
           {TG, std::nullopt},
           {"0123", std::nullopt},
           {"", std::nullopt},
       })
    EXPECT_EQ(parse_handoff_ticket(c.text), c.ticket) << c.text;
}

// A result link wins even when its query carries a ticket. A result link with no query gives
// nothing rather than falling through to the ticket parsers. Business links stay unclassified even
// when they carry a ticket parameter, although parse_handoff_ticket on its own accepts tickets
// from other addresses.
TEST(ClassifyLink, SingleSignOnWinsThenHandoffAndBusinessLinksAreLeftAlone) {
  using K = LinkKind;
  struct Case {
    std::string text;
    std::optional<ClassifiedLink> link;
  };
  for (const auto& c : std::vector<Case>{
           {"tovrel-finance://sso/result?code=1&state=x", ClassifiedLink{K::sso_result, "code=1&state=x"}},
           {"tovrel-finance://sso/result?ticket=" + T, ClassifiedLink{K::sso_result, "ticket=" + T}},
           {"tovrel-finance://sso/result?", ClassifiedLink{K::sso_result, ""}},
           {"tovrel-finance://sso/result", std::nullopt},
           {"tovrel-finance://launch?ticket=" + T, ClassifiedLink{K::handoff_ticket, T}},
           {"--handoff=" + T, ClassifiedLink{K::handoff_ticket, T}},
           {T, ClassifiedLink{K::handoff_ticket, T}},
           {"tovrel-finance://business/period-detail?shop=7", std::nullopt},
           {"tovrel-finance://business/period-detail?ticket=" + T, std::nullopt},
           {"/usr/bin/tovrel-finance", std::nullopt},
       })
    EXPECT_EQ(classify_link(c.text), c.link) << c.text;
}

// The registered commands read the same PendingLinks the test pushes into. Each take command is
// expected to return every queued value in push order, duplicates kept, and to leave its queue
// empty.
TEST(PendingLinks, TakeReturnsEverythingOldestFirstThenNothing) {
  auto pending = std::make_shared<PendingLinks>();
  CommandRegistry registry;
  // The last argument is the launch link list that get_current is expected to report back
  // unchanged.
  add_deep_link_commands(registry, pending, {"tovrel-finance://business/a"});
  pending->handoff_tickets.push("b");
  pending->handoff_tickets.push("a");
  pending->handoff_tickets.push("b");
  pending->sso_results.push("code=1");

  for (const auto& [command, first] : std::vector<std::pair<std::string, OrderedJson>>{
           {"take_pending_launcher_handoffs", OrderedJson::array({"b", "a", "b"})},
           {"take_pending_sso_results", OrderedJson::array({"code=1"})}}) {
    // run takes a command name and JSON argument text, and returns an ok flag, an error text and a
    // JSON value.
    const auto taken = registry.run(command, "{}");
    ASSERT_TRUE(taken.ok) << taken.error;
    EXPECT_EQ(taken.value, first) << command;
    // A second take finds the queue already drained, so it must give an empty array, not the
    // earlier values again.
    const auto again = registry.run(command, "{}");
    EXPECT_EQ(again.value, OrderedJson::array()) << command;
  }
  EXPECT_EQ(registry.run("plugin:deep-link|get_current", "{}").value, OrderedJson::array({"tovrel-finance://business/a"}));
}

// One taker drains the list in a loop while four writers push 2000 distinct values each. The count
// check proves nothing was lost or doubled, and the per-writer index check proves each writer's
// values come out in the order they were pushed.
TEST(PendingLinks, ConcurrentAppendsAndTakesLoseNothingAndKeepOrder) {
  PendingList list;
  constexpr int writers = 4, per_writer = 2000;
  std::vector<std::string> taken;
  std::atomic<bool> done{false};
  // Only this thread touches taken until it is joined; the main thread reads it afterwards.
  std::thread taker([&] {
    while (!done) {
      auto batch = list.take_all();
      taken.insert(taken.end(), batch.begin(), batch.end());
    }
  });
  std::vector<std::thread> threads;
  for (int w = 0; w < writers; ++w)
    threads.emplace_back([&list, w] {
      for (int i = 0; i < per_writer; ++i) list.push(std::to_string(w) + ":" + std::to_string(i));
    });
  for (auto& t : threads) t.join();
  // This is set only after every writer has joined, so all pushes are finished before the taker's
  // loop can end.
  done = true;
  taker.join();
  // The taker may stop between the last push and its next drain, so this final take collects
  // whatever it missed.
  auto rest = list.take_all();
  taken.insert(taken.end(), rest.begin(), rest.end());

  ASSERT_EQ(taken.size(), std::size_t(writers * per_writer));
  // next[w] holds the index that the next value from writer w must carry.
  std::vector<int> next(writers, 0);
  for (const auto& value : taken) {
    const int w = std::stoi(value.substr(0, value.find(':')));
    EXPECT_EQ(std::stoi(value.substr(value.find(':') + 1)), next[w]++) << "writer " << w << " out of order";
  }
}

namespace {

// Records what the intake asked of the application, in order.
class FakeApp final : public HostApp {
 public:
  // Entries appear in call order; the tests compare the whole vector.
  std::vector<std::string> log;
  // The payload is dumped as JSON, so a string payload shows up quoted and an array shows up in
  // brackets.
  void emit(const std::string& event, const nlohmann::json& payload) override { log.push_back("emit " + event + " " + payload.dump()); }
  // The task runs at once on the calling thread, so work the intake posts to the main thread is in
  // the log before the intake call returns.
  void on_main(std::function<void()> task) override { task(); }
  void present_main_window() override { log.push_back("present"); }
  // The request is logged every time, but the callback runs only when confirms is set, which
  // stands for the user accepting or declining.
  void confirm_handoff(const std::string& ticket, std::function<void()> on_confirmed) override {
    log.push_back("confirm " + ticket);
    if (confirms) on_confirmed();
  }
  bool confirms = true;
};

}  // namespace

// Each row runs one intake entry point against a fresh FakeApp and PendingLinks, then compares the
// full log and what is left in both queues. confirmed is the expected sequence for a ticket that
// needs the user: present the window, ask, announce the ticket, then present again.
TEST(Intake, EachPathQueuesAnnouncesAndPresentsAsItShould) {
  const std::string sso = "tovrel-finance://sso/result?code=1&state=x";
  const std::string handoff_url = "tovrel-finance://launch?ticket=" + T;
  const std::string business = "tovrel-finance://business/period-detail?shop=7";
  const std::string prog = "/usr/bin/tovrel-finance";
  // Every ticket from a link or an argument is confirmed first, then queued and announced.
  const std::vector<std::string> confirmed{"present", "confirm " + T, "emit launcher-handoff \"" + T + "\"", "present"};
  // then joins two expected logs; a is taken by value, so the shared confirmed vector stays
  // unchanged.
  auto then = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  using Run = std::function<void(HostApp&, PendingLinks&)>;
  struct Case {
    std::string name;
    Run run;
    std::vector<std::string> log, sso_queue, ticket_queue;
    // Only the declining row sets this to false.
    bool user_confirms = true;
  };
  for (const auto& c : std::vector<Case>{
           {"launch links queue sign-on results without events; a ticket is confirmed first",
            [&](HostApp& a, PendingLinks& p) { take_in_launch_links(a, p, {sso, business, handoff_url}); },
            then({"present"}, confirmed), {"code=1&state=x"}, {T}},
           {"new links queue and announce in order",
            [&](HostApp& a, PendingLinks& p) { take_in_new_urls(a, p, {handoff_url, business, sso}); },
            then(confirmed, {"emit sso-result \"code=1&state=x\"", "present"}), {"code=1&state=x"}, {T}},
           {"a ticket the user declines is neither queued nor announced",
            [&](HostApp& a, PendingLinks& p) { take_in_new_urls(a, p, {handoff_url}); },
            {"present", "confirm " + T}, {}, {}, false},
           {"an empty sign-on query is announced but not queued",
            [&](HostApp& a, PendingLinks& p) { take_in_new_urls(a, p, {"tovrel-finance://sso/result?"}); },
            {"emit sso-result \"\"", "present"}, {}, {}},
           {"a second launch with a ticket",
            [&](HostApp& a, PendingLinks& p) { take_in_second_launch(a, p, {prog, "--handoff=" + T, "--verbose"}); },
            then(confirmed, {"present"}), {}, {T}},
           {"a second launch with nothing recognised still presents",
            [&](HostApp& a, PendingLinks& p) { take_in_second_launch(a, p, {prog, "--handoff=" + T41}); },
            {"present"}, {}, {}},
           {"a forwarded plain launch is a second launch",
            [&](HostApp& a, PendingLinks& p) { take_in_forwarded_launch(a, p, {prog, T}); },
            then(confirmed, {"present"}), {}, {T}},
           {"a forwarded sign-on link is a new link, announced raw too",
            [&](HostApp& a, PendingLinks& p) { take_in_forwarded_launch(a, p, {prog, sso}); },
            {"emit deep-link://new-url [\"" + sso + "\"]", "emit sso-result \"code=1&state=x\"", "present"}, {"code=1&state=x"}, {}},
           {"a forwarded business link only reaches the interface",
            [&](HostApp& a, PendingLinks& p) { take_in_forwarded_launch(a, p, {prog, business}); },
            {"emit deep-link://new-url [\"" + business + "\"]"}, {}, {}},
           {"a forwarded link with a ticket argument takes in both",
            [&](HostApp& a, PendingLinks& p) { take_in_forwarded_launch(a, p, {prog, business, "--handoff=" + T}); },
            then({"emit deep-link://new-url [\"" + business + "\"]"}, confirmed), {}, {T}},
           {"the launcher's own hand-off (standard input) needs no confirmation",
            [&](HostApp& a, PendingLinks& p) { emit_handoff_ticket(a, p.handoff_tickets, T, true); },
            {"emit launcher-handoff \"" + T + "\"", "present"}, {}, {T}},
       }) {
    FakeApp app;
    app.confirms = c.user_confirms;
    PendingLinks pending;
    c.run(app, pending);
    EXPECT_EQ(app.log, c.log) << c.name;
    // take_all both reads the queue and empties it, so the comparison sees exactly what the intake
    // queued.
    EXPECT_EQ(pending.sso_results.take_all(), c.sso_queue) << c.name;
    EXPECT_EQ(pending.handoff_tickets.take_all(), c.ticket_queue) << c.name;
  }
}

// Only own-scheme URLs after the program path are kept, in order and with their text unchanged.
// The scheme is matched without regard to case, and flag arguments and other schemes are dropped.
TEST(Intake, LaunchLinksAreTheOwnSchemeUrlsAfterTheProgramPath) {
  EXPECT_EQ(launch_links({"/opt/tovrel-finance", "--handoff=" + T, "tovrel-finance://business/a", "https://x.example/",
                          "TOVREL-FINANCE://sso/result?x=1"}),
            (std::vector<std::string>{"tovrel-finance://business/a", "TOVREL-FINANCE://sso/result?x=1"}));
}

// take_in_page_link handles a URL the page is navigating to and returns what the caller should do
// with it. With the interface not shown, results and tickets are queued, no raw event is sent, and
// reload_interface is returned. With the interface shown, a result is announced at once. A
// business link away from the interface is dropped, and a non-own-scheme URL is not_ours, even
// when its query mentions the scheme.
TEST(Intake, ALinkThePageIsSentToIsTakenInAndNeverLoaded) {
  const std::string sso = "tovrel-finance://sso/result?ok=1&ticket=" + T + "&state=s";
  const std::string sso_query = "ok=1&ticket=" + T + "&state=s";
  const std::string handoff_url = "tovrel-finance://launch?ticket=" + T;
  const std::string business = "tovrel-finance://business/period-detail?shop=7";
  struct Case {
    std::string name, url;
    bool interface_shown;
    PageLinkOutcome outcome;
    std::vector<std::string> log, sso_queue, ticket_queue;
  };
  for (const auto& c : std::vector<Case>{
           {"a result reaching the service's page is queued and the interface loaded again", sso, false,
            PageLinkOutcome::reload_interface, {"present"}, {sso_query}, {}},
           {"a result while the interface shows is announced at once", sso, true, PageLinkOutcome::taken,
            {"emit deep-link://new-url [\"" + sso + "\"]", "emit sso-result \"" + sso_query + "\"", "present"}, {sso_query}, {}},
           {"a hand-off link on the service's page is confirmed first", handoff_url, false, PageLinkOutcome::reload_interface,
            {"present", "confirm " + T, "emit launcher-handoff \"" + T + "\"", "present"}, {}, {T}},
           {"a business link on the service's page is dropped", business, false, PageLinkOutcome::taken, {}, {}, {}},
           {"a business link while the interface shows reaches it raw", business, true, PageLinkOutcome::taken,
            {"emit deep-link://new-url [\"" + business + "\"]"}, {}, {}},
           {"another address is not the program's", "http://127.0.0.1:8787/api/v1/auth/sso/feishu/authorize", false,
            PageLinkOutcome::not_ours, {}, {}, {}},
           {"nor is an address that only mentions the scheme", "https://x.example/?u=tovrel-finance://sso/result?a=1", true,
            PageLinkOutcome::not_ours, {}, {}, {}},
       }) {
    FakeApp app;
    PendingLinks pending;
    // The outcome is checked first; the log and both queues then show the side effects that go
    // with it.
    EXPECT_EQ(take_in_page_link(app, pending, c.url, c.interface_shown), c.outcome) << c.name;
    EXPECT_EQ(app.log, c.log) << c.name;
    EXPECT_EQ(pending.sso_results.take_all(), c.sso_queue) << c.name;
    EXPECT_EQ(pending.handoff_tickets.take_all(), c.ticket_queue) << c.name;
  }
}
