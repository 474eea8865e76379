#include "auth/auth_routes.h"

#include <algorithm>
#include <cctype>
#include <regex>

#include "auth/crypto.h"
#include "http/body.h"
#include "http/reply.h"
#include "i18n.h"

namespace tovrel::auth {

namespace {

using http::Access;
using http::Caller;
using http::Request;
using http::Response;
using nlohmann::json;

constexpr std::string_view kRefreshCookie = "tovrel_refresh";

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

bool valid_product_id(const std::string& id) {
  static const std::regex pattern("[A-Za-z0-9._-]{1,64}");
  return std::regex_match(id, pattern);
}

// The product named in a sign-in call, checked against the user's grants, as the interface's own
// scope rule does. No productId, or "launcher", signs in without a product.
Result<void> check_product(const json& body, const Identity& who) {
  auto product = http::optional_text(body, "productId", 64);
  if (!product) return product.error();
  // The launcher is the hub every signed-in user reaches; it has no grant of its own.
  if (!*product || (*product)->empty() || **product == "launcher") return {};
  if (!valid_product_id(**product)) return make_error("invalid", tr("productId 格式不正确", "productId is not valid"));
  if (!http::may_use_product(who.scopes, **product)) return make_error("forbidden", not_granted_message());
  return {};
}

Result<void> check_status(const Identity& who) {
  if (!who.org.active)
    return make_error("forbidden", tr("企业账号已停用,请联系商务恢复",
                                      "This company account is suspended; please contact sales to restore it"));
  if (who.user.status != UserStatus::active)
    return make_error("forbidden", tr("员工已离职,无权登录", "This employee has left the company and can no longer sign in"));
  return {};
}

std::string cookie_value(const Request& req, std::string_view name) {
  const std::string header = req.header("Cookie");
  std::string_view rest = header;
  while (!rest.empty()) {
    auto end = rest.find(';');
    std::string_view pair = rest.substr(0, end);
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    if (pair.starts_with(name) && pair.size() > name.size() && pair[name.size()] == '=')
      return std::string(pair.substr(name.size() + 1));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return {};
}

// The refresh token also travels as an HttpOnly cookie, so that sign-out, which the interface
// sends after it has already dropped its tokens, can still end the session. SameSite=None needs
// Secure, so over plain HTTP the cookie is Lax and reaches only same-site pages.
void set_refresh_cookie(Response& res, const AuthContext& auth, const std::string& token, std::int64_t max_age_s) {
  std::string cookie = std::string(kRefreshCookie) + "=" + token + "; Path=/api/v1/auth; HttpOnly; Max-Age=" +
                       std::to_string(max_age_s);
  cookie += auth.tls ? "; SameSite=None; Secure" : "; SameSite=Lax";
  res.set_header("Set-Cookie", cookie);
}

void reply_tokens(Response& res, const AuthContext& auth, const IssuedTokens& tokens, json extra = json::object()) {
  json answer = tokens.to_json();
  answer.update(extra);
  set_refresh_cookie(res, auth, tokens.refresh_token, 30 * 24 * 3600);
  http::reply_json(res, 200, answer);
}

std::optional<std::string> organization_id_of(const json& body) {
  auto it = body.find("organizationId");
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer()) return std::to_string(it->get<std::int64_t>());
  return std::string("?");  // refused as not the session's organisation
}

void handle_headless_login(AuthContext& auth, const Request& req, Response& res) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto company = http::required_text(*body, "companyName", 200);
  auto username = http::required_text(*body, "username", 200);
  auto password = http::required_text(*body, "password", 1024);
  if (!company || !username || !password)
    return http::reply_error(res, 400, tr("请填写公司名称、用户名和密码", "Please enter the company name, user name and password"));

  auto who = check_password(auth, http::trim(*company), http::trim(*username), LoginBy::username, *password,
                            req.remote_addr());
  if (!who) return http::reply_error(res, who.error());
  if (auto ok = check_status(*who); !ok) return http::reply_error(res, ok.error());
  if (auto ok = check_product(*body, *who); !ok) return http::reply_error(res, ok.error());

  auto tokens = auth.tokens.start_session(*who);
  if (!tokens) return http::reply_error(res, tokens.error());
  reply_tokens(res, auth, *tokens);
}

void handle_refresh(AuthContext& auth, const Request& req, Response& res) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto sent = http::optional_text(*body, "refreshToken", 200);
  if (!sent) return http::reply_error(res, sent.error());
  std::string token = sent->value_or("");
  if (token.empty()) token = cookie_value(req, kRefreshCookie);
  if (token.empty())
    return http::reply_error(res, 401, tr("会话已过期，请重新登录", "Your session has expired; please sign in again"));

  auto tokens = auth.tokens.renew(token, organization_id_of(*body));
  if (!tokens) return http::reply_error(res, tokens.error());
  reply_tokens(res, auth, *tokens);
}

void handle_logout(AuthContext& auth, const Request& req, Response& res) {
  // Whatever identifies the session ends it: a refresh token in the body or cookie, or the
  // bearer token. Unknown or already ended sessions are fine: sign-out is idempotent.
  auto body = http::json_body(req);
  std::string refresh;
  if (body) {
    if (auto sent = http::optional_text(*body, "refreshToken", 200); sent && *sent) refresh = **sent;
  }
  if (refresh.empty()) refresh = cookie_value(req, kRefreshCookie);
  if (!refresh.empty()) {
    if (auto ended = auth.tokens.end_session_of_refresh_token(refresh); !ended)
      return http::reply_error(res, ended.error());
  }
  const std::string authorization = req.header("Authorization");
  if (authorization.starts_with("Bearer ")) {
    if (auto caller = auth.tokens.verify_access_token(authorization.substr(7))) {
      if (auto ended = auth.tokens.end_session(caller->session_id); !ended) return http::reply_error(res, ended.error());
    }
  }
  set_refresh_cookie(res, auth, "", 0);
  http::reply_no_content(res);
}

