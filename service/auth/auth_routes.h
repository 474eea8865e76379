#pragma once
#include <string>
#include <vector>

#include "auth/rate_limiter.h"
#include "auth/token_service.h"
#include "db/db.h"
#include "http/router.h"

namespace tovrel::auth {

struct AuthContext {
  db::Db& db;
  TokenService& tokens;
  FailureCounter& user_failures;     // keyed by company and user name
  FailureCounter& address_failures;  // keyed by the caller's address
  std::vector<std::string> allowed_origins;
  bool tls = false;
};

// Sign-in, renewal, sign-out, launcher hand-off and single sign-on.
void register_auth_routes(http::Router& router, AuthContext& auth);
// The stand-in identity provider pages behind "auth/sso/{provider}/authorize".
void register_sso_stand_in_routes(http::Router& router, AuthContext& auth);

// Checks a password for a user found by user name (or, for single sign-on, by e-mail) in a
// company, counting failures per user and per address. Gives the identity whatever its status:
// callers decide what a departed user or a disabled organisation may do.
enum class LoginBy { username, email };
Result<Identity> check_password(AuthContext& auth, const std::string& company, const std::string& login, LoginBy by,
                                const std::string& password, const std::string& address);

// The refusal for a product the user was not granted, in the request's language. Sign-in and the
// product access call say it in the same words, since the interface shows either one.
std::string not_granted_message();

}  // namespace tovrel::auth
