#include "accounting/vouchers/entry_export.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <xlsxwriter.h>

namespace tovrel::accounting {

namespace {

// libxlsxwriter writes to a file; the file lives only while the answer is built.
class TempFile {
 public:
  TempFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tovrel-export-XXXXXX.xlsx").string();
    const int fd = mkstemps(pattern.data(), 5);
    if (fd >= 0) {
      ::close(fd);
      path_ = pattern;
    }
  }
  ~TempFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

double units(Money m) { return static_cast<double>(m.cents) / 100.0; }

}  // namespace

Result<std::string> entries_workbook(const std::vector<EntryExportRow>& rows) noexcept {
  try {
    TempFile file;
    if (file.path().empty()) return make_error("io", "cannot create a temporary export file");

    // Constant memory: rows are written in order and flushed, so a large export stays small in memory.
    lxw_workbook_options options{.constant_memory = LXW_TRUE, .tmpdir = nullptr, .use_zip64 = LXW_FALSE};
    lxw_workbook* book = workbook_new_opt(file.path().c_str(), &options);
    if (!book) return make_error("io", "cannot start the export workbook");
    lxw_worksheet* sheet = workbook_add_worksheet(book, "凭证分录");
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format* money = workbook_add_format(book);
    format_set_num_format(money, "#,##0.00");

    const char* headers[] = {"凭证日期", "凭证字号", "分录序号", "摘要", "科目编码", "科目名称", "借方金额", "贷方金额", "凭证状态"};
    const double widths[] = {12, 12, 10, 36, 12, 24, 16, 16, 10};
    for (lxw_col_t c = 0; c < 9; ++c) {
      worksheet_write_string(sheet, 0, c, headers[c], bold);
      worksheet_set_column(sheet, c, c, widths[c], nullptr);
    }
    lxw_row_t r = 1;
    for (const auto& row : rows) {
      const auto& e = row.entry;
      worksheet_write_string(sheet, r, 0, row.date.to_string().c_str(), nullptr);
      worksheet_write_string(sheet, r, 1, voucher_label(row.word, row.number).c_str(), nullptr);
      worksheet_write_number(sheet, r, 2, e.entry_no, nullptr);
      worksheet_write_string(sheet, r, 3, e.summary.c_str(), nullptr);
      worksheet_write_string(sheet, r, 4, e.subject_code.c_str(), nullptr);
      worksheet_write_string(sheet, r, 5, e.subject_name.c_str(), nullptr);
      worksheet_write_number(sheet, r, 6, units(e.debit), money);
      worksheet_write_number(sheet, r, 7, units(e.credit), money);
      worksheet_write_string(sheet, r, 8, std::string(status_name(row.status)).c_str(), nullptr);
      ++r;
    }
    if (const lxw_error closed = workbook_close(book); closed != LXW_NO_ERROR)
      return make_error("io", std::string("cannot write the export workbook: ") + lxw_strerror(closed));

    std::ifstream in(file.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in && !in.eof()) return make_error("io", "cannot read the export workbook back");
    return bytes.str();
  } catch (const std::exception& e) {
    return make_error("internal", e.what());
  }
}

}  // namespace tovrel::accounting
