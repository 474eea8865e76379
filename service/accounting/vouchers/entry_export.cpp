/*
 * Writes the entries export. The matching rows are counted first, and the export is refused before
 * anything is written if they exceed one sheet's limit. Then a sheet with twelve localised columns
 * is created, each repository row is streamed into it, and the file is finished.
 */
#include "accounting/vouchers/entry_export.h"

#include "i18n.h"
#include "xlsx/sheet_writer.h"

namespace tovrel::accounting {

Result<std::filesystem::path> write_entries_sheet(VoucherRepository& vouchers, std::int64_t org_id,
                                                  const EntryFilter& filter) {
  auto count = vouchers.count_export_rows(org_id, filter);
  if (!count) return count.error();
  // The limit is strictly greater-than, so exactly kMaxDataRows rows still fit.
  if (*count > xlsx::kMaxDataRows)
    return make_error("too_large", tr("导出的分录超过 ", "The export has more than ") + std::to_string(xlsx::kMaxDataRows) +
                                       tr(" 行，请缩小筛选范围", " entries; narrow the filter"));

  // Each column is given as a title and a width.
  auto sheet = xlsx::SheetWriter::create(tr("凭证分录", "Voucher entries"),
                                         {{tr("凭证日期", "Date"), 12},
                                          {tr("凭证字号", "Voucher"), 12},
                                          {tr("分录序号", "Line"), 10},
                                          {tr("摘要", "Summary"), 36},
                                          {tr("科目编码", "Subject code"), 12},
                                          {tr("科目名称", "Subject name"), 24},
                                          {tr("借方金额", "Debit"), 16},
                                          {tr("贷方金额", "Credit"), 16},
                                          {tr("辅助核算类别", "Auxiliary category"), 14},
                                          {tr("辅助核算项目编码", "Auxiliary item code"), 14},
                                          {tr("辅助核算项目", "Auxiliary item"), 20},
                                          {tr("凭证状态", "Status"), 10}});
  if (!sheet) return sheet.error();
  // The callback passes add_row's result back to each_export_row. If the walk fails, finish is
  // never reached.
  auto written = vouchers.each_export_row(org_id, filter, [&](const EntryExportRow& row) {
    const auto& e = row.entry;
    // The values must stay in the same order as the columns above. The entry number is widened to
    // int64, and the status is written as its name.
    return (*sheet)->add_row({row.date, voucher_label(row.word, row.number), std::int64_t{e.entry_no},
                              e.summary, e.subject_code, e.subject_name, e.debit, e.credit,
                              row.auxiliary_type_name, row.auxiliary_item_code, row.auxiliary_item_name,
                              std::string(status_name(row.status))});
  });
  if (!written) return written.error();
  // finish produces the path of the written file.
  return (*sheet)->finish();
}

}  // namespace tovrel::accounting
