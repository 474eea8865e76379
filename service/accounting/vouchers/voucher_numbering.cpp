#include "accounting/vouchers/voucher_numbering.h"

#include "errors.h"
#include "i18n.h"

namespace tovrel::accounting {

Result<bool> numbers_from_rule(VoucherRepository& vouchers, std::int64_t org_id) {
  auto settings = vouchers.settings(org_id);
  if (!settings) return settings.error();
  return settings->voucher_no_from_rule;
}

namespace {

Error no_voucher_rule() {
  return conflict(tr("凭证号已设为按编码规则 ", "Voucher numbers are set to come from the code rule ") +
                  std::string(code::kVoucherRule) +
                  tr(" 生成，但没有启用的该编码规则；请先建立并启用它，或关闭此设置",
                     ", but no such rule is enabled; create and enable it, or turn the setting off"));
}

}  // namespace

// What the coding rule offers for a voucher of word in period: a number the period does not use
// for that word yet (passed over otherwise, so vouchers numbered by hand or before the setting
// stay valid). It must read as a voucher number, 1 to 999999, or nothing is issued.
code::CodeFor voucher_code_for(std::int64_t org_id, const Period& period, const std::string& word, Date date) {
  code::CodeFor options;
  options.day = date;
  options.taken = [org_id, period_id = period.id, word](db::Sql& tx, const std::string& text) -> Result<bool> {
    auto number = parse_voucher_no(text);
    if (!number) return false;
    return VoucherRepository(tx).number_taken(org_id, period_id, word, *number, 0);
  };
  return options;
}

Result<int> as_voucher_number(const std::optional<std::string>& code) {
  if (!code) return no_voucher_rule();
  auto number = parse_voucher_no(*code);
  if (!number)
    return conflict(tr("编码规则 ", "The code rule ") + std::string(code::kVoucherRule) + tr(" 生成的 ", " made ") + *code +
                    tr("，不是 1 到 999999 的数字，不能作凭证号；请调整该规则", ", which is not a number from 1 to 999999 and cannot be a voucher number; adjust the rule"));
  return *number;
}

// The next number of the rule VOUCHER, issued in the caller's transaction with the voucher itself.
Result<int> issue_voucher_number(db::Sql& tx, std::int64_t org_id, const code::Actor& actor, const Period& period,
                                 const std::string& word, Date date) {
  auto issued = code::next_code_for(tx, org_id, code::kVoucherRule, actor, tr("凭证 ", "Voucher ") + word,
                                    voucher_code_for(org_id, period, word, date));
  if (!issued) return issued.error();
  return as_voucher_number(*issued);
}

Result<int> next_voucher_number(db::Sql& tx, std::int64_t org_id, const code::Actor& actor, const Period& period,
                                const std::string& word, Date date) {
  VoucherRepository vouchers(tx);
  auto from_rule = numbers_from_rule(vouchers, org_id);
  if (!from_rule) return from_rule.error();
  if (*from_rule) return issue_voucher_number(tx, org_id, actor, period, word, date);
  auto highest = vouchers.highest_number(org_id, period.id, word);
  if (!highest) return highest.error();
  if (*highest >= 999'999) return conflict(tr("本期凭证号已用完", "All voucher numbers of this period are used"));
  return *highest + 1;
}

}  // namespace tovrel::accounting
