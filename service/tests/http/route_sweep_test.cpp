// Every route the service registers, read from its own --list-routes, is sent what a careless or
// hostile caller would send: no token, an expired or foreign one, another organisation's ids,
// broken and deeply nested JSON, wrong types, huge numbers and sums, long texts, control
// characters, bad ids and paging, oversized and bodyless requests. A new route is swept without
// anyone adding it here. Each suite prints what it sent, so a run shows the sweep's reach.
#include <atomic>
#include <chrono>
#include <regex>
#include <thread>

#include "auth/jwt.h"
#include "tests/http/log_secrets.h"
#include "tests/http/route_sweep.h"
#include "tests/http/service_fixture.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;
using sweep::Route;
using sweep::Sent;

constexpr std::size_t kSweepBodyLimit = 256 * 1024;

struct SweepService {
  static ServiceOptions get() {
    ServiceOptions o;
    // Bodies copied from the organisation's own records may name the admin; the sweep's failed
    // sign-ins must not lock the admin out halfway.
    o.extra_args = {"--sign-in-failures", "1000"};
    return o;
  }
};

// A smaller body limit lets every route be sent an oversized body in little time (file uploads
// keep their own limit).
struct SmallBodyService {
  static ServiceOptions get() {
    ServiceOptions o;
    o.extra_args = {"--max-body-bytes", std::to_string(kSweepBodyLimit)};
    return o;
  }
};

int port_of(const std::string& base_url) { return std::stoi(base_url.substr(base_url.rfind(':') + 1)); }

// An id no organisation has: the answer every foreign id must be indistinguishable from.
constexpr std::int64_t kAbsentId = 987'654'321;

const std::vector<std::string> kPagingKeys = {"pageNum", "pageSize", "currentpage", "pagesize", "page",
                                              "size",    "current",  "limit",       "offset",   "pageNo"};

template <class Options>
class RouteSweepOf : public ServiceSuite<Options> {
  using Base = ServiceSuite<Options>;

 protected:
  using Base::service;
  using Base::demo_admin;
  using Base::second_admin;
  using Base::second_viewer;
  using Base::token_secret;
  using Base::client;
  void SetUp() override {
    Base::SetUp();
    // The same flags as the service under test, so every route's body limit is the one it applies.
    auto listing = sweep::run_list_routes(Options::get().extra_args, service().data_dir());
    ASSERT_EQ(listing.exit_code, 0) << listing.out.substr(0, 500);
    routes = sweep::listed_routes(listing.out);
    ASSERT_FALSE(routes.empty()) << "the service listed no routes: " << listing.out.substr(0, 500);
  }

  static httplib::Headers as(const SignedIn& who) {
    return {{"Authorization", "Bearer " + who.access_token}, {"X-Enterprise-Id", who.org_id}};
  }

  // Ids and record shapes from every GET route of the organisation that takes no path value.
  sweep::Harvest harvest(sweep::Sender& sender, const SignedIn& who) {
    sweep::Harvest h;
    for (const auto& r : routes) {
      if (r.method != "GET" || !r.params.empty() || r.event_stream || r.is_public()) continue;
      Sent s = sender.send("GET", r.path, as(who));
      if (s.status == 200 && !s.json.is_discarded()) sweep::harvest(s.json, r.path, h);
    }
    return h;
  }

  void report(const std::string& what, std::size_t swept, std::size_t sent) {
    std::cout << "[sweep] " << what << ": " << swept << " routes, " << sent << " requests\n";
    ::testing::Test::RecordProperty("routes", static_cast<int>(swept));
    ::testing::Test::RecordProperty("requests", static_cast<int>(sent));
  }

  std::vector<Route> routes;
};

using RouteSweep = RouteSweepOf<SweepService>;
using OversizedSweep = RouteSweepOf<SmallBodyService>;

