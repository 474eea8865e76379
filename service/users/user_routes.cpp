/*
 * Serves the signed-in user's profile and avatar over HTTP. The profile route rebuilds the avatar
 * address from the stored row. The two avatar routes run the matching rule from avatar_rules
 * before replace_avatar stores the change. Uploaded images are then served from a public route by
 * their random id, which replace_avatar gives a new value on every upload, so an address that once
 * worked keeps pointing at the same bytes until they are deleted.
 */
#include "users/user_routes.h"

#include <regex>

#include "auth/identity_repository.h"
#include "clock.h"
#include "http/body.h"
#include "http/reply.h"
#include "i18n.h"
#include "users/avatar_repository.h"
#include "users/avatar_rules.h"

namespace tovrel::users {

namespace {

using http::Access;
using http::Caller;
using http::Request;
using http::Response;
using nlohmann::json;

// Any signed-in caller may use these routes; no product scope is required.
constexpr http::RouteOptions kAnyProduct{.access = Access::signed_in};

// An uploaded image wins over a preset address; with neither, the JSON value is null.
json avatar_url_of(const auth::User& user, const std::string& public_url) {
  if (user.avatar_id) return public_url + "/api/v1/avatars/" + *user.avatar_id;
  if (user.avatar_url) return *user.avatar_url;
  return nullptr;
}

}  // namespace

void register_user_routes(http::Router& router, db::Db& db, std::string public_url) {
  router.get("users/me", [&db, public_url](const Request&, Response& res, const Caller& caller) {
    auto who = auth::find_identity(db, caller.user_id);
    if (!who) return http::reply_error(res, who.error());
    // A user not found, or found in another organisation than the token names, is answered as an
    // expired sign-in.
    if (!*who || (*who)->org.id != caller.org_id)
      return http::reply_error(res, 401, tr("登录已过期，请重新登录", "Your sign-in has expired; please sign in again"));
    const auto& u = (*who)->user;
    http::reply_json(res, 200,
                     {{"id", std::to_string(u.id)},
                      {"username", u.username},
                      {"displayName", u.display_name},
                      {"email", u.email},
                      {"avatarUrl", avatar_url_of(u, public_url)},
                      {"orgId", std::to_string(u.org_id)},
                      {"companyName", (*who)->org.company_name},
                      {"status", u.status == auth::UserStatus::active ? "active" : "left"},
                      {"scopes", (*who)->scopes}});
  }, kAnyProduct);

  router.post("users/me/avatar/preset", [&db](const Request& req, Response& res, const Caller& caller) {
    auto body = http::json_body(req);
    if (!body) return http::reply_error(res, body.error());
    // The body limit of 4096 is looser than check_preset_url's 2048, so most overlong addresses
    // get the rule's own message; a missing field becomes an empty string and so "Missing field
    // presetUrl".
    auto wanted = http::optional_text(*body, "presetUrl", 4096);
    if (!wanted) return http::reply_error(res, wanted.error());
    auto url = check_preset_url(wanted->value_or(""));
    if (!url) return http::reply_error(res, url.error());
    // Choosing a preset also deletes any uploaded image the user had.
    if (auto saved = replace_avatar(db, caller.org_id, caller.user_id, *url, std::nullopt, now_ms()); !saved)
      return http::reply_error(res, saved.error());
    http::reply_json(res, 200, {{"avatarUrl", *url}});
  }, kAnyProduct);

  router.post("users/me/avatar", [&db, public_url](const Request& req, Response& res, const Caller& caller) {
    if (!req.raw().is_multipart_form_data() || !req.raw().has_file("file"))
      return http::reply_error(res, 400, tr("请以 multipart 表单上传 file 字段",
                                            "Send the picture as the file field of a multipart form"));
    const auto file = req.raw().get_file_value("file");
    // The type stored with the image comes from its bytes, never from the form's declared content
    // type.
    auto type = check_avatar_upload(file.content);
    if (!type) return http::reply_error(res, type.error());
    auto saved = replace_avatar(db, caller.org_id, caller.user_id, std::nullopt,
                                AvatarImage{.content_type = *type, .data = file.content}, now_ms());
    if (!saved) return http::reply_error(res, saved.error());
    // An upload always yields a new id, so the value_or fallback is not reached on this path.
    http::reply_json(res, 200, {{"avatarUrl", public_url + "/api/v1/avatars/" + saved->value_or("")}});
  }, kAnyProduct);

  // Images are shown by <img> elements, which send no bearer token: the random id in the
  // address is what grants access, and it changes with every upload.
  router.public_get("avatars/{id}", [&db](const Request& req, Response& res) {
    // Compiled once; anything other than 32 lowercase hex digits is a 404 without a database
    // lookup.
    static const std::regex pattern("[0-9a-f]{32}");
    const std::string id = req.param("id");
    if (!std::regex_match(id, pattern)) return http::reply_error(res, 404, tr("头像不存在", "Picture not found"));
    auto image = find_avatar(db, id);
    if (!image) return http::reply_error(res, image.error());
    if (!*image) return http::reply_error(res, 404, tr("头像不存在", "Picture not found"));
    res.status = 200;
    // Removed first so the value set next is the only Cache-Control sent.
    res.headers.erase("Cache-Control");
    // A year's caching with immutable is allowed because a given id never starts pointing at
    // different bytes.
    res.set_header("Cache-Control", "private, max-age=31536000, immutable");
    res.set_header("X-Content-Type-Options", "nosniff");
    // The browser is told not to guess another content type, and the response may load nothing
    // further.
    res.set_header("Content-Security-Policy", "default-src 'none'");
    res.set_content((*image)->data, (*image)->content_type);
  });
}

}  // namespace tovrel::users
