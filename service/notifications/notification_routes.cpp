/*
 * Registers the HTTP routes for a caller's own notifications and for the server-sent event stream,
 * and sends new notifications. Each route works through NotificationRepository with the caller's
 * org_id and user_id. Each route that marks or deletes rows then publishes a fresh unread count
 * through the hub, so open streams update without polling. send_notification stores the row first
 * and then publishes the notification and the new unread count, in that order. The stream route
 * subscribes to the hub and keeps one request thread writing queued events, pings and the final
 * close to the client.
 */
#include <charconv>
#include <chrono>

#include "http/body.h"
#include "clock.h"
#include "http/paging.h"
#include "http/reply.h"
#include "i18n.h"
#include "notifications/notifications.h"
#include "notifications/notify.h"

namespace tovrel::notifications {

namespace {

using http::Access;
using http::Caller;
using http::Request;
using http::Response;
using nlohmann::json;

// Routes given these options need only a signed-in caller.
constexpr http::RouteOptions kAnyProduct{.access = Access::signed_in};

std::string unread_event(std::int64_t count) {
  // For example, a count of 3 gives {"kind":"unread","payload":{"count":3}}.
  return json{{"kind", "unread"}, {"payload", {{"count", count}}}}.dump();
}

void publish_unread(db::Db& db, NotificationHub& hub, const Caller& caller) {
  auto count = NotificationRepository(db).unread_count(caller.org_id, caller.user_id);
  // A failed count is dropped without a message; the request that called this has already
  // succeeded.
  if (count) hub.publish(caller.org_id, caller.user_id, unread_event(*count));
}

std::optional<std::int64_t> id_param(const Request& req) {
  const std::string text = req.param("id");
  std::int64_t id = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  // Trailing text is rejected as well as non-numbers: "12" gives 12, while "12a" and "" give
  // nullopt, which the routes answer with 404.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return id;
}

void handle_stream(const Request&, Response& res, const Caller& caller, db::Db& db, NotificationHub& hub) {
  // Subscribing before the count is read means an event published between the two is queued, not
  // lost. The stream stays registered while the provider lambda holds its pointer, and it is
  // released on any early return.
  auto stream = hub.subscribe(caller.org_id, caller.user_id);
  if (!stream)
    return http::reply_error(res, 503, tr("实时消息连接过多，请稍后重试",
                                          "Too many live message connections; please try again later"));
  auto count = NotificationRepository(db).unread_count(caller.org_id, caller.user_id);
  if (!count) return http::reply_error(res, count.error());

  // Erasing first leaves a single Cache-Control value on the stream.
  res.headers.erase("Cache-Control");
  res.set_header("Cache-Control", "no-cache");
  // This asks a proxy such as nginx not to buffer the events.
  res.set_header("X-Accel-Buffering", "no");
  // retry: 5000 tells the browser's EventSource to reconnect after 5 seconds, and the first frame
  // carries the current unread count. The frame is kept in a shared_ptr so that the copied
  // provider lambda can clear it once it has been sent.
  auto first = std::make_shared<std::string>("retry: 5000\ndata: " + unread_event(*count) + "\n\n");
  res.set_chunked_content_provider(
      "text/event-stream", [stream, first](std::size_t, httplib::DataSink& sink) {
        // The provider is called again and again; only the first call writes the opening frame.
        if (!first->empty()) {
          const bool sent = sink.write(first->data(), first->size());
          first->clear();
          return sent;
        }
        std::string event;
        // Each call blocks for up to 15 seconds, so an idle connection gets a ping about every 15
        // seconds.
        switch (stream->next(event, std::chrono::seconds(15))) {
          case Stream::Next::event: {
            const std::string message = "data: " + event + "\n\n";
            return sink.write(message.data(), message.size());
          }
          case Stream::Next::idle: {
            // A comment line: keeps proxies from closing the connection and notices a gone peer.
            static const std::string ping = ": ping\n\n";
            return sink.write(ping.data(), ping.size());
          }
          case Stream::Next::closed:
            // Ends the chunked answer properly, so the client sees a closed stream, not an error.
            sink.done();
            // Returning true after done lets the server finish the response instead of treating it
            // as a failed write.
            return true;
        }
        return false;
      });
}

Result<Notification> parse_new_notification(const json& body) {
  Notification n;
  // The length limits are 200 for the title, 4000 for the body, 20 for severity, 50 for category
  // and 100 for type; the first field that fails returns its error.
  auto title = http::required_text(body, "title", 200);
  if (!title) return title.error();
  auto text = http::optional_text(body, "body", 4000);
  if (!text) return text.error();
  auto severity = http::optional_text(body, "severity", 20);
  if (!severity) return severity.error();
  auto category = http::optional_text(body, "category", 50);
  if (!category) return category.error();
  auto type = http::optional_text(body, "type", 100);
  if (!type) return type.error();
  n.title = *title;
  n.body = text->value_or("");
  n.severity = severity->value_or("info");
  n.category = *category;
  // type falls back to category, then to empty: a body with category "finance" and no type gets
  // type "finance".
  n.type = type->value_or(category->value_or(""));
  if (auto data = body.find("data"); data != body.end() && !data->is_null()) {
    if (!data->is_object()) return make_error("invalid", tr("字段 data 必须是对象", "Field data must be an object"));
    // The size is measured on the serialised text, so data longer than 16384 bytes is refused.
    if (data->dump().size() > 16 * 1024) return make_error("invalid", tr("字段 data 过大", "Field data is too large"));
    n.data = *data;
  }
  return n;
}

}  // namespace

Result<Notification> send_notification(db::Db& db, NotificationHub& hub, std::int64_t org_id, std::int64_t user_id,
                                        Notification n) {
  // The row is stored before publishing, so the pushed payload carries the real id.
  auto created = NotificationRepository(db).create(org_id, user_id, std::move(n));
  if (!created) return created.error();
  hub.publish(org_id, user_id, json{{"kind", "notification"}, {"payload", to_json(*created)}}.dump());
  if (auto count = NotificationRepository(db).unread_count(org_id, user_id))
    hub.publish(org_id, user_id, unread_event(*count));
  return created;
}

void register_notification_routes(http::Router& router, db::Db& db, NotificationHub& hub) {
  // Lets notify in the business areas push to this same hub.
  set_notify_hub(&hub);
  router.get("notifications", [&db](const Request& req, Response& res, const Caller& caller) {
    ListFilter filter;
    filter.category = req.query("category");
    // An empty ?category= means no filter, not a match for blank categories.
    if (filter.category && filter.category->empty()) filter.category.reset();
    // Only the exact text "true" turns the filter on; anything else lists all notices.
    filter.unread_only = req.query("unread").value_or("") == "true";
    auto paging = http::read_paging(req, {.page_key = "page", .size_key = "limit", .default_size = 20, .max_size = 200});
    if (!paging) return http::reply_error(res, paging.error());

    NotificationRepository repo(db);
    auto rows = repo.page(caller.org_id, caller.user_id, filter, *paging);
    if (!rows) return http::reply_error(res, rows.error());
    // The total uses the same filter as the page, while unread is always the caller's full unread
    // count.
    auto total = repo.count(caller.org_id, caller.user_id, filter);
    if (!total) return http::reply_error(res, total.error());
    auto unread = repo.unread_count(caller.org_id, caller.user_id);
    if (!unread) return http::reply_error(res, unread.error());
    json data = json::array();
    for (const auto& n : *rows) data.push_back(to_json(n));
    auto page = http::page_json(std::move(data), *total, "data");
    page["unread"] = *unread;
    http::reply_json(res, 200, page);
  }, kAnyProduct);

  router.get("notifications/unread-count", [&db](const Request&, Response& res, const Caller& caller) {
    auto count = NotificationRepository(db).unread_count(caller.org_id, caller.user_id);
    if (!count) return http::reply_error(res, count.error());
    http::reply_json(res, 200, {{"count", *count}});
  }, kAnyProduct);

  // The token may come in the query string, because a browser EventSource cannot set an
  // Authorization header.
  router.get("notifications/stream", [&db, &hub](const Request& req, Response& res, const Caller& caller) {
    handle_stream(req, res, caller, db, hub);
  }, {.access = Access::signed_in, .token_in_query = true});

  router.post("notifications/read-all", [&db, &hub](const Request&, Response& res, const Caller& caller) {
    auto done = NotificationRepository(db).mark_all_read(caller.org_id, caller.user_id);
    if (!done) return http::reply_error(res, done.error());
    publish_unread(db, hub, caller);
    http::reply_no_content(res);
  }, kAnyProduct);

  // Registered before "notifications/{id}", which would otherwise take "clear" for an id.
  router.del("notifications/clear", [&db, &hub](const Request& req, Response& res, const Caller& caller) {
    // Only onlyRead=true limits the clear to read notices; without it, all of the caller's notices
    // are deleted.
    auto done = NotificationRepository(db).clear(caller.org_id, caller.user_id, req.query("onlyRead").value_or("") == "true");
    if (!done) return http::reply_error(res, done.error());
    publish_unread(db, hub, caller);
    http::reply_no_content(res);
  }, kAnyProduct);

  router.patch("notifications/{id}/read", [&db, &hub](const Request& req, Response& res, const Caller& caller) {
    auto id = id_param(req);
    // An id that is not a number gets the same 404 as a missing one.
    if (!id) return http::reply_error(res, 404, tr("消息不存在", "Message not found"));
    auto found = NotificationRepository(db).mark_read(caller.org_id, caller.user_id, *id);
    if (!found) return http::reply_error(res, found.error());
    // false means no such row for this caller, whether the id is missing or belongs to someone
    // else.
    if (!*found) return http::reply_error(res, 404, tr("消息不存在", "Message not found"));
    publish_unread(db, hub, caller);
    http::reply_no_content(res);
  }, kAnyProduct);

  router.del("notifications/{id}", [&db, &hub](const Request& req, Response& res, const Caller& caller) {
    auto id = id_param(req);
    if (!id) return http::reply_error(res, 404, tr("消息不存在", "Message not found"));
    auto found = NotificationRepository(db).remove(caller.org_id, caller.user_id, *id);
    if (!found) return http::reply_error(res, found.error());
    if (!*found) return http::reply_error(res, 404, tr("消息不存在", "Message not found"));
    publish_unread(db, hub, caller);
    http::reply_no_content(res);
  }, kAnyProduct);

  // Sending to a colleague is an administrator's act; the recipient must be in the sender's
  // organisation, and an unknown or foreign user id is answered like a missing one.
  router.post("notifications", [&db, &hub](const Request& req, Response& res, const Caller& caller) {
    // The scope is checked before the body is read, so a caller without it learns nothing about
    // the users.
    if (!caller.has_scope("platform:admin"))
      return http::reply_error(res, 403, tr("只有管理员可以发送消息", "Only administrators can send messages"));
    auto body = http::json_body(req);
    if (!body) return http::reply_error(res, body.error());
    auto target = http::optional_integer(*body, "userId");
    if (!target) return http::reply_error(res, target.error());
    // Without userId the administrator sends the message to themselves.
    const std::int64_t user_id = target->value_or(caller.user_id);
    // Membership is checked before the body is validated, so an outside user id gets 404 even when
    // the rest of the body is invalid.
    auto member = NotificationRepository(db).is_member(caller.org_id, user_id);
    if (!member) return http::reply_error(res, member.error());
    if (!*member) return http::reply_error(res, 404, tr("用户不存在", "User not found"));
    auto n = parse_new_notification(*body);
    if (!n) return http::reply_error(res, n.error());
    // The time comes from the server clock; a body cannot set it.
    n->created_at_ms = now_ms();
    auto sent = send_notification(db, hub, caller.org_id, user_id, std::move(*n));
    if (!sent) return http::reply_error(res, sent.error());
    // The answer is the stored record, with its id, under status 201.
    http::reply_json(res, 201, to_json(*sent));
  }, kAnyProduct);
}

}  // namespace tovrel::notifications
