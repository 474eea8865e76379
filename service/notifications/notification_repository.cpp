/*
 * Reads and writes the notifications table for one organisation and one user at a time, with
 * org_id and user_id in every statement. The list page, its total and the unread count all build
 * their conditions in list_query, so a page and its total apply the same filter. read maps the
 * kColumns order onto a Notification, and to_json turns one into the interface shape. create
 * stores a new row and returns it with its id, and is_member checks the users table before a
 * message is sent.
 */
#include "notifications/notification_repository.h"

#include "date.h"

namespace tovrel::notifications {

namespace {

// read takes columns by position, so changing this SELECT means changing the indexes in read to
// match.
constexpr std::string_view kColumns =
    "SELECT id, title, body, severity, category, type, data_json, is_read, created_at FROM notifications ";

Notification read(const db::Row& r) {
  Notification n;
  n.id = r.integer(0);
  n.title = r.text(1);
  n.body = r.text(2);
  n.severity = r.text(3);
  n.category = r.optional_text(4);
  n.type = r.text(5);
  // Parsing without exceptions: stored JSON that does not parse becomes a discarded value, which
  // the next line turns into null, so one bad row cannot fail a whole page.
  if (auto data = r.optional_text(6)) n.data = nlohmann::json::parse(*data, nullptr, false);
  if (n.data.is_discarded()) n.data = nullptr;
  // is_read is stored as an integer; any nonzero value reads as true.
  n.is_read = r.integer(7) != 0;
  n.created_at_ms = r.integer(8);
  return n;
}

}  // namespace

nlohmann::json to_json(const Notification& n) {
  nlohmann::json out = {{"id", std::to_string(n.id)}, {"title", n.title},          {"body", n.body},
                        {"severity", n.severity},      {"type", n.type},            {"isRead", n.is_read},
                        {"createdAt", iso_utc_text(n.created_at_ms)}};
  // category and data are left out, rather than sent as null, when category is absent or data is
  // not an object.
  if (n.category) out["category"] = *n.category;
  if (n.data.is_object()) out["data"] = n.data;
  return out;
}

namespace {
db::ListQuery list_query(std::int64_t org_id, std::int64_t user_id, const ListFilter& f) {
  db::ListQuery q("org_id", org_id);
  q.where("user_id = ?", {user_id});
  if (f.category) q.where("category = ?", {*f.category});
  // Unread is stored as is_read 0, so this condition takes no parameter.
  if (f.unread_only) q.where("is_read = 0");
  return q;
}
}  // namespace

Result<std::vector<Notification>> NotificationRepository::page(std::int64_t org_id, std::int64_t user_id,
                                                               const ListFilter& f, const db::Paging& paging) {
  // id breaks ties between notices created in the same millisecond, which keeps the order stable
  // from page to page.
  auto rows = list_query(org_id, user_id, f).page(sql_, kColumns, "created_at DESC, id DESC", paging);
  if (!rows) return rows.error();
  std::vector<Notification> out;
  for (const auto& r : *rows) out.push_back(read(r));
  return out;
}

Result<std::int64_t> NotificationRepository::count(std::int64_t org_id, std::int64_t user_id, const ListFilter& f) {
  return list_query(org_id, user_id, f).count(sql_, "FROM notifications");
}

// The count goes through the same path as a list filtered to unread, so the badge matches what
// that list shows.
Result<std::int64_t> NotificationRepository::unread_count(std::int64_t org_id, std::int64_t user_id) {
  ListFilter unread;
  unread.unread_only = true;
  return count(org_id, user_id, unread);
}

Result<bool> NotificationRepository::mark_read(std::int64_t org_id, std::int64_t user_id, std::int64_t id) {
  auto changed = sql_.execute("UPDATE notifications SET is_read = 1 WHERE org_id = ? AND user_id = ? AND id = ?",
                              org_id, user_id, id);
  if (!changed) return changed.error();
  // Exactly one changed row counts as found; an id that belongs to another user or organisation
  // changes nothing and reports false, just as a missing id does.
  return *changed == 1;
}

Result<void> NotificationRepository::mark_all_read(std::int64_t org_id, std::int64_t user_id) {
  // The is_read = 0 test limits the update to rows that actually change.
  auto changed = sql_.execute("UPDATE notifications SET is_read = 1 WHERE org_id = ? AND user_id = ? AND is_read = 0",
                              org_id, user_id);
  if (!changed) return changed.error();
  return {};
}

Result<bool> NotificationRepository::remove(std::int64_t org_id, std::int64_t user_id, std::int64_t id) {
  auto changed = sql_.execute("DELETE FROM notifications WHERE org_id = ? AND user_id = ? AND id = ?", org_id, user_id, id);
  if (!changed) return changed.error();
  return *changed == 1;
}

Result<void> NotificationRepository::clear(std::int64_t org_id, std::int64_t user_id, bool only_read) {
  // With only_read false the test ? = 0 holds and every row of the user is deleted; with true,
  // only rows whose is_read is 1 are deleted.
  auto changed = sql_.execute("DELETE FROM notifications WHERE org_id = ? AND user_id = ? AND (? = 0 OR is_read = 1)",
                              org_id, user_id, only_read);
  if (!changed) return changed.error();
  return {};
}

Result<Notification> NotificationRepository::create(std::int64_t org_id, std::int64_t user_id, Notification n) {
  std::optional<std::string> data;
  // Only an object is stored; null or any other JSON value leaves data empty.
  if (n.data.is_object()) data = n.data.dump();
  auto row = sql_.query_one(
      "INSERT INTO notifications (org_id, user_id, title, body, severity, category, type, data_json, is_read, created_at)"
      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?) RETURNING id",
      org_id, user_id, n.title, n.body, n.severity, n.category, n.type, data, n.created_at_ms);
  if (!row) return row.error();
  // The new id and is_read false are set on n, so the caller gets back the row as it was stored.
  n.id = (*row)->integer(0);
  n.is_read = false;
  return n;
}

Result<bool> NotificationRepository::is_member(std::int64_t org_id, std::int64_t user_id) {
  auto row = sql_.query_one("SELECT id FROM users WHERE id = ? AND org_id = ?", user_id, org_id);
  if (!row) return row.error();
  // No row means the user id is not in that organisation.
  return row->has_value();
}

}  // namespace tovrel::notifications