// Redeems a one-time ticket into a new session. The ticket is spent even when the product check
// then refuses, so a refused ticket cannot be tried again.
void redeem_into_session(AuthContext& auth, TicketKind kind, const Request& req, Response& res) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto ticket = http::required_text(*body, "ticket", 100);
  if (!ticket) return http::reply_error(res, ticket.error());
  auto who = auth.tokens.redeem_ticket(kind, *ticket);
  if (!who) return http::reply_error(res, who.error());
  if (auto ok = check_product(*body, *who); !ok) return http::reply_error(res, ok.error());
  auto tokens = auth.tokens.start_session(*who);
  if (!tokens) return http::reply_error(res, tokens.error());
  if (kind == TicketKind::handoff) return reply_tokens(res, auth, *tokens, {{"expires_at", tokens->expires_at_ms}});
  reply_tokens(res, auth, *tokens, {{"enterprise_id", std::to_string(who->org.id)}, {"email", who->user.email}});
}

}  // namespace

std::string not_granted_message() {
  return tr("当前账号未获授权使用此应用，请联系管理员单独授权。",
            "This account has not been granted this app; please ask your administrator for access.");
}

Result<Identity> check_password(AuthContext& auth, const std::string& company, const std::string& login, LoginBy by,
                                const std::string& password, const std::string& address) {
  const std::int64_t now = auth.tokens.now_ms();
  const std::string user_key = lower(company) + "\n" + lower(login);
  // Per address and company, not per address alone: on a service used from its own machine every
  // caller is 127.0.0.1, and one company's mistyped passwords must not lock every company out.
  // Guessing across the names of one company from one address is still limited.
  const std::string address_key = address + "\n" + lower(company);
  const std::int64_t wait =
      std::max(auth.user_failures.wait_ms(user_key, now), auth.address_failures.wait_ms(address_key, now));
  if (wait > 0) {
    const std::int64_t minutes = (wait + 59'999) / 60'000;
    return make_error("too_many", tr("登录失败次数过多，请 ", "Too many failed sign-ins; please try again in ") +
                                      std::to_string(minutes) + tr(" 分钟后再试", minutes == 1 ? " minute" : " minutes"));
  }

  std::optional<Identity> who;
  if (by == LoginBy::username) {
    auto found = find_identity_by_login(auth.db, company, login);
    if (!found) return found.error();
    who = std::move(*found);
  } else {
    auto org = find_organization(auth.db, company);
    if (!org) return org.error();
    if (*org) {
      auto found = find_identity_by_email(auth.db, (*org)->id, login);
      if (!found) return found.error();
      who = std::move(*found);
    }
  }
  // The decoy keeps "no such user" as slow as "wrong password", so timing does not reveal names.
  const bool matches = verify_password(who ? who->user.password_hash : decoy_password_hash(), password) && who;
  if (!matches) {
    auth.user_failures.record_failure(user_key, now);
    auth.address_failures.record_failure(address_key, now);
    return make_error("unauthorized",
                      by == LoginBy::username
                          ? tr("公司名称、用户名或密码错误", "The company name, user name or password is incorrect")
                          : tr("邮箱或密码不正确", "The email or password is incorrect"));
  }
  auth.user_failures.forget(user_key);
  return std::move(*who);
}

void register_auth_routes(http::Router& router, AuthContext& auth) {
  router.public_post("auth/headless-login", [&auth](const Request& req, Response& res) { handle_headless_login(auth, req, res); });
  router.public_post("auth/refresh", [&auth](const Request& req, Response& res) { handle_refresh(auth, req, res); });
  router.public_post("auth/logout", [&auth](const Request& req, Response& res) { handle_logout(auth, req, res); });

  // A signed-in launcher asks for a ticket and passes it to this program, which redeems it below.
  router.post("auth/launcher-handoff/ticket", [&auth](const Request&, Response& res, const Caller& caller) {
    auto ticket = auth.tokens.issue_ticket(TicketKind::handoff, caller.user_id, caller.org_id);
    if (!ticket) return http::reply_error(res, ticket.error());
    http::reply_json(res, 200, {{"ticket", *ticket}, {"expires_in", auth.tokens.ticket_ttl_s(TicketKind::handoff)}});
  }, {.access = Access::signed_in});
  router.public_post("auth/launcher-handoff", [&auth](const Request& req, Response& res) {
    redeem_into_session(auth, TicketKind::handoff, req, res);
  });

  router.public_get("auth/sso/enforce-status", [&auth](const Request& req, Response& res) {
    // Unknown companies answer like companies without enforcement: the call must not reveal
    // which company names exist.
    json answer = {{"enforced", false}, {"provider", nullptr}};
    const std::string company = http::trim(req.query("company").value_or(""));
    if (!company.empty() && company.size() <= 200) {
      auto org = find_organization(auth.db, company);
      if (!org) return http::reply_error(res, org.error());
      if (*org && (*org)->sso_enforced) answer = {{"enforced", true}, {"provider", (*org)->sso_provider}};
    }
    http::reply_json(res, 200, answer);
  });
  router.public_post("auth/sso/exchange", [&auth](const Request& req, Response& res) {
    redeem_into_session(auth, TicketKind::sso, req, res);
  });

  register_sso_stand_in_routes(router, auth);
}

}  // namespace tovrel::auth
