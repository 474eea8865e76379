/*
 * Reads and writes organisations, users and their scopes through db::Sql with bound parameters.
 * The user lookups share kIdentityColumns, a users row joined to its organisation, and
 * read_identity, which turns that one row into an Identity and then queries the user's scopes.
 * Lookups give an empty optional when no row matches and pass database errors through unchanged.
 * create_user inserts the user and then one user_scopes row per scope.
 */
#include "auth/identity_repository.h"

namespace tovrel::auth {

namespace {

// Column order is the contract with read_identity's indexes: 0 to 8 are user fields, 9 to 12
// organisation fields; the trailing space lets a WHERE clause be appended.
constexpr std::string_view kIdentityColumns =
    "SELECT u.id, u.org_id, u.username, u.display_name, u.email, u.password_hash, u.status,"
    " u.avatar_url, u.avatar_id, o.company_name, o.status, o.sso_enforced, o.sso_provider"
    " FROM users u JOIN organizations o ON o.id = u.org_id ";

// Takes the query result itself, so each lookup passes its query_one call straight in and errors
// or no-row flow through here.
Result<std::optional<Identity>> read_identity(db::Sql& sql, Result<std::optional<db::Row>> row) {
  if (!row) return row.error();
  if (!*row) return std::optional<Identity>{};
  const db::Row& r = **row;
  Identity id;
  id.user = User{r.integer(0), r.integer(1), r.text(2), r.text(3), r.text(4), r.text(5),
                 static_cast<UserStatus>(r.integer(6)), r.optional_text(7), r.optional_text(8)};
  // The organisation id is read from u.org_id at index 1; status and sso_enforced count as true
  // only when stored as 1.
  id.org = Organization{r.integer(1), r.text(9), r.integer(10) == 1, r.integer(11) == 1, r.text(12)};
  // Ordered by scope, so the list has the same order on every read.
  auto scopes = sql.query("SELECT scope FROM user_scopes WHERE user_id = ? ORDER BY scope", id.user.id);
  if (!scopes) return scopes.error();
  for (const auto& s : *scopes) id.scopes.push_back(s.text(0));
  return std::optional<Identity>{std::move(id)};
}

}  // namespace

Result<std::optional<Organization>> find_organization(db::Sql& sql, const std::string& company_name) {
  auto row = sql.query_one(
      "SELECT id, company_name, status, sso_enforced, sso_provider FROM organizations WHERE company_name = ?",
      company_name);
  if (!row) return row.error();
  if (!*row) return std::optional<Organization>{};
  const auto& r = **row;
  // Same mapping as read_identity: status and sso_enforced are true only when stored as 1.
  return std::optional<Organization>{Organization{r.integer(0), r.text(1), r.integer(2) == 1, r.integer(3) == 1, r.text(4)}};
}

Result<std::optional<Identity>> find_identity_by_login(db::Sql& sql, const std::string& company_name,
                                                       const std::string& username) {
  return read_identity(sql, sql.query_one(std::string(kIdentityColumns) + "WHERE o.company_name = ? AND u.username = ?",
                                          company_name, username));
}

Result<std::optional<Identity>> find_identity_by_email(db::Sql& sql, std::int64_t org_id, const std::string& email) {
  // Compared without case: providers and rosters disagree about capitals in addresses.
  return read_identity(sql, sql.query_one(std::string(kIdentityColumns) +
                                              "WHERE u.org_id = ? AND LOWER(u.email) = LOWER(?) AND u.email <> ''",
                                          org_id, email));
}

Result<std::optional<Identity>> find_identity(db::Sql& sql, std::int64_t user_id) {
  return read_identity(sql, sql.query_one(std::string(kIdentityColumns) + "WHERE u.id = ?", user_id));
}

Result<std::int64_t> create_organization(db::Sql& sql, const std::string& company_name, std::int64_t now_ms) {
  auto row = sql.query_one("INSERT INTO organizations (company_name, created_at) VALUES (?, ?) RETURNING id",
                           company_name, now_ms);
  if (!row) return row.error();
  // The new organisation's id comes from the RETURNING row.
  return (*row)->integer(0);
}

Result<std::int64_t> create_user(db::Sql& sql, std::int64_t org_id, const NewUser& user, std::int64_t now_ms) {
  auto row = sql.query_one(
      "INSERT INTO users (org_id, username, display_name, email, password_hash, created_at)"
      " VALUES (?, ?, ?, ?, ?, ?) RETURNING id",
      org_id, user.username, user.display_name, user.email, user.password_hash, now_ms);
  if (!row) return row.error();
  const std::int64_t id = (*row)->integer(0);
  // Scopes are inserted one at a time after the user; a failure returns that error at once, and
  // rows already inserted stay unless the caller's transaction undoes them.
  for (const auto& scope : user.scopes) {
    auto added = sql.execute("INSERT INTO user_scopes (user_id, scope) VALUES (?, ?)", id, scope);
    if (!added) return added.error();
  }
  return id;
}

Result<void> set_password_hash(db::Sql& sql, std::int64_t user_id, const std::string& password_hash) {
  // Matches by id alone; an id with no row updates nothing.
  auto changed = sql.execute("UPDATE users SET password_hash = ? WHERE id = ?", password_hash, user_id);
  if (!changed) return changed.error();
  return {};
}

}  // namespace tovrel::auth