TEST_F(RouteSweep, TheListingNamesEveryKindOfRouteOnce) {
  std::set<std::string> seen;
  std::map<std::string, int> by_access;
  for (const auto& r : routes) {
    EXPECT_TRUE(seen.insert(r.name()).second) << r.name() << " listed twice";
    ++by_access[r.access];
    EXPECT_TRUE(r.method == "GET" || r.max_body_bytes > 0) << r.name() << ": a body route without a limit";
  }
  for (const std::string name : {"POST auth/headless-login", "GET users/me", "GET notifications/stream"})
    EXPECT_TRUE(seen.contains(name)) << name << " missing from the listing";
  EXPECT_GT(by_access["finance"], 0);
  EXPECT_GT(by_access["signed-in"], 0);
  EXPECT_GT(by_access["public"], 0);
  report("listed", routes.size(), 0);
}

TEST_F(RouteSweep, GuardsRefuseMissingExpiredAndForeignTokensWithAMessage) {
  const SignedIn admin = demo_admin(), other = second_admin(), viewer = second_viewer();
  ASSERT_FALSE(admin.access_token.empty());
  json payload = jwt_payload(admin.access_token);
  payload["exp"] = payload.value("exp", std::int64_t{0}) - 3 * 3600;  // issued for two hours
  const std::string expired = auth::sign_jwt(payload, token_secret());
  payload["exp"] = payload["exp"].get<std::int64_t>() + 6 * 3600;
  const std::string forged = auth::sign_jwt(payload, "not-the-service-secret-but-long-enough-32");

  struct Case {
    std::string name;
    httplib::Headers headers;
    int status;
    bool finance_only = false;
  };
  const std::vector<Case> cases = {
      {"no token", {}, 401},
      {"expired token", {{"Authorization", "Bearer " + expired}}, 401},
      {"token signed with another secret", {{"Authorization", "Bearer " + forged}}, 401},
      {"not a token", {{"Authorization", "Bearer ..%00"}}, 401},
      {"another organisation's token naming this one", {{"Authorization", "Bearer " + other.access_token},
                                                        {"X-Enterprise-Id", admin.org_id}}, 403},
      {"export header naming another organisation", {{"Authorization", "Bearer " + admin.access_token},
                                                      {"x-org-id", other.org_id}}, 403},
      {"user without the finance product", as(viewer), 403, true},
  };
  sweep::Sender sender(service().base_url());
  std::size_t swept = 0;
  for (const auto& r : routes) {
    if (r.is_public()) continue;
    ++swept;
    for (const auto& c : cases) {
      if (c.finance_only && r.access != "finance") continue;
      const std::string what = r.name() + " with " + c.name;
      Sent s = sender.send(r.method, sweep::fill(r, {}, "1"), c.headers, r.takes_body() ? "{}" : "");
      EXPECT_EQ(s.status, c.status) << what << ": " << s.body.substr(0, 200);
      sweep::expect_sound(s, what);
    }
  }
  report("guards", swept, sender.sent());
}

// What two answers must share when one is about a row of another organisation and the other
// about a row nobody has. Numbers, new ids, times and random tickets differ for reasons of their
// own, so a JSON answer is compared by its shape (keys, list lengths, kinds of values) and a
// refusal by its message with the id sent taken out; a file by its size, which a leaked row
// would change.
std::string skeleton(const json& value) {
  if (value.is_object()) {
    std::string out = "{";
    for (const auto& [key, item] : value.items()) out += key + ":" + skeleton(item) + ",";
    return out + "}";
  }
  if (value.is_array()) {
    std::string out = "[";
    for (const auto& item : value) out += skeleton(item) + ",";
    return out + "]";
  }
  if (value.is_string()) return value.get<std::string>().empty() ? "''" : "s";
  if (value.is_number()) return "#";
  return value.dump();
}

// The text with the id taken out where it stands as a whole number ("1" stays in "202401").
std::string without(std::string text, const std::string& id) {
  auto digit_at = [&](std::size_t i) { return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); };
  for (std::size_t at = text.find(id); !id.empty() && at != std::string::npos; at = text.find(id, at + 1))
    if (!(at > 0 && digit_at(at - 1)) && !digit_at(at + id.size())) text.replace(at, id.size(), "ID");
  return text;
}

