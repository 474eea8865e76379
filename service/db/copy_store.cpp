/*
 * Copies a SQLite store into another Db table by table, then checks the result. source_tables
 * reads the source's catalogue and orders the tables so each comes after the tables its foreign
 * keys name. copy_sqlite_to empties the target in the reverse of that order, copies rows in
 * batches through copy_table, moves PostgreSQL id sequences past the copied ids, and compares row
 * counts and posted books on both sides. Every target write runs inside one target transaction, so
 * a failed step or check rolls the whole copy back.
 */
#include "db/copy_store.h"

#include <algorithm>
#include <map>
#include <set>

namespace tovrel::db {

namespace {

// Rows bound by one INSERT; each statement carries this many rows times the table's column count
// as parameters, e.g. 1000 for a five-column table.
constexpr std::size_t kRowsPerInsert = 200;

// Table and column names come from the source's own catalogue, but they are spliced into SQL, so
// anything but a plain lower-case name is refused rather than quoted.
bool plain_name(const std::string& name) {
  // Empty names are refused, and only a-z, 0-9 and underscore pass, so a capital, a space or a
  // quote fails the check.
  if (name.empty()) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// One source table as the copy needs it; its columns keep declaration order, which both the SELECT
// and the INSERT list, so values line up by position.
struct Table {
  std::string name;
  std::vector<std::string> columns;
  std::set<std::string> parents;  // tables its foreign keys refer to (itself excluded)
  bool without_rowid = false;     // read in its key's order, which is how it is stored
};

Result<std::vector<Table>> source_tables(Db& source) {
  // Plain tables only: a search index (an FTS5 table and its shadow tables) is SQLite's own and is
  // built on the target by its migrations from the copied rows.
  auto names = source.query(
      "SELECT name, wr FROM pragma_table_list WHERE schema = 'main' AND type = 'table' AND name NOT LIKE 'sqlite_%'"
      " AND name <> 'schema_migrations' ORDER BY name");
  if (!names) return names.error();
  std::map<std::string, Table> tables;
  for (const auto& r : *names) {
    // The catalogue's second column is nonzero for a WITHOUT ROWID table.
    Table t{r.text(0), {}, {}, r.integer(1) != 0};
    if (!plain_name(t.name)) return make_error("db", "cannot copy table \"" + t.name + "\": unexpected name");
    auto columns = source.query("SELECT name FROM pragma_table_info(?) ORDER BY cid", t.name);
    if (!columns) return columns.error();
    for (const auto& c : *columns) {
      if (!plain_name(c.text(0))) return make_error("db", "cannot copy " + t.name + "." + c.text(0) + ": unexpected name");
      t.columns.push_back(c.text(0));
    }
    auto keys = source.query("SELECT DISTINCT \"table\" FROM pragma_foreign_key_list(?)", t.name);
    if (!keys) return keys.error();
    for (const auto& k : *keys)
      if (k.text(0) != t.name) t.parents.insert(k.text(0));
    tables.emplace(t.name, std::move(t));
  }
  // Parents first. A cycle between tables would leave some unplaced: refused, never half-copied.
  std::vector<Table> ordered;
  std::set<std::string> placed;
  // Each pass places every unplaced table whose parents are all placed or not copied at all; the
  // map walks names in order, so the result is the same on every run. Example: if a names b, the
  // first pass skips a and places b, and the second pass places a, giving b, a. Two tables naming
  // each other are never ready, so a pass places nothing and the copy is refused.
  while (ordered.size() < tables.size()) {
    const std::size_t before = ordered.size();
    for (const auto& [name, t] : tables) {
      if (placed.contains(name)) continue;
      bool ready = true;
      for (const auto& p : t.parents) ready = ready && (placed.contains(p) || !tables.contains(p));
      if (!ready) continue;
      ordered.push_back(t);
      placed.insert(name);
    }
    if (ordered.size() == before) return make_error("db", "tables refer to each other in a cycle; cannot order the copy");
  }
  return ordered;
}

// One multi-row INSERT with a placeholder per value; for columns x and y and rows 2 it gives
// INSERT INTO t (x, y) VALUES (?, ?), (?, ?).
std::string insert_statement(const Table& t, std::size_t rows) {
  std::string columns, one = "(";
  for (std::size_t i = 0; i < t.columns.size(); ++i) {
    columns += (i ? ", " : "") + t.columns[i];
    one += i ? ", ?" : "?";
  }
  one += ")";
  std::string sql = "INSERT INTO " + t.name + " (" + columns + ") VALUES ";
  for (std::size_t r = 0; r < rows; ++r) sql += (r ? ", " : "") + one;
  return sql;
}

Result<void> copy_table(Db& source, Sql& target, const Table& t) {
  // Values of up to kRowsPerInsert rows, flattened row by row in column order to match
  // insert_statement.
  std::vector<Value> pending;
  std::size_t rows = 0;
  auto flush = [&]() -> Result<void> {
    if (rows == 0) return {};
    auto done = target.execute_values(insert_statement(t, rows), std::move(pending));
    // After the move the vector's contents are unspecified, so it is cleared before the next batch
    // fills it.
    pending.clear();
    rows = 0;
    // The table name is put in front so a store error shows which table failed.
    if (!done) return make_error(done.error().code, t.name + ": " + done.error().message);
    return {};
  };
  std::string select = "SELECT ";
  for (std::size_t i = 0; i < t.columns.size(); ++i) select += (i ? ", " : "") + t.columns[i];
  // Rowid order reads the source in its insertion order; a WITHOUT ROWID table has no rowid and is
  // read as stored.
  select += " FROM " + t.name + (t.without_rowid ? "" : " ORDER BY rowid");
  auto copied = source.each_row_values(select, {}, [&](const Row& row) -> Result<void> {
    for (std::size_t i = 0; i < row.size(); ++i) pending.push_back(row.value(i));
    if (++rows == kRowsPerInsert) return flush();
    return {};
  });
  if (!copied) return copied;
  // The last, partly filled batch; nothing is sent when the row count was a multiple of
  // kRowsPerInsert.
  return flush();
}

Result<std::int64_t> count_rows(Sql& sql, const std::string& table) {
  auto n = sql.query("SELECT COUNT(*) FROM " + table);
  if (!n) return n.error();
  // COUNT(*) always yields exactly one row.
  return n->at(0).integer(0);
}

// Posted debit and credit per organisation and subject: the books as the trial balance reads them.
Result<std::map<std::string, std::string>> posted_books(Sql& sql) {
  auto rows = sql.query(
      "SELECT e.org_id, e.subject_id, SUM(e.debit_cents), SUM(e.credit_cents) FROM voucher_entries e"
      " JOIN vouchers v ON v.id = e.voucher_id AND v.org_id = e.org_id WHERE v.status = 3"
      " GROUP BY e.org_id, e.subject_id");
  if (!rows) return rows.error();
  std::map<std::string, std::string> books;
  // Key org/subject and value "debit / credit" as text, so one string comparison checks both sums;
  // org 2, subject 14 with 500 debit and 0 credit gives "2/14" holding "500 / 0".
  for (const auto& r : *rows)
    books[r.text(0) + "/" + r.text(1)] = std::to_string(r.integer(2)) + " / " + std::to_string(r.integer(3));
  return books;
}

}  // namespace

Result<std::vector<CopiedTable>> copy_sqlite_to(Db& source, Db& target) {
  if (source.dialect() != Dialect::sqlite) return make_error("invalid", "the source must be a SQLite database");
  auto tables = source_tables(source);
  if (!tables) return tables.error();
  // The target's migrations may have written rows of their own, so an empty target is judged by
  // its organisations alone.
  auto organisations = count_rows(target, "organizations");
  if (!organisations) return organisations.error();
  if (*organisations > 0)
    return make_error("conflict", "the target database already holds " + std::to_string(*organisations) +
                                      " organisation(s); copy into an empty database");

  std::vector<CopiedTable> report;
  auto copied = target.transaction([&](Sql& tx) -> Result<void> {
    // Rows the migrations wrote themselves go first, children before parents.
    for (auto t = tables->rbegin(); t != tables->rend(); ++t)
      if (auto gone = tx.execute("DELETE FROM " + t->name); !gone) return gone.error();
    for (const auto& t : *tables) {
      if (auto ok = copy_table(source, tx, t); !ok) return ok;
      // The next id handed out follows the copied ones (PostgreSQL identity columns).
      if (tx.dialect() == Dialect::postgres && std::find(t.columns.begin(), t.columns.end(), "id") != t.columns.end()) {
        auto sequence = tx.query("SELECT pg_get_serial_sequence(?, 'id')", t.name);
        if (!sequence) return sequence.error();
        if (!sequence->at(0).is_null(0)) {  // text ids have none
          // With false, the next id handed out is exactly MAX(id) + 1, or 1 for an empty table.
          auto moved = tx.query("SELECT setval(?, COALESCE((SELECT MAX(id) FROM " + t.name + "), 0) + 1, false)",
                                sequence->at(0).text(0));
          if (!moved) return moved.error();
        }
      }
    }
    // The counts are taken inside the transaction, so a mismatch rolls back every copied row.
    for (const auto& t : *tables) {
      auto theirs = count_rows(source, t.name);
      if (!theirs) return theirs.error();
      auto ours = count_rows(tx, t.name);
      if (!ours) return ours.error();
      if (*theirs != *ours)
        return make_error("db", t.name + ": " + std::to_string(*theirs) + " rows in the source, " +
                                    std::to_string(*ours) + " copied");
      report.push_back({t.name, *ours});
    }
    auto before = posted_books(source);
    if (!before) return before.error();
    auto after = posted_books(tx);
    if (!after) return after.error();
    // Every source key must appear with equal sums; the size check after the loop catches keys
    // that only the target holds.
    for (const auto& [key, sums] : *before) {
      auto it = after->find(key);
      if (it == after->end() || it->second != sums)
        return make_error("db", "posted books differ for organisation/subject " + key + ": " + sums + " before, " +
                                    (it == after->end() ? "nothing" : it->second) + " after");
    }
    if (after->size() != before->size()) return make_error("db", "posted books hold subjects the source does not");
    return {};
  });
  // On failure the transaction has rolled back and the partly filled report is dropped.
  if (!copied) return copied.error();
  return report;
}

}  // namespace tovrel::db
