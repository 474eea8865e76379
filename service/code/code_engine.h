#pragma once
// Generation and the history of rules. A code is issued in one transaction that reads the
// sequence from the cache, advances it, checks it still fits, and writes the log row and the cache
// back; the log's unique key on issued codes stands behind it. Rule changes write their version
// and audit rows in the caller's transaction, so a change without its trace never commits.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "code/code_rules.h"
#include "code/code_tables.h"
#include "db/db.h"

namespace tovrel::code {

// Who did it, from the verified caller and the request, never from a body.
struct Actor {
  std::string name;
  std::string ip;
  std::string user_agent;
};

struct GenerateRequest {
  std::optional<std::int64_t> rule_id;
  std::string rule_code;
  std::string business_type, business_name;
  std::optional<std::string> parent_code;
  std::map<std::string, std::string> params;
};

struct Issued {
  std::string code;
  std::string rule_code;
  std::int64_t sequence = 0;
};

// The rule's structure and settings, or why it cannot compose codes.
Result<RuleShape> shape_of(const Values& rule);

// Checks a rule needs beyond its fields: a structure that parses, a template that is a JSON
// object with sound settings, lengths at least 1 with min ≤ max, a current value not below 0.
Result<void> check_rule(const Values& rule);

Result<Issued> generate(db::Db& db, std::int64_t org_id, const GenerateRequest& request, const Actor& actor);

// For other areas: the next code of the enabled rule whose code is purpose ("RECEIPT",
// "PAYMENT_REQUEST"), inside the caller's transaction; nullopt when the organisation has no such
// rule, so the caller numbers as it did before.
Result<std::optional<std::string>> next_code_for(db::Sql& tx, std::int64_t org_id, std::string_view purpose,
                                                 const Actor& actor, const std::string& business_name);

// A version of the rule as it now is (the next number for its code) and an audit row.
Result<std::int64_t> write_version(db::Sql& tx, std::int64_t org_id, std::int64_t rule_id, const Actor& actor,
                                   const std::optional<std::string>& reason);
Result<void> write_audit(db::Sql& tx, std::int64_t org_id, const std::string& rule_code, std::string_view operation,
                         const Actor& actor, const std::string& detail, const std::optional<nlohmann::json>& old_value,
                         const std::optional<nlohmann::json>& new_value);

// Puts version version_id back onto its rule (the sequence stays where it is: going back would
// issue codes again), then writes a new version and an audit row. Returns the version number
// restored.
Result<std::int64_t> rollback(db::Sql& tx, std::int64_t org_id, std::int64_t version_id, const Actor& actor);

}  // namespace tovrel::code
