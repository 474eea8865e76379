/*
 * Reads and writes report templates and their items, filtering every statement by org_id, and
 * seeds an organisation's standard templates. ReportRepository works on a borrowed db::Sql and
 * turns rows into records through read_template and read_item, which read columns by position from
 * kTemplateColumns and kItemColumns. Only insert_item and write_placements write item levels and
 * line numbers; update_item leaves them alone, so a change to the tree is followed by items,
 * place_items and write_placements. Before seeding, a request claims the organisation's row in
 * report_template_seeds, and only the request whose claim changes a row writes templates.
 */
#include "accounting/reports/report_repository.h"

#include "accounting/reports/standard_reports.h"

namespace tovrel::accounting {

namespace {

// Shared by every template SELECT; read_template reads these columns by position, so adding or
// moving a column here means changing it there too.
constexpr std::string_view kTemplateColumns =
    "id, template_code, template_name, template_type, description, status, accounting_standard, compare_type";
// read_item reads positions 0 to 12 in this order; is_leaf and is_show_zero are stored as
// integers.
constexpr std::string_view kItemColumns =
    "id, template_id, item_code, item_name, parent_code, item_level, data_type, formula_type, calculation_rule,"
    " status, is_leaf, is_show_zero, line_number";

// Aggregate order is id, code, name, type, description, status, standard, compare_type, so the
// field order of ReportTemplate must match the column list.
ReportTemplate read_template(const db::Row& r) {
  return {r.integer(0), r.text(1),  r.text(2), r.text(3), r.text(4), static_cast<int>(r.integer(5)),
          r.text(6),    r.text(7)};
}

ReportItem read_item(const db::Row& r) {
  ReportItem i;
  i.id = r.integer(0);
  i.template_id = r.integer(1);
  i.code = r.text(2);
  i.name = r.text(3);
  i.parent_code = r.text(4);
  i.level = static_cast<int>(r.integer(5));
  i.data_type = r.text(6);
  i.formula_type = r.text(7);
  i.rule = r.text(8);
  i.status = static_cast<int>(r.integer(9));
  // insert_item and update_item store these flags as 0 or 1; any non-zero value reads back as
  // true.
  i.is_leaf = r.integer(10) != 0;
  i.is_show_zero = r.integer(11) != 0;
  i.line_number = static_cast<int>(r.integer(12));
  return i;
}

}  // namespace

// A COUNT(*) with no GROUP BY yields one row, so the zero branch only covers query_one returning
// no row.
Result<std::int64_t> ReportRepository::count_templates(std::int64_t org_id) {
  auto row = sql_.query_one("SELECT COUNT(*) FROM report_templates WHERE org_id = ?", org_id);
  if (!row) return row.error();
  return *row ? (*row)->integer(0) : 0;
}

// Templates whose accounting_standard matches the organisation's book rank 0 and all others rank
// 1, then id orders each rank. An empty standard never matches, so a company's own templates come
// after the matching seeded ones. LIMIT and OFFSET apply after this ordering, so a page may hold
// templates from both ranks.
Result<std::vector<ReportTemplate>> ReportRepository::templates(std::int64_t org_id, const db::Paging& paging) {
  // The templates of the standard the company keeps come first, so the statement pages open with them.
  auto rows = sql_.query(std::string("SELECT ") + std::string(kTemplateColumns) +
                             " FROM report_templates WHERE org_id = ? ORDER BY CASE WHEN accounting_standard <> '' AND"
                             " accounting_standard = (SELECT accounting_standard FROM accounting_books WHERE org_id = ?)"
                             " THEN 0 ELSE 1 END, id LIMIT ? OFFSET ?",
                         org_id, org_id, paging.size, paging.offset());
  if (!rows) return rows.error();
  std::vector<ReportTemplate> out;
  for (const auto& r : *rows) out.push_back(read_template(r));
  return out;
}

// An id that is absent or belongs to another organisation gives an empty optional, not an error;
// the caller decides whether that means not_found.
Result<std::optional<ReportTemplate>> ReportRepository::find_template(std::int64_t org_id, std::int64_t id) {
  auto row = sql_.query_one(std::string("SELECT ") + std::string(kTemplateColumns) +
                                " FROM report_templates WHERE org_id = ? AND id = ?",
                            org_id, id);
  if (!row) return row.error();
  if (!*row) return std::optional<ReportTemplate>{};
  return std::optional{read_template(**row)};
}

// The code is matched exactly as given; load in the statements code trims it before calling.
Result<std::optional<ReportTemplate>> ReportRepository::find_template_by_code(std::int64_t org_id, std::string_view code) {
  auto row = sql_.query_one(std::string("SELECT ") + std::string(kTemplateColumns) +
                                " FROM report_templates WHERE org_id = ? AND template_code = ?",
                            org_id, std::string(code));
  if (!row) return row.error();
  if (!*row) return std::optional<ReportTemplate>{};
  return std::optional{read_template(**row)};
}

// created_at and updated_at both start at now_ms, and the new id comes back through RETURNING, so
// no second query is needed to learn it.
Result<std::int64_t> ReportRepository::insert_template(std::int64_t org_id, const ReportTemplate& t, std::int64_t now_ms) {
  auto row = sql_.query_one(
      "INSERT INTO report_templates (org_id, template_code, template_name, template_type, description, status,"
      " accounting_standard, compare_type, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
      org_id, t.code, t.name, t.type, t.description, std::int64_t{t.status}, t.standard, t.compare_type, now_ms, now_ms);
  if (!row) return row.error();
  return (*row)->integer(0);
}

// accounting_standard and compare_type are not in the SET list, so a seeded template the company
// edits keeps its standard. A t.id from another organisation matches no row and still returns
// success.
Result<void> ReportRepository::update_template(std::int64_t org_id, const ReportTemplate& t, std::int64_t now_ms) {
  auto changed = sql_.execute(
      "UPDATE report_templates SET template_code = ?, template_name = ?, template_type = ?, description = ?,"
      " status = ?, updated_at = ? WHERE org_id = ? AND id = ?",
      t.code, t.name, t.type, t.description, std::int64_t{t.status}, now_ms, org_id, t.id);
  if (!changed) return changed.error();
  return {};
}

// Items are deleted before their template. Whether both deletes land together depends on the Sql
// the repository was built on.
Result<void> ReportRepository::remove_template(std::int64_t org_id, std::int64_t id) {
  if (auto items = sql_.execute("DELETE FROM report_items WHERE org_id = ? AND template_id = ?", org_id, id); !items)
    return items.error();
  if (auto t = sql_.execute("DELETE FROM report_templates WHERE org_id = ? AND id = ?", org_id, id); !t) return t.error();
  return {};
}

// When items share a line number, id breaks the tie, so those items come back in the order they
// were inserted.
Result<std::vector<ReportItem>> ReportRepository::items(std::int64_t org_id, std::int64_t template_id) {
  auto rows = sql_.query(std::string("SELECT ") + std::string(kItemColumns) +
                             " FROM report_items WHERE org_id = ? AND template_id = ? ORDER BY line_number, id",
                         org_id, template_id);
  if (!rows) return rows.error();
  std::vector<ReportItem> out;
  for (const auto& r : *rows) out.push_back(read_item(r));
  return out;
}

// The lookup is by id within the organisation only; if the item must belong to a given template,
// the caller compares template_id.
Result<std::optional<ReportItem>> ReportRepository::find_item(std::int64_t org_id, std::int64_t id) {
  auto row = sql_.query_one(std::string("SELECT ") + std::string(kItemColumns) +
                                " FROM report_items WHERE org_id = ? AND id = ?",
                            org_id, id);
  if (!row) return row.error();
  if (!*row) return std::optional<ReportItem>{};
  return std::optional{read_item(**row)};
}

// item_level and line_number are stored as given; write_standard_templates replaces them right
// after with the values from place_items.
Result<std::int64_t> ReportRepository::insert_item(std::int64_t org_id, const ReportItem& i, std::int64_t now_ms) {
  auto row = sql_.query_one(
      "INSERT INTO report_items (org_id, template_id, item_code, item_name, parent_code, item_level, data_type,"
      " formula_type, calculation_rule, status, is_leaf, is_show_zero, line_number, created_at, updated_at)"
      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
      org_id, i.template_id, i.code, i.name, i.parent_code, std::int64_t{i.level}, i.data_type, i.formula_type, i.rule,
      std::int64_t{i.status}, std::int64_t{i.is_leaf ? 1 : 0}, std::int64_t{i.is_show_zero ? 1 : 0},
      std::int64_t{i.line_number}, now_ms, now_ms);
  if (!row) return row.error();
  return (*row)->integer(0);
}

// item_level, line_number and template_id stay as they were. After a parent_code change, the
// caller must recompute the placement with place_items and store it through write_placements.
Result<void> ReportRepository::update_item(std::int64_t org_id, const ReportItem& i, std::int64_t now_ms) {
  auto changed = sql_.execute(
      "UPDATE report_items SET item_code = ?, item_name = ?, parent_code = ?, data_type = ?, formula_type = ?,"
      " calculation_rule = ?, status = ?, is_leaf = ?, is_show_zero = ?, updated_at = ? WHERE org_id = ? AND id = ?",
      i.code, i.name, i.parent_code, i.data_type, i.formula_type, i.rule, std::int64_t{i.status},
      std::int64_t{i.is_leaf ? 1 : 0}, std::int64_t{i.is_show_zero ? 1 : 0}, now_ms, org_id, i.id);
  if (!changed) return changed.error();
  return {};
}

// Only this row is removed. Children still name it in parent_code, and place_items then refuses
// them as having a missing parent.
Result<void> ReportRepository::remove_item(std::int64_t org_id, std::int64_t id) {
  auto changed = sql_.execute("DELETE FROM report_items WHERE org_id = ? AND id = ?", org_id, id);
  if (!changed) return changed.error();
  return {};
}

// Every item of the template whose parent_code equals from is moved to to, so a subtree stays
// attached when its parent's code changes. For example, renaming A to B moves all of A's children
// under B. Run it before placing again, or place_items reports those children's parent as missing.
Result<void> ReportRepository::rename_parent(std::int64_t org_id, std::int64_t template_id, std::string_view from,
                                             std::string_view to) {
  auto changed = sql_.execute("UPDATE report_items SET parent_code = ? WHERE org_id = ? AND template_id = ? AND parent_code = ?",
                              std::string(to), org_id, template_id, std::string(from));
  if (!changed) return changed.error();
  return {};
}

// One UPDATE per placement. The extra condition skips rows that already have that level and line,
// so placing an unchanged tree again writes nothing. An id that is not in this template matches no
// row and is passed over. The first failing update stops the loop, and the rows already updated
// stay written.
Result<void> ReportRepository::write_placements(std::int64_t org_id, std::int64_t template_id,
                                                const std::vector<Placement>& placed) {
  for (const auto& p : placed) {
    auto changed = sql_.execute(
        "UPDATE report_items SET item_level = ?, line_number = ? WHERE org_id = ? AND template_id = ? AND id = ?"
        " AND (item_level <> ? OR line_number <> ?)",
        std::int64_t{p.level}, std::int64_t{p.line_number}, org_id, template_id, p.id, std::int64_t{p.level},
        std::int64_t{p.line_number});
    if (!changed) return changed.error();
  }
  return {};
}

namespace {

// The standard's templates whose codes the company does not hold yet; a template of the same code
// that the company keeps (its own, or one it changed) stays as it is.
Result<void> write_standard_templates(db::Sql& tx, std::int64_t org_id, std::string_view standard, std::int64_t now_ms) {
  // The repository shares the caller's transaction, so these inserts commit or roll back with it.
  ReportRepository repo(tx);
  for (const auto& format : standard_reports(standard)) {
    // Matching is by template code only. A held template with that code, whatever its standard,
    // skips the whole format, items included.
    auto held = repo.find_template_by_code(org_id, format.header.code);
    if (!held) return held.error();
    if (*held) continue;
    auto template_id = repo.insert_template(org_id, format.header, now_ms);
    if (!template_id) return template_id.error();
    // Each item is taken by copy, so setting template_id leaves the standard format unchanged.
    for (auto item : format.items) {
      item.template_id = *template_id;
      if (auto made = repo.insert_item(org_id, item, now_ms); !made) return made.error();
    }
    // The items are read back because place_items orders siblings by id, and ids exist only after
    // the inserts.
    auto items = repo.items(org_id, *template_id);
    if (!items) return items.error();
    auto placed = place_items(*items);
    if (!placed) return placed.error();
    if (auto ok = repo.write_placements(org_id, *template_id, *placed); !ok) return ok;
  }
  return {};
}

// The standard the company chose when it wrote its chart ("" when it never chose one), and the one
// whose templates were last written (nullopt before any were).
struct SeedState {
  std::string chosen;
  std::optional<std::string> seeded;
};

// Both values come from scalar subqueries inside one SELECT, so a row comes back even when neither
// the books row nor the seeds row exists. A NULL leaves chosen empty or seeded unset.
Result<SeedState> seed_state(db::Sql& sql, std::int64_t org_id) {
  auto row = sql.query_one(
      "SELECT (SELECT accounting_standard FROM accounting_books WHERE org_id = ?),"
      " (SELECT accounting_standard FROM report_template_seeds WHERE org_id = ?)",
      org_id, org_id);
  if (!row) return row.error();
  SeedState out;
  if (*row) {
    if (!(*row)->is_null(0)) out.chosen = (*row)->text(0);
    if (!(*row)->is_null(1)) out.seeded = (*row)->text(1);
  }
  return out;
}

}  // namespace

// There are three cases: nothing seeded yet; seeded with the standard now chosen, or with no
// standard chosen, which does nothing; seeded with a different standard from the one now chosen.
// For example, with seeded X and chosen Y, the UPDATE moves the seeds row from X to Y, and Y's
// templates whose codes are not already held are added beside X's.
Result<void> ensure_report_templates_in(db::Sql& tx, std::int64_t org_id, std::int64_t now_ms) {
  auto state = seed_state(tx, org_id);
  if (!state) return state.error();
  if (!state->seeded) {
    // The row is the claim: of two first requests only the one that inserts it writes the templates.
    auto claimed = tx.execute(
        "INSERT INTO report_template_seeds (org_id, seeded_at, accounting_standard) VALUES (?, ?, ?)"
        " ON CONFLICT (org_id) DO NOTHING",
        org_id, now_ms, state->chosen);
    if (!claimed) return claimed.error();
    // execute gives the number of rows changed. Zero means another request inserted the seeds row
    // first, and that request writes the templates.
    if (*claimed == 0) return {};
    // A company that made templates of its own before any were seeded keeps only its own, unless it
    // chose a standard.
    if (state->chosen.empty()) {
      // The count happens after the claim, so the seeds row is recorded even when nothing is
      // written, and later calls do not repeat this check.
      auto existing = ReportRepository(tx).count_templates(org_id);
      if (!existing) return existing.error();
      if (*existing > 0) return {};
    }
    return write_standard_templates(tx, org_id, state->chosen, now_ms);
  }
  // An empty choice never replaces an earlier seeding, and a matching choice has nothing to add.
  if (state->chosen.empty() || *state->seeded == state->chosen) return {};
  // A standard chosen after the first templates were written: the update is the claim.
  auto claimed = tx.execute(
      "UPDATE report_template_seeds SET accounting_standard = ?, seeded_at = ? WHERE org_id = ? AND accounting_standard = ?",
      state->chosen, now_ms, org_id, *state->seeded);
  if (!claimed) return claimed.error();
  // The WHERE on the old standard works as a compare-and-set: if another request has already moved
  // the row, no row changes and this request stops.
  if (*claimed == 0) return {};
  return write_standard_templates(tx, org_id, state->chosen, now_ms);
}

// The first check runs outside a transaction, so the common case (already seeded, nothing new
// chosen) costs one read. ensure_report_templates_in reads the state again inside the transaction,
// because it may change in between.
Result<void> ensure_report_templates(db::Db& db, std::int64_t org_id, std::int64_t now_ms) {
  auto state = seed_state(db, org_id);
  if (!state) return state.error();
  if (state->seeded && (state->chosen.empty() || *state->seeded == state->chosen)) return {};
  return db.transaction([&](db::Sql& tx) { return ensure_report_templates_in(tx, org_id, now_ms); });
}

// Both demo organisations are seeded in the caller's transaction. The first failure is returned at
// once, so the second organisation is not reached.
Result<void> seed_demo_report_templates(db::Sql& tx, const demo::DemoOrgs& orgs, std::int64_t now_ms) {
  for (auto org : {orgs.demo_org_id, orgs.second_org_id})
    if (auto ok = ensure_report_templates_in(tx, org, now_ms); !ok) return ok;
  return {};
}

}  // namespace tovrel::accounting
