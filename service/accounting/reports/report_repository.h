#pragma once
// The SQL of report templates and items; every statement scoped to the organisation.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "accounting/reports/report_rules.h"
#include "db/db.h"
#include "db/list_query.h"
#include "demo/demo_seed.h"

namespace tovrel::accounting {

class ReportRepository {
 public:
  explicit ReportRepository(db::Sql& sql) : sql_(sql) {}

  Result<std::int64_t> count_templates(std::int64_t org_id);
  Result<std::vector<ReportTemplate>> templates(std::int64_t org_id, const db::Paging& paging);  // in the order made
  Result<std::optional<ReportTemplate>> find_template(std::int64_t org_id, std::int64_t id);
  Result<std::optional<ReportTemplate>> find_template_by_code(std::int64_t org_id, std::string_view code);
  Result<std::int64_t> insert_template(std::int64_t org_id, const ReportTemplate& t, std::int64_t now_ms);
  Result<void> update_template(std::int64_t org_id, const ReportTemplate& t, std::int64_t now_ms);
  // The template and its items.
  Result<void> remove_template(std::int64_t org_id, std::int64_t id);

  Result<std::vector<ReportItem>> items(std::int64_t org_id, std::int64_t template_id);  // by line number, then id
  Result<std::optional<ReportItem>> find_item(std::int64_t org_id, std::int64_t id);
  Result<std::int64_t> insert_item(std::int64_t org_id, const ReportItem& item, std::int64_t now_ms);
  Result<void> update_item(std::int64_t org_id, const ReportItem& item, std::int64_t now_ms);
  Result<void> remove_item(std::int64_t org_id, std::int64_t id);
  // Children follow their parent's new code.
  Result<void> rename_parent(std::int64_t org_id, std::int64_t template_id, std::string_view from, std::string_view to);
  // Levels and line numbers of a whole template, as place_items gave them.
  Result<void> write_placements(std::int64_t org_id, std::int64_t template_id, const std::vector<Placement>& placed);

 private:
  db::Sql& sql_;
};

// Writes the standard balance sheet, income statement and cash-flow statement once per
// organisation (an organisation that already has templates keeps them as they are).
Result<void> ensure_report_templates_in(db::Sql& tx, std::int64_t org_id, std::int64_t now_ms);
Result<void> ensure_report_templates(db::Db& db, std::int64_t org_id, std::int64_t now_ms);
// The demo step: both demo organisations start with the standard templates.
Result<void> seed_demo_report_templates(db::Sql& tx, const demo::DemoOrgs& orgs, std::int64_t now_ms);

}  // namespace tovrel::accounting
