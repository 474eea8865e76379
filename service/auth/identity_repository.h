#pragma once
// Organisations, users and scopes. Every lookup here is by values the caller proved (a token's
// user id) or is about to prove (a company and user name before the password check).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/db.h"

namespace tovrel::auth {

enum class UserStatus : int { active = 1, left = 2 };

struct Organization {
  std::int64_t id = 0;
  std::string company_name;
  bool active = true;
  bool sso_enforced = false;
  std::string sso_provider;
};

struct User {
  std::int64_t id = 0;
  std::int64_t org_id = 0;
  std::string username;
  std::string display_name;
  std::string email;
  std::string password_hash;
  UserStatus status = UserStatus::active;
  std::optional<std::string> avatar_url;  // preset image
  std::optional<std::string> avatar_id;   // uploaded image
};

struct Identity {
  User user;
  Organization org;
  std::vector<std::string> scopes;
};

struct NewUser {
  std::string username{}, display_name{}, email{}, password_hash{};
  std::vector<std::string> scopes{};
};

Result<std::optional<Organization>> find_organization(db::Sql& sql, const std::string& company_name);
Result<std::optional<Identity>> find_identity_by_login(db::Sql& sql, const std::string& company_name,
                                                       const std::string& username);
Result<std::optional<Identity>> find_identity_by_email(db::Sql& sql, std::int64_t org_id, const std::string& email);
Result<std::optional<Identity>> find_identity(db::Sql& sql, std::int64_t user_id);

Result<std::int64_t> create_organization(db::Sql& sql, const std::string& company_name, std::int64_t now_ms);
Result<std::int64_t> create_user(db::Sql& sql, std::int64_t org_id, const NewUser& user, std::int64_t now_ms);
Result<void> set_password_hash(db::Sql& sql, std::int64_t user_id, const std::string& password_hash);

}  // namespace tovrel::auth
