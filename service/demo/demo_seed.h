#pragma once
// The demo organisations a new installation starts with, so a new user sees a working program.
//
// Demo data comes in named steps. Each step runs once per database, in its own transaction, and
// is recorded in demo_seeds; a step added in a later release therefore also runs on databases
// created before it. Areas add their demo business data as a step in demo_seed.cpp.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/db.h"

namespace tovrel::demo {

inline constexpr std::string_view kDemoCompany = "演示公司";
inline constexpr std::string_view kSecondCompany = "云帆贸易";

struct DemoAccount {
  std::string company, username, note;
};

// The organisations and users the steps work with. A step must use these ids, never guess them.
struct DemoOrgs {
  std::int64_t demo_org_id = 0;
  std::int64_t demo_admin_id = 0;
  std::int64_t second_org_id = 0;
  std::int64_t second_admin_id = 0;
  std::int64_t second_viewer_id = 0;
};

struct StepRun {
  std::string name;
  std::int64_t took_ms = 0;
};

struct SeedOutcome {
  bool created_accounts = false;           // first start: the accounts were just made
  std::optional<std::string> printed_password;  // generated, to be shown once
  std::vector<DemoAccount> accounts;
  std::vector<StepRun> steps_run;  // in the order they ran, with how long each took
};

// Creates the demo accounts on first start (with password, or a generated one that is returned
// for printing and never stored in clear) and runs every pending step. Given a password on a
// later start, resets the demo accounts to it.
Result<SeedOutcome> seed_demo(db::Db& db, const std::optional<std::string>& password, std::int64_t now_ms) noexcept;

}  // namespace tovrel::demo
