#pragma once
// Avatars: the user's choice of picture, and the uploaded images it may point at.
#include <cstdint>
#include <optional>
#include <string>

#include "db/db.h"

namespace tovrel::users {

struct AvatarImage {
  std::string content_type, data;
};

// Points the user at a preset address or a newly stored upload (never both), in one transaction,
// and drops the uploaded image it replaces so that old pictures do not pile up in the database.
// Answers the new upload's id, if one was stored; a user outside the organisation is "unauthorized".
Result<std::optional<std::string>> replace_avatar(db::Db& db, std::int64_t org_id, std::int64_t user_id,
                                                  const std::optional<std::string>& preset_url,
                                                  const std::optional<AvatarImage>& upload, std::int64_t now_ms);

Result<std::optional<AvatarImage>> find_avatar(db::Sql& sql, const std::string& id);

}  // namespace tovrel::users