void expect_alike(const Sent& foreign, const std::string& foreign_id, const Sent& absent, const std::string& absent_id,
                  const std::string& what) {
  EXPECT_EQ(foreign.status, absent.status) << what << ": " << foreign.body.substr(0, 300) << " / "
                                           << absent.body.substr(0, 300);
  if (foreign.status != absent.status) return;
  if (foreign.json.is_discarded() || absent.json.is_discarded()) {
    const auto a = static_cast<long>(foreign.body.size()), b = static_cast<long>(absent.body.size());
    EXPECT_LE(std::abs(a - b), 8) << what << ": a file of " << a << " bytes against " << b;
    return;
  }
  if (foreign.status >= 400)
    EXPECT_EQ(without(foreign.json.value("message", ""), foreign_id), without(absent.json.value("message", ""), absent_id))
        << what;
  EXPECT_EQ(skeleton(foreign.json), skeleton(absent.json)) << what;
}

TEST_F(RouteSweep, AnotherOrganisationsIdsAnswerAsIfTheyDidNotExist) {
  const SignedIn owner = demo_admin();
  SignedIn other = second_admin();
  sweep::Sender sender(service().base_url());
  const sweep::Harvest owned = harvest(sender, owner);
  ASSERT_GT(owned.all_ids().size(), 20u) << "the demo organisation should have records to aim at";

  // What the owner sees before the other organisation's calls, to find any change afterwards.
  std::map<std::string, std::string> before;
  for (const auto& r : routes)
    if (r.method == "GET" && r.params.empty() && !r.event_stream && !r.is_public())
      before[r.path] = skeleton(sender.send("GET", r.path, as(owner)).json);

  std::size_t swept = 0, compared = 0;
  for (const auto& r : routes) {
    if (r.is_public() || r.event_stream) continue;
    if (r.params.empty() && !r.takes_body()) continue;
    ++swept;
    for (std::int64_t id : owned.ids_near(r.path, 3)) {
      const std::string foreign = std::to_string(id), absent = std::to_string(kAbsentId);
      // Every path value and every id-like body field names the owner's row.
      auto body_with = [&](const std::string& value) {
        json body = json::object();
        for (const auto& key : owned.id_keys) body[key] = std::stoll(value);
        body["ids"] = json::array({std::stoll(value)});
        return body.dump();
      };
      std::map<std::string, std::string> foreign_values, absent_values;
      for (const auto& p : r.params) foreign_values[p] = foreign, absent_values[p] = absent;
      Sent with_foreign = sender.send(r.method, sweep::fill(r, foreign_values, foreign), as(other),
                                      r.takes_body() ? body_with(foreign) : "");
      auto send_absent = [&] {
        return sender.send(r.method, sweep::fill(r, absent_values, absent), as(other),
                           r.takes_body() ? body_with(absent) : "");
      };
      Sent with_absent = send_absent();
      if (with_absent.status == 401) {  // the foreign call ended the caller's own session (sign-out)
        other = second_admin();
        with_absent = send_absent();
      }
      const std::string what = r.name() + " by another organisation with id " + foreign;
      sweep::expect_sound(with_foreign, what);
      expect_alike(with_foreign, foreign, with_absent, absent, what + " answers unlike an absent id");
      ++compared;
    }
  }
  for (const auto& [path, seen] : before)
    EXPECT_EQ(skeleton(sender.send("GET", path, as(owner)).json), seen)
        << path << ": the other organisation's calls changed what the owner sees";
  EXPECT_GT(compared, 50u);
  report("foreign ids", swept, sender.sent());
}

