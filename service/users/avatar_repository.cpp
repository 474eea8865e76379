/*
 * Stores a user's avatar choice and the uploaded image bytes. replace_avatar does everything in
 * one transaction: it checks the user belongs to the organisation, stores a new upload if there is
 * one, points the user row at either the preset address or the new id, and deletes the image it
 * replaces. find_avatar reads an image back by id alone.
 */
#include "users/avatar_repository.h"

#include "auth/crypto.h"
#include "errors.h"
#include "i18n.h"

namespace tovrel::users {

Result<std::optional<std::string>> replace_avatar(db::Db& db, std::int64_t org_id, std::int64_t user_id,
                                                  const std::optional<std::string>& preset_url,
                                                  const std::optional<AvatarImage>& upload, std::int64_t now_ms) {
  std::optional<std::string> avatar_id;
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    // Cleared at the start of the body, so no id from an earlier run of it is left behind when
    // this run stores no upload.
    avatar_id.reset();
    auto old = tx.query_one("SELECT avatar_id FROM users WHERE id = ? AND org_id = ?", user_id, org_id);
    if (!old) return old.error();
    // No row means the user is not in this organisation; the row is still returned when its
    // avatar_id is null.
    if (!*old) return make_error("unauthorized", tr("用户不存在", "User not found"));
    if (upload) {
      // The id is all the image route needs to serve the picture, and it must match that route's
      // 32 lowercase hex digits.
      avatar_id = auth::random_hex(16);
      auto stored = tx.execute(
          "INSERT INTO avatars (id, org_id, user_id, content_type, data, created_at) VALUES (?, ?, ?, ?, ?, ?)",
          *avatar_id, org_id, user_id, upload->content_type, db::Blob{upload->data}, now_ms);
      if (!stored) return stored.error();
    }
    // Both columns are written every time, so a preset clears the upload id and an upload clears
    // the preset address.
    auto updated = tx.execute("UPDATE users SET avatar_url = ?, avatar_id = ? WHERE id = ? AND org_id = ?", preset_url,
                              avatar_id, user_id, org_id);
    if (!updated) return updated.error();
    // The old image is deleted only after the user points elsewhere, and only if it belongs to
    // this user.
    if (auto previous = (*old)->optional_text(0)) {
      auto dropped = tx.execute("DELETE FROM avatars WHERE id = ? AND user_id = ?", *previous, user_id);
      if (!dropped) return dropped.error();
    }
    return {};
  });
  if (!done) return done.error();
  return avatar_id;
}

Result<std::optional<AvatarImage>> find_avatar(db::Sql& sql, const std::string& id) {
  auto row = sql.query_one("SELECT content_type, data FROM avatars WHERE id = ?", id);
  if (!row) return row.error();
  // An unknown id is an empty optional, not an error; the caller answers 404.
  if (!*row) return std::optional<AvatarImage>{};
  return std::optional<AvatarImage>{AvatarImage{.content_type = (*row)->text(0), .data = (*row)->blob(1)}};
}

}  // namespace tovrel::users
