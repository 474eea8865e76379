/*
 * Drives the notification interface over HTTP the way the front end does. It covers sending,
 * paging, counting, marking read, deleting and clearing. It checks that one user or organisation
 * cannot see or touch another's notices. It also checks the server-sent event stream that pushes
 * new notices and unread counts. Counts are taken relative to a baseline read at the start,
 * because the demo users already hold notices before any test sends one.
 */
#include <atomic>
#include <future>
#include <thread>

#include "tests/http/service_fixture.h"

namespace tovrel::testing {
namespace {

using NotificationApi = ServiceSuite<DefaultService>;

// Posts one notice and returns its new id, or an empty string if the reply has none. A status
// other than 201 is recorded as a failure, but the test goes on.
std::string send(ApiClient& c, const SignedIn& s, const nlohmann::json& body) {
  Reply r = c.post("notifications", body, s.auth());
  EXPECT_EQ(r.status, 201) << r.body;
  return r.json.value("id", "");
}

TEST_F(NotificationApi, ListCountsAndReadMarksFollowTheInterfaceCalls) {
  ApiClient c = client();
  SignedIn s = demo_admin();
  Reply start = c.get("notifications", s.auth());
  ASSERT_EQ(start.status, 200) << start.body;
  // The baseline is all unread at the start, as the next line checks. If it is 2, then after the
  // two sends below both total and unread are 4.
  const int welcome = start.json["total"];  // the demo's welcome message and its colleague's work
  const int finance_before = c.get("notifications?category=finance", s.auth()).json["total"];
  EXPECT_EQ(start.json["unread"], welcome);

  const std::string a = send(c, s, {{"title", "付款申请待审批"}, {"severity", "warning"}, {"category", "finance"},
                                    {"data", {{"link", "/funds/payment-requests"}, {"单号", "PR-1"}}}});
  const std::string b = send(c, s, {{"title", "结算已生成"}, {"type", "finance.settlement"}});
  Reply listed = c.get("notifications?limit=20", s.auth());
  EXPECT_EQ(listed.json["total"], welcome + 2);
  EXPECT_EQ(listed.json["unread"], welcome + 2);
  // b was sent after a, and the list is newest first, so b sits at index 0 and a at index 1.
  EXPECT_EQ(listed.json["data"][0]["id"], b);  // newest first
  EXPECT_EQ(listed.json["data"][1]["severity"], "warning");
  EXPECT_EQ(listed.json["data"][1]["isRead"], false);
  // Creation times come back in UTC with a trailing Z.
  EXPECT_TRUE(listed.json["data"][1]["createdAt"].get<std::string>().ends_with("Z"));
  EXPECT_EQ(c.get("notifications?limit=1", s.auth()).json["data"].size(), 1u);
  // The second page holds the next one, not the first again.
  Reply second = c.get("notifications?limit=1&page=2", s.auth());
  ASSERT_EQ(second.json["data"].size(), 1u) << second.body;
  EXPECT_EQ(second.json["data"][0]["id"], a);
  // Only a was sent with the finance category; b has none, so the finance total grows by one.
  EXPECT_EQ(c.get("notifications?category=finance", s.auth()).json["total"], finance_before + 1);

  // Marking a read lowers the unread count by exactly one, to the baseline plus one.
  EXPECT_EQ(c.patch("notifications/" + a + "/read", s.auth()).status, 204);
  EXPECT_EQ(c.get("notifications/unread-count", s.auth()).json["count"], welcome + 1);
  EXPECT_EQ(c.get("notifications?unread=true", s.auth()).json["total"], welcome + 1);

  // With onlyRead, the clear removes just a, the one read notice, so the total drops from the
  // baseline plus two to the baseline plus one.
  EXPECT_EQ(c.del("notifications/clear?onlyRead=true", s.auth()).status, 204);
  EXPECT_EQ(c.get("notifications", s.auth()).json["total"], welcome + 1);

  EXPECT_EQ(c.post("notifications/read-all", nlohmann::json::object(), s.auth()).status, 204);
  EXPECT_EQ(c.get("notifications/unread-count", s.auth()).json["count"], 0);
  EXPECT_EQ(c.del("notifications/" + b, s.auth()).status, 204);
  // Deleting an id that is already gone answers 404, so a repeated delete is reported, not
  // ignored.
  EXPECT_EQ(c.del("notifications/" + b, s.auth()).status, 404);
  EXPECT_EQ(c.del("notifications/clear", s.auth()).status, 204);
  EXPECT_EQ(c.get("notifications", s.auth()).json["total"], 0);
}

TEST_F(NotificationApi, UsersSeeAndTouchOnlyTheirOwn) {
  ApiClient c = client();
  SignedIn admin = demo_admin();
  SignedIn other = second_admin();
  const std::string mine = send(c, admin, {{"title", "只给演示公司"}});

  // A notice of another organisation is answered as absent (404), not as forbidden, so its
  // existence is not revealed.
  EXPECT_EQ(c.patch("notifications/" + mine + "/read", other.auth()).status, 404);
  EXPECT_EQ(c.del("notifications/" + mine, other.auth()).status, 404);
  // The other admin's clear must leave the demo admin's notice in place; the next two lines check
  // it is absent for the other admin and still newest for its owner.
  ASSERT_EQ(c.del("notifications/clear", other.auth()).status, 204);
  for (const auto& n : c.get("notifications?limit=100", other.auth()).json["data"]) EXPECT_NE(n["id"], mine);
  EXPECT_EQ(c.get("notifications?limit=100", admin.auth()).json["data"][0]["id"], mine);

  // Sending is for administrators, and only within their own organisation.
  EXPECT_EQ(c.post("notifications", {{"title", "x"}}, other.auth()).status, 403);
  const std::string other_user_id = c.get("users/me", other.auth()).json["id"];
  // Naming a user of another organisation as recipient is answered as an unknown user.
  EXPECT_EQ(c.post("notifications", {{"title", "x"}, {"userId", other_user_id}}, admin.auth()).status, 404);
  // A notice needs a title: a body alone is a bad request.
  EXPECT_EQ(c.post("notifications", {{"body", "no title"}}, admin.auth()).status, 400);
}

TEST_F(NotificationApi, StreamPushesNewNotificationsAndUnreadCounts) {
  SignedIn s = demo_admin();
  std::promise<std::string> received;
  auto result = received.get_future();
  std::atomic<bool> stop{false};

  std::thread reader([&] {
    httplib::Client stream(service().base_url());
    stream.set_read_timeout(10, 0);
    std::string text;
    bool delivered = false;
    // As the interface opens it: the token in the query, because EventSource sends no headers.
    stream.Get(("/api/v1/notifications/stream?access_token=" + s.access_token).c_str(),
               httplib::Headers{{"Origin", "tovrel://app"}}, [&](const char* data, std::size_t length) {
                 // Chunks are joined, since one event can arrive split over several reads or
                 // several events in one.
                 text.append(data, length);
                 // The search for "count": starts at the notification event, so the unread event
                 // that opens the stream cannot satisfy it alone.
                 if (!delivered && text.find("\"kind\":\"notification\"") != std::string::npos &&
                     text.find("\"count\":", text.find("\"kind\":\"notification\"")) != std::string::npos) {
                   received.set_value(text);
                   delivered = true;
                 }
                 // Returning false ends the Get. It ends once the text is delivered, or when stop
                 // is set.
                 return !stop && !delivered;
               });
    // If the stream closes or hits its 10 s read timeout without a match, the text so far is still
    // handed over. The future then becomes ready and the assertions below show what did arrive.
    if (!delivered) received.set_value(text);
  });

  // Let the stream open (its first event is the unread count) before sending.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ApiClient c = client();
  send(c, s, {{"title", "实时推送"}, {"severity", "critical"}, {"category", "finance"}});

  ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const std::string text = result.get();
  stop = true;
  reader.join();

  // rfind at position 0 tests for a prefix: the stream must open with a 5000 ms reconnect hint
  // followed by the unread event.
  EXPECT_EQ(text.rfind("retry: 5000\ndata: {\"kind\":\"unread\"", 0), 0u) << text;
  EXPECT_NE(text.find("\"title\":\"实时推送\""), std::string::npos) << text;
  EXPECT_NE(text.find("data: {\"kind\":\"unread\",\"payload\":{\"count\":"), std::string::npos) << text;
}

TEST_F(NotificationApi, StreamNeedsAValidToken) {
  // Both a missing token and a malformed one are refused before any stream opens.
  EXPECT_EQ(client().get("notifications/stream").status, 401);
  EXPECT_EQ(client().get("notifications/stream?access_token=abc.def.ghi").status, 401);
}

}  // namespace
}  // namespace tovrel::testing
