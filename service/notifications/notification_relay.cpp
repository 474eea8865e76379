/*
 * Encodes an event as "org user event" text and sends it with pg_notify on the relay channel;
 * deliver_relayed parses that text back and hands it to the local hub. The relay returns false for
 * a payload of 7900 bytes or more, and for a failed query, so publish then delivers to this
 * instance only.
 */
#include "notifications/notification_relay.h"

#include <charconv>
#include <cstdint>
#include <string>

#include "log.h"

namespace tovrel::notifications {

namespace {

// NOTIFY refuses payloads of 8000 bytes and more.
constexpr std::size_t kMaxPayload = 7900;

// "org user event": two numbers, then the event text as it is.
bool read_number(std::string_view& text, std::int64_t& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // A number must be followed by a space: "12 34 {...}" reads 12 and leaves "34 {...}", while "12"
  // alone fails.
  if (ec != std::errc() || end == text.data() + text.size() || *end != ' ') return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
  return true;
}

}  // namespace

void relay_through_database(NotificationHub& hub, db::Db& db) {
  // db is captured by reference, so it must outlive every publish that goes through this relay.
  hub.set_relay([&db](std::int64_t org_id, std::int64_t user_id, const std::string& event) {
    std::string payload = std::to_string(org_id) + " " + std::to_string(user_id) + " " + event;
    if (payload.size() >= kMaxPayload) return false;
    auto sent = db.query("SELECT pg_notify(?, ?)", kRelayChannel, payload);
    if (!sent) service::log_line("notification relay: " + sent.error().message);
    return static_cast<bool>(sent);
  });
}

void deliver_relayed(NotificationHub& hub, std::string_view payload) {
  std::int64_t org_id = 0, user_id = 0;
  if (!read_number(payload, org_id) || !read_number(payload, user_id)) return;
  hub.deliver(org_id, user_id, std::string(payload));
}

}  // namespace tovrel::notifications
