#pragma once
// Generation and the history of rules. A code is issued in one transaction that reads the
// sequence from the cache, advances it, checks it still fits, and writes the log row and the cache
// back; the log's unique key on issued codes stands behind it. Rule changes write their version
// and audit rows in the caller's transaction, so a change without its trace never commits.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "code/code_rules.h"
#include "code/code_tables.h"
#include "db/db.h"
#include "http/caller.h"
#include "http/request.h"

namespace tovrel::code {

// Who did it, from the verified caller and the request, never from a body.
struct Actor {
  std::string name;
  std::string ip;
  std::string user_agent;
};

Actor actor_of(const http::Request& req, const http::Caller& caller);

// Whether a composed code is already held elsewhere (a subject, a voucher), beyond the rule's own
// log; such a code is passed over as an issued one is. Asked inside the issuing transaction.
using TakenCheck = std::function<Result<bool>(db::Sql& tx, const std::string& code)>;

struct GenerateRequest {
  std::optional<std::int64_t> rule_id;
  std::string rule_code;
  std::string business_type, business_name;
  std::optional<std::string> parent_code;
  std::map<std::string, std::string> params;
  std::optional<Date> day;  // the business day; today in the organisation's calendar when absent
  TakenCheck taken;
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

// The rule codes other areas number from, one fixed code per purpose. An organisation keeps a
// rule of that code to take over the numbering:
//   RECEIPT  receipts, whenever the rule is enabled;
//   SUBJECT  subject codes left empty on create, when the books' setting asks for it (the level
//            form "4-2-2" suits: a child's code extends its parent's);
//   VOUCHER  voucher numbers, when the books' setting asks for it (codes of digits only, 1-999999);
//   PAYMENT_REQUEST  payment requests entered in the interface, whenever the rule is enabled.
inline constexpr std::string_view kReceiptRule = "RECEIPT";
inline constexpr std::string_view kPaymentRequestRule = "PAYMENT_REQUEST";
inline constexpr std::string_view kSubjectRule = "SUBJECT";
inline constexpr std::string_view kVoucherRule = "VOUCHER";

// What an area may add to a code it asks for.
struct CodeFor {
  std::optional<Date> day;                 // the record's business day (a voucher's date)
  std::optional<std::string> parent_code;  // the parent's code for level codes
  TakenCheck taken;                        // codes the area already holds, passed over
};

// For other areas: the next code of the enabled rule whose code is purpose (above), inside the
// caller's transaction, so a save that fails afterwards issues nothing; nullopt when the
// organisation has no such rule enabled, so the caller numbers as it did before or refuses.
Result<std::optional<std::string>> next_code_for(db::Sql& tx, std::int64_t org_id, std::string_view purpose,
                                                 const Actor& actor, const std::string& business_name,
                                                 const CodeFor& options = {});

// The code next_code_for would give now, without issuing it: the same steps in a transaction that
// is then rolled back, so what an editor shows is what the rule makes of the sequence as it stands.
Result<std::optional<std::string>> preview_code_for(db::Db& db, std::int64_t org_id, std::string_view purpose,
                                                    const Actor& actor, const std::string& business_name,
                                                    const CodeFor& options = {});

// A never-resetting rule's current value saved by hand: its sequence continues from value, in the
// caller's transaction. Refused below the last number issued, which would issue codes again.
Result<void> move_sequence(db::Sql& tx, std::int64_t org_id, const std::string& rule_code, std::int64_t value);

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
