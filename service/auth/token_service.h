#pragma once
// Sessions and the tokens that carry them.
//  - Access token: JWT (HS256) naming user, organisation, scopes and session ("sid"); checked on
//    every request together with the session row, so sign-out takes effect at once.
//  - ID token: JWT with the profile claims the interface shows; never accepted as access token.
//  - Refresh token: 32 random bytes, kept only as SHA-256, single use: each renewal marks it
//    used and issues the next. A used token presented again long after its rotation means it
//    was copied, and the whole session is ended.
//  - Tickets (launcher hand-off, single sign-on result): 20 random bytes as 40 hex digits, kept
//    hashed, single use, short-lived.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "auth/identity_repository.h"
#include "db/db.h"
#include "http/caller.h"

namespace tovrel::auth {

struct TokenSettings {
  std::string secret;
  std::int64_t access_ttl_s = 7200;
  std::int64_t refresh_ttl_s = 30 * 24 * 3600;
  std::int64_t handoff_ttl_s = 60;
  std::int64_t sso_ttl_s = 120;
  // Two programs sharing one session may renew with the same token a moment apart; only a reuse
  // later than this is treated as theft.
  std::int64_t reuse_grace_s = 60;
};

struct IssuedTokens {
  std::string access_token, refresh_token, id_token;
  std::int64_t expires_in_s = 0;
  std::int64_t expires_at_ms = 0;
  std::string org_id;
  std::vector<std::string> scopes;

  // The snake-case answer of every sign-in call.
  nlohmann::json to_json() const;
};

enum class TicketKind { handoff, sso };

class TokenService {
 public:
  using Clock = std::function<std::int64_t()>;  // milliseconds since the Unix epoch
  TokenService(db::Db& db, TokenSettings settings, Clock now_ms);

  Result<IssuedTokens> start_session(const Identity& who);
  // organization_id, when given, must be the session's organisation (code forbidden otherwise).
  Result<IssuedTokens> renew(const std::string& refresh_token, const std::optional<std::string>& organization_id);
  // Ends the session of a refresh token; unknown tokens are ignored (sign-out is idempotent).
  Result<void> end_session_of_refresh_token(const std::string& refresh_token);
  Result<void> end_session(std::int64_t session_id);

  // The caller proven by an access token whose session is still open and whose user and
  // organisation are still active.
  Result<http::Caller> verify_access_token(std::string_view token);

  Result<std::string> issue_ticket(TicketKind kind, std::int64_t user_id, std::int64_t org_id);
  // The identity a ticket was issued for; the ticket is spent whatever happens next.
  Result<Identity> redeem_ticket(TicketKind kind, std::string ticket);
  std::int64_t ticket_ttl_s(TicketKind kind) const;

  std::int64_t now_ms() const { return now_ms_(); }

 private:
  Result<IssuedTokens> issue(db::Sql& sql, const Identity& who, std::int64_t session_id);

  db::Db& db_;
  TokenSettings settings_;
  Clock now_ms_;
};

}  // namespace tovrel::auth
