#pragma once
// What every table the migration readers hand over promises, whatever file it came from. Line
// numbers ascend in a text file; a worksheet states its own row numbers, which may be in any order.
#include <set>
#include <string>

#include "check.h"
#include "migration/tabular_file.h"

inline void check_table(const tovrel::migration::Table& table, const tovrel::migration::ReadLimits& limits,
                        bool lines_ascend) {
  FUZZ_REQUIRE(!table.headers.empty(), "a table has a header");
  FUZZ_REQUIRE(table.headers.size() <= limits.max_columns, "columns within the limit");
  FUZZ_REQUIRE(table.rows.size() <= limits.max_rows, "rows within the limit");
  FUZZ_REQUIRE(table.rows.size() == table.row_numbers.size(), "every row has its line number");
  std::set<std::string> seen;
  for (const auto& h : table.headers) {
    FUZZ_REQUIRE(h.size() <= limits.max_cell_bytes, "a header within the cell limit");
    FUZZ_REQUIRE(h.empty() || seen.insert(h).second, "no column name twice");
  }
  std::size_t previous = 0;
  std::size_t cells = table.headers.size();
  for (std::size_t i = 0; i < table.rows.size(); ++i) {
    // A row holds its cells up to its last non-blank one, never past the header.
    FUZZ_REQUIRE(table.rows[i].size() <= table.headers.size(), "no row wider than the header");
    FUZZ_REQUIRE(!table.rows[i].empty() && table.rows[i].back().find_first_not_of(" \t") != std::string::npos,
                 "a row ends at its last non-blank cell");
    cells += table.rows[i].size();
    FUZZ_REQUIRE(!lines_ascend || i == 0 || table.row_numbers[i] > previous, "line numbers ascend");
    previous = table.row_numbers[i];
    bool any_text = false;
    for (const auto& cell : table.rows[i]) {
      FUZZ_REQUIRE(cell.size() <= limits.max_cell_bytes, "a cell within the cell limit");
      any_text = any_text || cell.find_first_not_of(" \t") != std::string::npos;
    }
    FUZZ_REQUIRE(any_text, "blank rows are left out");
  }
  FUZZ_REQUIRE(cells <= limits.max_cells, "cells held within the limit");
}
