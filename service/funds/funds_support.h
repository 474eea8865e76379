#pragma once
// What every funds handler shares: the clock, the organisation's funds set up before its first
// call, and reading a value a call may send in its query or its JSON body.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "clock.h"
#include "db/db.h"
#include "funds/accounts/fund_setup.h"
#include "http/body.h"
#include "http/reply.h"
#include "http/router.h"

namespace tovrel::funds {

using FundsHandler = std::function<void(const http::Request&, http::Response&, const http::Caller&, db::Db&)>;

inline http::Handler with_funds(db::Db& db, FundsHandler inner) {
  return [&db, inner = std::move(inner)](const http::Request& req, http::Response& res, const http::Caller& caller) {
    if (auto ready = ensure_fund_setup_once(db, caller.org_id, now_ms()); !ready) return http::reply_error(res, ready.error());
    inner(req, res, caller, db);
  };
}

// An id from the query, else from the JSON body (the interface has sent both shapes over time).
inline Result<std::optional<std::int64_t>> id_field(const http::Request& req, const nlohmann::json& body, std::string_view key) {
  if (auto text = http::text_query(req, key)) return http::id_from_text(*text, key);
  return http::optional_id(body, key);
}

// A trimmed text from the query, else the body; nullopt when absent or blank.
inline Result<std::optional<std::string>> text_field(const http::Request& req, const nlohmann::json& body, std::string_view key,
                                                     std::size_t max_length = 200) {
  if (auto text = http::text_query(req, key)) {
    if (text->size() > max_length) return http::optional_text(nlohmann::json{{std::string(key), *text}}, key, max_length);
    return std::optional<std::string>{*text};
  }
  auto text = http::optional_text(body, key, max_length);
  if (!text) return text.error();
  if (!*text || http::trim(**text).empty()) return std::optional<std::string>{};
  return std::optional<std::string>{http::trim(**text)};
}

void register_journal_routes(http::Router& router, db::Db& db);
void register_account_routes(http::Router& router, db::Db& db);
void register_platform_routes(http::Router& router, db::Db& db);
void register_payment_routes(http::Router& router, db::Db& db);
void register_receipt_routes(http::Router& router, db::Db& db);
void register_receivable_routes(http::Router& router, db::Db& db);

}  // namespace tovrel::funds