// Values a field, query value or path value might be sent instead of what it should hold.
std::vector<std::pair<std::string, json>> bad_values() {
  return {
      {"huge number", 1e300},
      {"negative", -1},
      {"overflowing integer", json::parse("99999999999999999999999")},
      {"overflowing amount text", "99999999999999999999.99"},
      {"fraction of a cent", 0.001},
      // Past SQLite's longest LIKE pattern (50 000), which a filter must refuse before it gets there.
      {"very long text", std::string(51'000, 'x')},
      {"control characters", std::string("a\x01\x07\n\r\x1b[31m\x7f", 10) + std::string(1, '\0') + "z"},
      {"array", json::array({1, "x", nullptr})},
      {"object", json::object({{"x", 1}})},
      {"null", nullptr},
      {"boolean", true},
      {"text for a number", "abc"},
  };
}

// The record with every field replaced by value, arrays keeping one element of the same kind. A
// long text goes only where a text was, which keeps the body small enough to send 240 times.
json with_every_field(const json& record, const json& value, int depth = 0) {
  if (depth > 4) return value;
  if (record.is_object()) {
    const bool long_text = value.is_string() && value.get_ref<const std::string&>().size() > 1000;
    json out = json::object();
    for (const auto& [key, item] : record.items())
      out[key] = item.is_structured()              ? with_every_field(item, value, depth + 1)
                 : long_text && !item.is_string() ? item
                                                  : value;
    return out;
  }
  if (record.is_array()) {
    json out = json::array();
    if (!record.empty()) out.push_back(with_every_field(record.front(), value, depth + 1));
    return out;
  }
  return value;
}

// Amounts at the cap in every numeric place and every list many times over, so any sum overflows.
json overflowing_sums(const json& record, int depth = 0) {
  if (depth > 4) return record;
  if (record.is_object()) {
    json out = json::object();
    for (const auto& [key, item] : record.items()) out[key] = overflowing_sums(item, depth + 1);
    return out;
  }
  if (record.is_array()) {
    json out = json::array();
    if (!record.empty())
      for (int i = 0; i < 120; ++i) out.push_back(overflowing_sums(record.front(), depth + 1));
    return out;
  }
  if (record.is_number()) return 9999999999999.99;
  if (record.is_string() && !record.get<std::string>().empty() &&
      std::all_of(record.get_ref<const std::string&>().begin(), record.get_ref<const std::string&>().end(),
                  [](unsigned char c) { return std::isdigit(c) || c == '.' || c == '-'; }))
    return "9999999999999.99";
  return record;
}

TEST_F(RouteSweep, BadInputIsRefusedWithAMessageAndNeverFailsTheService) {
  SignedIn admin = demo_admin();
  sweep::Sender sender(service().base_url());
  const sweep::Harvest owned = harvest(sender, admin);
  const auto values = bad_values();
  const std::vector<std::pair<std::string, std::string>> broken_bodies = {
      {"empty", ""},
      {"unclosed object", "{"},
      {"cut after a key", R"({"a":)"},
      {"trailing comma", "[1,"},
      {"bare word", "nul"},
      {"a text", R"("x")"},
      {"a number", "123"},
      {"an array", "[]"},
      {"invalid UTF-8", "{\"a\":\"\xff\xfe\"}"},
      {"deeply nested array", std::string(20'000, '[') + std::string(20'000, ']')},
      {"deeply nested object", [] {
         std::string s;
         for (int i = 0; i < 20'000; ++i) s += R"({"a":)";
         return s + "1" + std::string(20'000, '}');
       }()},
      {"nested just within the limit", std::string(60, '[') + std::string(60, ']')},
  };
  const std::vector<std::pair<std::string, std::string>> bad_path_values = {
      {"negative", "-1"},         {"zero", "0"},
      {"non-numeric", "abc"},     {"overflowing", "99999999999999999999999"},
      {"fraction", "1.5"},        {"control characters", std::string("1\x01\n\x1b", 4)},
      {"long", std::string(3000, '9')},
  };
  const std::vector<std::pair<std::string, std::string>> bad_paging = {
      {"negative", "-1"}, {"non-numeric", "abc"}, {"overflowing", "99999999999999999999999"},
      {"largest 64-bit", "9223372036854775807"}, {"zero", "0"},
  };

  // Two callers at once, each with half the routes and a session of its own: the sweep takes
  // about half the time, and the service meets bad input from two callers as it would in use.
  constexpr std::size_t kCallers = 2;
  std::atomic<std::size_t> swept = 0, sent = 0;
  auto sweep_part = [&](std::size_t part) {
    sweep::Sender sender(service().base_url());
    SignedIn admin = demo_admin();
    auto send = [&](const Route& r, const std::string& path, const std::string& body, const std::string& what) {
      Sent s = sender.send(r.method, path, as(admin), body);
      sweep::expect_sound(s, r.name() + " with " + what);
      // A route that ends the session (sign-out) must not blind the rest of the sweep.
      if (s.status == 401) admin = demo_admin();
    };
    for (std::size_t i = part; i < routes.size(); i += kCallers) {
      const Route& r = routes[i];
      // An open event stream is answered by never finishing; the guards and foreign ids cover it.
      if (r.event_stream) continue;
      ++swept;
      std::map<std::string, std::string> real;
      const auto near = owned.ids_near(r.path, 1);
      for (const auto& p : r.params) real[p] = near.empty() ? "1" : std::to_string(near.front());
      const std::string path = sweep::fill(r, real, "1");

      for (const auto& p : r.params)
        for (const auto& [name, value] : bad_path_values) {
          auto values_here = real;
          values_here[p] = value;
          send(r, sweep::fill(r, values_here, value), r.takes_body() ? "{}" : "", name + " {" + p + "}");
        }

      for (const auto& [name, value] : bad_paging) {
        std::string query;
        for (const auto& key : kPagingKeys) query += (query.empty() ? "?" : "&") + key + "=" + url_encode(value);
        for (const auto& key : owned.id_keys) query += "&" + key + "=" + url_encode(value);
        send(r, path + query, r.takes_body() ? "{}" : "", name + " paging and ids in the query");
      }
      const std::string control = url_encode(std::string("\x01\n\r\x1b[0m", 7) + std::string(1, '\0'));
      send(r, path + "?keyword=" + control + "&summary=" + control + "&name=" + control + "&month=" + control +
                  "&date=" + control,
           r.takes_body() ? "{}" : "", "control characters in the query");
      send(r, path + "?keyword=" + std::string(6000, 'k'), r.takes_body() ? "{}" : "", "a long query text");

      if (!r.takes_body()) continue;
      for (const auto& [name, body] : broken_bodies) send(r, path, body, name + " body");

      // Bodies shaped like the organisation's own records near this route, with every field wrong in
      // one way at a time, and with every amount at the cap and every list long enough to overflow.
      std::vector<json> shapes = owned.records_near(r.path, 1);
      json by_keys = json::object();
      for (const auto& key : owned.id_keys) by_keys[key] = 1;
      for (const auto& key : kPagingKeys) by_keys[key] = 1;
      for (const auto& key : {"name", "summary", "remark", "keyword", "date", "month"}) by_keys[key] = "x";
      by_keys["amount"] = "1.00";
      by_keys["ids"] = json::array({1});
      for (const auto& key : {"entries", "rows"}) by_keys[key] = json::array({{{"amount", "1.00"}, {"summary", "x"}}});
      shapes.push_back(by_keys);
      for (const auto& shape : shapes) {
        for (const auto& [name, value] : values)
          send(r, path, with_every_field(shape, value).dump(-1, ' ', false, json::error_handler_t::replace), name + " in every field");
        send(r, path, overflowing_sums(shape).dump(), "overflowing sums");
      }
    }
    sent += sender.sent();
  };
  std::vector<std::thread> callers;
  for (std::size_t part = 0; part < kCallers; ++part) callers.emplace_back(sweep_part, part);
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(sender.send("GET", "health", {}).status, 200) << "the service must survive the sweep";
  report("bad input", swept, sent + sender.sent());
}

std::string head_of(const Route& r, int port, const std::string& extra) {
  return r.method + " /api/v1/" + sweep::fill(r, {}, "1") + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nContent-Type: application/json\r\n" + extra;
}

TEST_F(OversizedSweep, OversizedBodiesAreRefusedBeforeTheyAreHeld) {
  const SignedIn admin = demo_admin();
  const int port = port_of(service().base_url());
  const std::string auth = "Authorization: Bearer " + admin.access_token + "\r\nX-Enterprise-Id: " + admin.org_id + "\r\n";
  std::size_t swept = 0, sent = 0;
  for (const auto& r : routes) {
    if (!r.takes_body()) continue;
    ++swept;
    const std::size_t over = r.max_body_bytes + 1;
    for (const std::string& who : {std::string(), auth}) {
      const std::string what = r.name() + (who.empty() ? " without a token" : " signed in");
      std::size_t bytes = 0;
      std::string answer;
      // A declared length over the limit is refused before a byte of it is read.
      std::string status = sweep::raw_exchange(
          port, head_of(r, port, who + "Content-Length: " + std::to_string(over) + "\r\n\r\n"), 0, 0, 5000, bytes, &answer);
      ++sent;
      EXPECT_NE(status.find(" 413"), std::string::npos) << what << " with a declared length: " << status;
      EXPECT_NE(answer.find("\"message\""), std::string::npos) << what << ": " << answer.substr(0, 300);
      // Chunked, the count stops it at the limit; a call that needs no body may answer before.
      const std::size_t slack = 8u << 20;  // what the sockets take in before the answer is seen
      status = sweep::raw_exchange(port, head_of(r, port, who + "Transfer-Encoding: chunked\r\n\r\n"), over + slack,
                                   64 * 1024, 5000, bytes, &answer);
      ++sent;
      EXPECT_FALSE(status.empty()) << what << " chunked: no answer";
      EXPECT_EQ(status.find(" 5"), std::string::npos) << what << " chunked: " << answer.substr(0, 300);
      EXPECT_LT(bytes, over + slack) << what << ": the service kept reading past its limit";
      // The server reads a DELETE's body only when its length is declared; chunked, the call is
      // answered as one without a body, and the rest of the connection is refused as garbage.
      if (r.method != "DELETE") EXPECT_NE(status.find(" 413"), std::string::npos) << what << " chunked: " << status;
      if (status.find(" 413") != std::string::npos)
        EXPECT_NE(answer.find("\"message\""), std::string::npos) << what << ": " << answer.substr(0, 300);
    }
  }
  EXPECT_EQ(sweep::Sender(service().base_url()).send("GET", "health", {}).status, 200);
  report("oversized bodies", swept, sent);
}

TEST_F(RouteSweep, BodylessCallsWithoutALengthAreAnsweredAtOnce) {
  const SignedIn admin = demo_admin();
  const int port = port_of(service().base_url());
  const std::string auth = "Authorization: Bearer " + admin.access_token + "\r\nX-Enterprise-Id: " + admin.org_id + "\r\n";
  std::size_t swept = 0, sent = 0;
  for (const auto& r : routes) {
    if (!r.takes_body() || r.event_stream) continue;
    ++swept;
    for (const std::string& who : {std::string(), auth}) {
      std::size_t bytes = 0;
      std::string answer;
      const auto started = std::chrono::steady_clock::now();
      // No Content-Length, no Transfer-Encoding: by HTTP/1.1 the body is empty, and the connection
      // stays open as a browser's would.
      const std::string head = r.method + " /api/v1/" + sweep::fill(r, {}, "1") + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                               std::to_string(port) + "\r\n" + who + "\r\n";
      const std::string status = sweep::raw_exchange(port, head, 0, 0, 3000, bytes, &answer);
      ++sent;
      const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
      const std::string what = r.name() + (who.empty() ? " without a token" : " signed in");
      EXPECT_FALSE(status.empty()) << what << ": no answer within " << took.count() << " ms";
      EXPECT_EQ(status.find(" 5"), std::string::npos) << what << ": " << answer.substr(0, 300);
    }
  }
  report("bodyless", swept, sent);
}

// A tool reading the list must not start a second service on the default port and data folder.
TEST(RouteListing, PrintsTheRoutesAndExitsWithoutMakingOrServingAnything) {
  const auto home = std::filesystem::temp_directory_path() / ("tovrel-list-routes-" + std::to_string(::getpid()));
  std::filesystem::create_directories(home);
  auto listing = sweep::run_list_routes({}, home);
  EXPECT_EQ(listing.exit_code, 0) << "still running, or failed: " << listing.out.substr(0, 300);
  EXPECT_GT(sweep::listed_routes(listing.out).size(), 20u);
  EXPECT_EQ(listing.out.find("listening on"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(home)) << "the listing made files under " << home;
  std::filesystem::remove_all(home);
}

TEST(LogSecretScan, FindsEachKindOfSecretAndLeavesOrdinaryLinesAlone) {
  const std::string hex40(40, 'a'), hex64(64, 'b');
  const struct {
    std::string line;
    bool secret;
  } cases[] = {
      {"[service] GET /api/v1/users/me 200 1.2ms", false},
      {"[service] GET /api/v1/avatars/0123456789abcdef0123456789abcdef 200 0.4ms", false},
      {"[service] listening on http://127.0.0.1:1234, data in /tmp/tovrel-service-test-Ab12Cd", false},
      {"[service] cannot open postgresql://finance:***@db:5432/finance", false},
      {"[service] sign-in of admin with demo-Pass-2024!", true},
      {"[service] GET /api/v1/x/eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJlLWhlcmU 200", true},
      {"[service] refresh " + hex64 + " refused", true},
      {"[service] ticket=" + hex40, true},
      {"[service] cannot open postgresql://finance:hunter2@db:5432/finance", true},
      {"[service] database events: postgresql://:pw@/finance?host=/run", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(secrets_in_log(c.line + "\n", {kDemoPassword}).size(), c.secret ? 1u : 0u) << c.line;
}

TEST_F(RouteSweep, SecretsSentOrIssuedNeverReachTheLog) {
  // A session's whole life: sign-in, a wrong password, renewal, a hand-off ticket and its use,
  // tokens in the query of the event stream, sign-out; then the log of every request so far.
  ApiClient c = client();
  const SignedIn admin = demo_admin();
  c.sign_in(std::string(demo::kDemoCompany), "admin", "Wrong-But-Close-2024!");
  Reply renewed = c.post("auth/refresh", {{"refreshToken", admin.refresh_token}});
  EXPECT_EQ(renewed.status, 200) << renewed.body;
  Reply ticket = c.post("auth/launcher-handoff/ticket", json::object(), admin.auth());
  EXPECT_EQ(ticket.status, 200) << ticket.body;
  const std::string ticket_text = ticket.json.is_object() ? ticket.json.value("ticket", "") : "";
  EXPECT_FALSE(ticket_text.empty()) << ticket.body;
  c.post("auth/launcher-handoff", {{"ticket", ticket_text}});
  const int port = port_of(service().base_url());
  std::size_t bytes = 0;
  sweep::raw_exchange(port,
                      "GET /api/v1/notifications/stream?access_token=" + admin.access_token + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                          std::to_string(port) + "\r\nAccept: text/event-stream\r\n\r\n",
                      0, 0, 300, bytes);
  c.post("auth/logout", {{"refreshToken", renewed.json.value("refresh_token", "")}});

  const std::string log = service().log_text();
  std::vector<std::string> secrets = {kDemoPassword, "Wrong-But-Close-2024!", admin.access_token, admin.refresh_token,
                                      admin.id_token, ticket_text, token_secret()};
  for (const auto& key : {"access_token", "refresh_token", "id_token"})
    if (renewed.json.is_object()) secrets.push_back(renewed.json.value(key, ""));
  EXPECT_NE(log.find("POST /api/v1/auth/refresh"), std::string::npos) << "the requests were logged at all";
  for (const auto& leak : secrets_in_log(log, secrets)) ADD_FAILURE() << leak;

  // A database URL with a password, in a flag and in the environment, given to a service that
  // cannot reach it: neither its refusal nor its log may repeat the password.
  for (const bool in_flag : {true, false}) {
    ServiceOptions o;
    const std::string url = "postgresql://sweep:Db-Secret-77@127.0.0.1:1/nothing";
    if (in_flag) o.extra_args = {"--database", url};
    else o.extra_args = {"--database", url, "--db-connections", "1"};
    std::string why;
    auto failed = ServiceProcess::start(o, why);
    EXPECT_EQ(failed, nullptr) << "a service without its database must not start";
    EXPECT_EQ(why.find("Db-Secret-77"), std::string::npos) << why;
    EXPECT_NE(why.find("***"), std::string::npos) << "the server is still named, its password masked: " << why;
  }
}

}  // namespace
}  // namespace tovrel::testing
