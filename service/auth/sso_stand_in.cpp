// A local stand-in for the identity providers (Feishu/Lark, DingTalk, WeCom), which this machine
// cannot reach. It plays both parts of a real single sign-on: the provider confirms who the
// person is (here with the e-mail on the company roster and that person's password, never with
// an e-mail alone), and the service then ends the flow with the program's own link,
// "tovrel-finance://sso/result?…", carrying a one-time ticket that "auth/sso/exchange" redeems.
// A page opened in a browser (a web origin as returnTo) is sent to its own result route instead,
// since that browser has no program to hand the link to.
#include <map>
#include <regex>

#include "auth/auth_routes.h"
#include "http/body.h"
#include "http/reply.h"
#include "i18n.h"

namespace tovrel::auth {

namespace {

using http::Request;
using http::Response;

const std::map<std::string, std::string, std::less<>> kProviders = {
    {"feishu", "Feishu / Lark"}, {"dingtalk", "DingTalk"}, {"wecom", "WeCom"}};

std::string escape_html(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

struct Flow {
  std::string provider, provider_name, company, return_to, app, state;
};

// returnTo is where the interface goes after the exchange; only the interface's own origins are
// passed on, so a crafted start link cannot send a freshly signed-in user elsewhere.
std::string safe_return_to(const AuthContext& auth, const std::string& wanted) {
  for (const auto& origin : auth.allowed_origins)
    if (wanted == origin || wanted.starts_with(origin + "/")) return wanted;
  return "";
}

Flow read_flow(const AuthContext& auth, const Request& req) {
  Flow f;
  f.provider = req.param("provider");
  if (auto it = kProviders.find(f.provider); it != kProviders.end()) f.provider_name = it->second;
  f.company = http::trim(req.query("slug").value_or(""));
  f.return_to = safe_return_to(auth, req.query("returnTo").value_or(""));
  f.app = req.query("app").value_or("finance");
  // The interface's proof that it started this sign-on; handed back untouched with the result. Only a
  // plain token is carried, so it can be put into the link and the form without further encoding.
  static const std::regex state_pattern("[A-Za-z0-9_-]{1,128}");
  const std::string state = req.query("state").value_or("");
  if (std::regex_match(state, state_pattern)) f.state = state;
  return f;
}

void reply_page(Response& res, int status, const std::string& title, const std::string& content,
                const std::string& head_extra = "") {
  res.status = status;
  res.set_header("Content-Security-Policy",
                 "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'");
  res.set_header("X-Content-Type-Options", "nosniff");
  // Not "no-referrer": a browser then sends its form with the origin "null", which the service
  // refuses like any foreign origin. Other sites still learn nothing of these pages.
  res.set_header("Referrer-Policy", "same-origin");
  // The browser sends its Accept-Language with the page request, so the page speaks the language
  // the interface's refusals would.
  const std::string lang = request_language() == Language::en ? "en-US" : "zh-CN";
  res.set_content(
      "<!doctype html><html lang=\"" + lang + "\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">" +
          head_extra + "<title>" + escape_html(title) +
          "</title><style>"
          "body{font-family:system-ui,sans-serif;background:#0f172a;color:#e2e8f0;display:flex;"
          "align-items:center;justify-content:center;min-height:100vh;margin:0}"
          "main{background:rgba(255,255,255,.05);border-radius:16px;padding:32px;width:360px}"
          "h1{font-size:18px;margin:0 0 8px}p{font-size:13px;color:#94a3b8;line-height:1.6}"
          "label{display:block;font-size:13px;margin:12px 0 4px}"
          "input{width:100%;box-sizing:border-box;padding:8px 10px;border-radius:8px;border:1px solid #334155;"
          "background:#1e293b;color:#e2e8f0}"
          "button,a.button{display:inline-block;margin-top:16px;padding:8px 16px;border-radius:8px;border:0;"
          "background:#2563eb;color:#fff;text-decoration:none;font-size:14px;cursor:pointer}"
          ".error{color:#f87171}"
          "</style></head><body><main>" +
          content + "</main></body></html>",
      "text/html; charset=utf-8");
}

bool is_web_origin(const std::string& origin) {
  return origin.starts_with("http://") || origin.starts_with("https://");
}

void reply_result(Response& res, const Flow& flow, std::string query) {
  if (!flow.state.empty()) query += "&state=" + flow.state;
  // return_to is already one of the interface's own origins (safe_return_to).
  const std::string link = is_web_origin(flow.return_to) ? flow.return_to + "/sso/result?" + query
                                                         : "tovrel-finance://sso/result?" + query;
  const std::string back = tr("返回 Tovrel Finance", "Back to Tovrel Finance");
  reply_page(res, 200, back,
             "<h1>" + escape_html(flow.provider_name) + "</h1><p>" +
                 tr("正在返回 Tovrel Finance…", "Returning to Tovrel Finance…") + "</p>"
                 "<a class=\"button\" href=\"" + escape_html(link) + "\">" + back + "</a>",
             "<meta http-equiv=\"refresh\" content=\"0;url=" + escape_html(link) + "\">");
}

void reply_failure(Response& res, const Flow& flow, std::string_view reason, const std::string& email = "") {
  std::string query = "ok=0&reason=" + std::string(reason);
  if (!email.empty()) query += "&email=" + http::percent_encode(email);
  reply_result(res, flow, query);
}

void reply_form(Response& res, const Flow& flow, const std::string& email, const std::string& error) {
  std::string content =
      "<h1>" + escape_html(flow.provider_name) + tr(" · 本地身份验证", " · Local identity check") + "</h1><p>" +
      tr("本机无法连接第三方身份提供方，此页代为确认身份：请输入企业花名册中的邮箱和您的 Tovrel 密码。",
         "This computer cannot reach the identity provider, so this page confirms who you are instead: enter "
         "the email on your company's staff list and your Tovrel password.") +
      "</p><p>" + tr("企业：", "Company: ") + escape_html(flow.company) + "</p>";
  if (!error.empty()) content += "<p class=\"error\">" + escape_html(error) + "</p>";
  content += "<form method=\"post\" action=\"authorize\">"
             "<input type=\"hidden\" name=\"slug\" value=\"" + escape_html(flow.company) + "\">"
             "<input type=\"hidden\" name=\"returnTo\" value=\"" + escape_html(flow.return_to) + "\">"
             "<input type=\"hidden\" name=\"app\" value=\"" + escape_html(flow.app) + "\">"
             "<input type=\"hidden\" name=\"state\" value=\"" + escape_html(flow.state) + "\">"
             "<label for=\"email\">" + tr("邮箱", "Email") +
             "</label><input id=\"email\" name=\"email\" type=\"email\" required "
             "autocomplete=\"username\" value=\"" + escape_html(email) + "\">"
             "<label for=\"password\">" + tr("密码", "Password") +
             "</label><input id=\"password\" name=\"password\" type=\"password\" "
             "required autocomplete=\"current-password\">"
             "<button type=\"submit\">" + tr("确认登录", "Sign in") + "</button></form>";
  reply_page(res, error.empty() ? 200 : 401, flow.provider_name, content);
}

void reply_unknown_provider(Response& res) {
  const std::string title = tr("未知的身份提供方", "Unknown identity provider");
  reply_page(res, 404, title, "<h1>" + title + "</h1>");
}

}  // namespace

void register_sso_stand_in_routes(http::Router& router, AuthContext& auth) {
  router.public_get("auth/sso/{provider}/authorize", [&auth](const Request& req, Response& res) {
    Flow flow = read_flow(auth, req);
    if (flow.provider_name.empty()) return reply_unknown_provider(res);
    auto org = flow.company.empty() ? Result<std::optional<Organization>>(std::optional<Organization>{})
                                    : find_organization(auth.db, flow.company);
    if (!org) return http::reply_error(res, org.error());
    if (!*org) return reply_failure(res, flow, "no_company");
    if (!(*org)->active) return reply_failure(res, flow, "enterprise_disabled");
    reply_form(res, flow, "", "");
  });

  router.public_post("auth/sso/{provider}/authorize", [&auth](const Request& req, Response& res) {
    Flow flow = read_flow(auth, req);
    if (flow.provider_name.empty()) return reply_unknown_provider(res);
    const std::string email = http::trim(req.query("email").value_or(""));
    const std::string password = req.query("password").value_or("");
    if (email.empty() || password.empty() || email.size() > 200 || password.size() > 1024)
      return reply_form(res, flow, email.size() > 200 ? "" : email,
                        tr("请输入邮箱和密码", "Please enter your email and password"));

    auto org = find_organization(auth.db, flow.company);
    if (!org) return http::reply_error(res, org.error());
    if (!*org) return reply_failure(res, flow, "no_company");

    auto who = check_password(auth, flow.company, email, LoginBy::email, password, req.remote_addr());
    if (!who) {
      if (who.error().code == "unauthorized" || who.error().code == "too_many")
        return reply_form(res, flow, email, who.error().message);
      return http::reply_error(res, who.error());
    }
    if (!who->org.active) return reply_failure(res, flow, "enterprise_disabled", email);
    if (who->user.status != UserStatus::active) return reply_failure(res, flow, "left", email);

    auto ticket = auth.tokens.issue_ticket(TicketKind::sso, who->user.id, who->org.id);
    if (!ticket) return http::reply_error(res, ticket.error());
    std::string query = "ok=1&ticket=" + *ticket + "&email=" + http::percent_encode(who->user.email);
    if (!flow.return_to.empty()) query += "&returnTo=" + http::percent_encode(flow.return_to);
    reply_result(res, flow, query);
  });
}

}  // namespace tovrel::auth
