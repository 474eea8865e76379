/*
 * Issues and checks the tokens that carry a session, with every time taken from the injected
 * clock. start_session inserts a session row and calls issue in the same transaction; renew finds
 * a refresh token by its SHA-256 hash, checks it, spends it and calls issue again for the same
 * session. verify_access_token checks the JWT and then the session, user and organisation rows on
 * each call. Tickets are stored only as hashes by issue_ticket and spent atomically by
 * redeem_ticket before the identity is loaded.
 */
#include "auth/token_service.h"

#include <algorithm>
#include <cctype>

#include "auth/crypto.h"
#include "auth/jwt.h"
#include "i18n.h"

namespace tovrel::auth {

namespace {

// Both token kinds carry this issuer; verify_access_token requires it alongside token_use
// "access".
constexpr std::string_view kIssuer = "tovrel-finance";

Error expired_session() {
  return make_error("unauthorized", tr("会话已过期，请重新登录", "Your session has expired; please sign in again"));
}

// Written to the kind column and matched on redemption, so an sso ticket cannot be redeemed as a
// handoff ticket.
std::string_view kind_name(TicketKind kind) { return kind == TicketKind::handoff ? "handoff" : "sso"; }

// A one-element array; the organisation id is a string, as in the other id claims.
nlohmann::json organization_data(const Identity& who) {
  return nlohmann::json::array({{{"id", std::to_string(who.org.id)}, {"name", who.org.company_name}}});
}

}  // namespace

nlohmann::json IssuedTokens::to_json() const {
  return {{"access_token", access_token}, {"refresh_token", refresh_token}, {"id_token", id_token},
          {"token_type", "Bearer"},        {"expires_in", expires_in_s},     {"org_id", org_id},
          {"scopes", scopes}};
}

TokenService::TokenService(db::Db& db, TokenSettings settings, Clock now_ms)
    : db_(db), settings_(std::move(settings)), now_ms_(std::move(now_ms)) {}

Result<IssuedTokens> TokenService::issue(db::Sql& sql, const Identity& who, std::int64_t session_id) {
  const std::int64_t now = now_ms_();
  // JWT times are in seconds: now 5,000,999 ms gives iat 5000 and, with the default 7200 s, exp
  // 12200.
  const std::int64_t iat = now / 1000;
  const std::int64_t exp = iat + settings_.access_ttl_s;

  IssuedTokens t;
  t.access_token = sign_jwt({{"iss", kIssuer},
                             {"token_use", "access"},
                             {"sub", std::to_string(who.user.id)},
                             {"username", who.user.username},
                             {"name", who.user.display_name},
                             {"email", who.user.email},
                             {"org_id", std::to_string(who.org.id)},
                             {"organization_data", organization_data(who)},
                             {"scopes", who.scopes},
                             {"sid", std::to_string(session_id)},
                             {"iat", iat},
                             {"exp", exp}},
                            settings_.secret);
  t.id_token = sign_jwt({{"iss", kIssuer},
                         {"token_use", "id"},
                         {"aud", "finance"},
                         {"sub", std::to_string(who.user.id)},
                         {"username", who.user.username},
                         {"name", who.user.display_name},
                         {"email", who.user.email},
                         {"organization_data", organization_data(who)},
                         {"iat", iat},
                         {"exp", exp}},
                        settings_.secret);
  // The plain value goes only to the caller; the table below receives its SHA-256.
  t.refresh_token = random_hex(32);
  t.expires_in_s = settings_.access_ttl_s;
  // Built from the truncated seconds, so it can be up to 999 ms earlier than now plus the
  // lifetime.
  t.expires_at_ms = exp * 1000;
  t.org_id = std::to_string(who.org.id);
  t.scopes = who.scopes;

  auto stored = sql.execute(
      "INSERT INTO refresh_tokens (token_hash, session_id, expires_at, created_at) VALUES (?, ?, ?, ?)",
      sha256_hex(t.refresh_token), session_id, now + settings_.refresh_ttl_s * 1000, now);
  // Returning the error makes the transaction callback in start_session or renew fail as well.
  if (!stored) return stored.error();
  return t;
}

Result<IssuedTokens> TokenService::start_session(const Identity& who) {
  // Filled only inside the callback, and read only once the transaction reports success.
  std::optional<IssuedTokens> issued;
  auto done = db_.transaction([&](db::Sql& tx) -> Result<void> {
    auto session = tx.query_one("INSERT INTO sessions (user_id, org_id, created_at) VALUES (?, ?, ?) RETURNING id",
                                who.user.id, who.org.id, now_ms_());
    if (!session) return session.error();
    // Column 0 is the id from RETURNING.
    auto tokens = issue(tx, who, (*session)->integer(0));
    if (!tokens) return tokens.error();
    issued = std::move(*tokens);
    return {};
  });
  if (!done) return done.error();
  return std::move(*issued);
}

Result<IssuedTokens> TokenService::renew(const std::string& refresh_token,
                                         const std::optional<std::string>& organization_id) {
  std::optional<IssuedTokens> issued;
  // After the transaction, database errors are reported first, then a recorded refusal, then the
  // new tokens.
  std::optional<Error> refusal;
  // A refusal still commits: ending a session whose token was copied must stick.
  auto refuse = [&](Error e) {
    refusal = std::move(e);
    return Result<void>{};
  };
  auto done = db_.transaction([&](db::Sql& tx) -> Result<void> {
    const std::int64_t now = now_ms_();
    auto row = tx.query_one(
        "SELECT r.session_id, r.expires_at, r.used_at, s.revoked_at, s.user_id, s.org_id"
        " FROM refresh_tokens r JOIN sessions s ON s.id = r.session_id WHERE r.token_hash = ?",
        sha256_hex(refresh_token));
    if (!row) return row.error();
    if (!*row) return refuse(expired_session());
    const db::Row& r = **row;
    const std::int64_t session_id = r.integer(0);
    // Column 3 is the session's revoked_at and column 1 the refresh token's expires_at; an expiry
    // equal to now already refuses.
    if (!r.is_null(3) || r.integer(1) <= now) return refuse(expired_session());
    if (!r.is_null(2)) {
      // With reuse_grace_s 60, a token spent at t and shown again at t+30 s is only refused; shown
      // at t+90 s it also revokes the session.
      if (now - r.integer(2) > settings_.reuse_grace_s * 1000) {
        auto ended = tx.execute("UPDATE sessions SET revoked_at = ? WHERE id = ? AND revoked_at IS NULL", now, session_id);
        if (!ended) return ended.error();
      }
      return refuse(expired_session());
    }
    // An empty organization_id is treated like none given.
    if (organization_id && !organization_id->empty() && *organization_id != std::to_string(r.integer(5)))
      return refuse(make_error("forbidden", tr("当前账号不属于该企业", "This account does not belong to this company")));

    // The identity is reloaded from the session's user, so renewed tokens carry current scopes and
    // profile, and a user who left or an inactive organisation cannot renew.
    auto who = find_identity(tx, r.integer(4));
    if (!who) return who.error();
    if (!*who || (*who)->user.status != UserStatus::active || !(*who)->org.active)
      return refuse(expired_session());

    // used_at IS NULL in the condition: of two renewals racing on one token, exactly one wins.
    auto spent = tx.execute("UPDATE refresh_tokens SET used_at = ? WHERE token_hash = ? AND used_at IS NULL", now,
                            sha256_hex(refresh_token));
    if (!spent) return spent.error();
    // Zero rows means a concurrent renewal spent the token after the SELECT above.
    if (*spent != 1) return refuse(expired_session());
    auto tokens = issue(tx, **who, session_id);
    if (!tokens) return tokens.error();
    issued = std::move(*tokens);
    return {};
  });
  if (!done) return done.error();
  if (refusal) return *refusal;
  return std::move(*issued);
}

Result<void> TokenService::end_session_of_refresh_token(const std::string& refresh_token) {
  // Runs outside a transaction; an unknown token ends nothing and reports success.
  auto row = db_.query_one("SELECT session_id FROM refresh_tokens WHERE token_hash = ?", sha256_hex(refresh_token));
  if (!row) return row.error();
  if (!*row) return {};
  return end_session((*row)->integer(0));
}

Result<void> TokenService::end_session(std::int64_t session_id) {
  // revoked_at IS NULL keeps the first revocation time; ending an already ended or unknown session
  // still succeeds.
  auto ended = db_.execute("UPDATE sessions SET revoked_at = ? WHERE id = ? AND revoked_at IS NULL", now_ms_(), session_id);
  if (!ended) return ended.error();
  return {};
}

Result<http::Caller> TokenService::verify_access_token(std::string_view token) {
  // The clock is passed in seconds, the unit of the exp claim.
  auto claims = verify_jwt(token, settings_.secret, now_ms_() / 1000);
  if (!claims) return claims.error();
  const auto& c = *claims;
  // ID tokens share the secret and issuer but carry token_use "id", so they are refused here.
  if (c.value("token_use", "") != "access" || c.value("iss", "") != kIssuer)
    return make_error("unauthorized", "not an access token");

  http::Caller caller;
  // at throws on a missing claim, get on a wrong type and stoll on non-numeric or out-of-range
  // text; each becomes "malformed claims".
  try {
    caller.user_id = std::stoll(c.at("sub").get<std::string>());
    caller.org_id = std::stoll(c.at("org_id").get<std::string>());
    caller.session_id = std::stoll(c.at("sid").get<std::string>());
    caller.username = c.value("username", "");
    caller.scopes = c.at("scopes").get<std::vector<std::string>>();
  } catch (const std::exception&) {
    return make_error("unauthorized", "malformed claims");
  }

  // Matching user and organisation as well as the session id means a token whose sid names another
  // user's session finds no row.
  auto row = db_.query_one(
      "SELECT s.revoked_at, u.status, o.status FROM sessions s"
      " JOIN users u ON u.id = s.user_id JOIN organizations o ON o.id = s.org_id"
      " WHERE s.id = ? AND s.user_id = ? AND s.org_id = ?",
      caller.session_id, caller.user_id, caller.org_id);
  if (!row) return row.error();
  // No row, a revoked session, a user not active or an organisation status other than 1 all yield
  // "session ended".
  if (!*row || !(*row)->is_null(0) || (*row)->integer(1) != static_cast<int>(UserStatus::active) ||
      (*row)->integer(2) != 1)
    return make_error("unauthorized", "session ended");
  return caller;
}

std::int64_t TokenService::ticket_ttl_s(TicketKind kind) const {
  return kind == TicketKind::handoff ? settings_.handoff_ttl_s : settings_.sso_ttl_s;
}

Result<std::string> TokenService::issue_ticket(TicketKind kind, std::int64_t user_id, std::int64_t org_id) {
  // 20 random bytes become the 40 hex digits redeem_ticket checks for.
  const std::string ticket = random_hex(20);
  const std::int64_t now = now_ms_();
  // Expiry in milliseconds: an sso ticket with the default 120 s expires at now + 120000.
  auto stored = db_.execute(
      "INSERT INTO sign_in_tickets (ticket_hash, kind, user_id, org_id, expires_at, created_at) VALUES (?, ?, ?, ?, ?, ?)",
      sha256_hex(ticket), kind_name(kind), user_id, org_id, now + ticket_ttl_s(kind) * 1000, now);
  if (!stored) return stored.error();
  return ticket;
}

Result<Identity> TokenService::redeem_ticket(TicketKind kind, std::string ticket) {
  const Error refused = make_error("unauthorized", tr("登录凭证无效或已过期", "The sign-in ticket is invalid or has expired"));
  // A wrong length or a non-hex character is refused as "invalid" before any database access.
  if (ticket.size() != 40 || !std::all_of(ticket.begin(), ticket.end(), [](unsigned char c) { return std::isxdigit(c); }))
    return make_error("invalid", tr("登录凭证格式不正确", "The sign-in ticket is not in the expected form"));
  // Links may change the letters' case on the way; the ticket was issued in lower case.
  std::transform(ticket.begin(), ticket.end(), ticket.begin(), [](unsigned char c) { return std::tolower(c); });
  const std::string hash = sha256_hex(ticket);
  const std::int64_t now = now_ms_();

  // One UPDATE checks kind, unused and unexpired and spends the ticket, so of two concurrent
  // redemptions only one matches used_at IS NULL.
  auto spent = db_.execute(
      "UPDATE sign_in_tickets SET used_at = ? WHERE ticket_hash = ? AND kind = ? AND used_at IS NULL AND expires_at > ?",
      now, hash, kind_name(kind), now);
  if (!spent) return spent.error();
  if (*spent != 1) return refused;
  // Looked up by hash alone, since the update already proved the kind.
  auto row = db_.query_one("SELECT user_id FROM sign_in_tickets WHERE ticket_hash = ?", hash);
  if (!row) return row.error();
  if (!*row) return refused;
  auto who = find_identity(db_, (*row)->integer(0));
  if (!who) return who.error();
  // A user who left or an organisation disabled since issue gets the same refusal as an unknown
  // ticket.
  if (!*who || (*who)->user.status != UserStatus::active || !(*who)->org.active) return refused;
  return std::move(**who);
}

}  // namespace tovrel::auth
