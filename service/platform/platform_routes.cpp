/*
 * Registers the platform's HTTP routes: a public health check, a signed-in check of whether the
 * caller's scopes grant a product, and a signed-in read of one release channel's components. The
 * access route answers from the caller's scopes alone. The release route reads through
 * channel_components and turns each row into JSON, adding minVersion and enforcement only when
 * they are set.
 */
#include "platform/platform_routes.h"

#include <regex>

#include "auth/auth_routes.h"
#include "http/reply.h"
#include "i18n.h"

namespace tovrel::platform {

namespace {
using http::Access;
using http::Caller;
using http::Request;
using http::Response;
using nlohmann::json;
}  // namespace

void register_platform_routes(http::Router& router, db::Db& db) {
  router.public_get("health", [](const Request&, Response& res) {
    http::reply_json(res, 200, {{"status", "ok"}, {"version", TOVREL_SERVICE_VERSION}});
  });

  // Refusal is a 403 carrying authorized=false, so that a plain client reads the answer and the
  // interface shows its "not granted" text.
  router.get("platform/products/{productId}/access", [](const Request& req, Response& res, const Caller& caller) {
    // Static, so the pattern is compiled once. The id must be 1 to 64 letters, digits, dots,
    // underscores or hyphens, so an empty id or a 65-character id gets a 400.
    static const std::regex pattern("[A-Za-z0-9._-]{1,64}");
    const std::string product = req.param("productId");
    if (!std::regex_match(product, pattern))
      return http::reply_error(res, 400, tr("产品标识格式不正确", "The product id is not valid"));
    if (!http::may_use_product(caller.scopes, product))
      return http::reply_json(res, 403, {{"productId", product},
                                         {"authorized", false},
                                         {"message", auth::not_granted_message()}});
    http::reply_json(res, 200, {{"productId", product}, {"authorized", true}});
  }, {.access = Access::signed_in});

  router.get("platform/release-train/current", [&db](const Request& req, Response& res, const Caller&) {
    // Without a channel query the stable train is read.
    const std::string channel = req.query("channel").value_or("stable");
    auto rows = channel_components(db, channel);
    if (!rows) return http::reply_error(res, rows.error());
    // An unknown channel and a channel with no rows both come back empty, so both answer 404.
    if (rows->empty()) return http::reply_error(res, 404, tr("未找到发布通道", "Release channel not found"));
    json components = json::array();
    for (const auto& r : *rows) {
      json c = {{"component", r.component}, {"componentType", r.component_type}, {"version", r.version}};
      if (r.min_version) c["minVersion"] = *r.min_version;
      if (r.enforcement) c["enforcement"] = *r.enforcement;
      components.push_back(std::move(c));
    }
    http::reply_json(res, 200, {{"train", channel}, {"components", components}});
  }, {.access = Access::signed_in});
}

}  // namespace tovrel::platform
