#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/db.h"
#include "db/list_query.h"

namespace tovrel::notifications {

struct Notification {
  std::int64_t id = 0;
  std::string title, body;
  std::string severity = "info";  // "critical", "warning", or anything else for a plain message
  std::optional<std::string> category;
  std::string type;
  nlohmann::json data;  // an object, or null
  bool is_read = false;
  std::int64_t created_at_ms = 0;
};

// The record as the interface reads it (camel case; id as text, createdAt as ISO 8601 UTC).
nlohmann::json to_json(const Notification& n);

struct ListFilter {
  std::optional<std::string> category;
  bool unread_only = false;
};

// Every call is for one user of one organisation; a row of anyone else is never touched.
class NotificationRepository {
 public:
  explicit NotificationRepository(db::Sql& sql) : sql_(sql) {}

  // Newest first.
  Result<std::vector<Notification>> page(std::int64_t org_id, std::int64_t user_id, const ListFilter& filter,
                                         const db::Paging& paging);
  Result<std::int64_t> count(std::int64_t org_id, std::int64_t user_id, const ListFilter& filter);
  Result<std::int64_t> unread_count(std::int64_t org_id, std::int64_t user_id);
  Result<bool> mark_read(std::int64_t org_id, std::int64_t user_id, std::int64_t id);  // false: no such row
  Result<void> mark_all_read(std::int64_t org_id, std::int64_t user_id);
  Result<bool> remove(std::int64_t org_id, std::int64_t user_id, std::int64_t id);
  Result<void> clear(std::int64_t org_id, std::int64_t user_id, bool only_read);
  Result<Notification> create(std::int64_t org_id, std::int64_t user_id, Notification n);
  // Whether the user belongs to the organisation, and so may be sent a message from it.
  Result<bool> is_member(std::int64_t org_id, std::int64_t user_id);

 private:
  db::Sql& sql_;
};

}  // namespace tovrel::notifications
