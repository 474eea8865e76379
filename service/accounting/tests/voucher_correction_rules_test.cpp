// The pure rules of correcting vouchers: reversal lines, and who may reverse or un-review.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accounting/vouchers/voucher_rules.h"

namespace tovrel::accounting {
namespace {

TEST(VoucherCorrectionRules, ReversalLinesNegateEachSideAndKeepTheSubjects) {
  // The third line has no entry_id, a 600-character summary and a negative debit of -5, which
  // should reverse to +5.
  const std::vector<EntryLine> original = {
      {.entry_id = 7, .summary = "收到货款", .subject_id = 11, .debit = Money{12345}},
      {.entry_id = 8, .summary = "", .subject_id = 22, .credit = Money{12345}},
      {.summary = std::string(600, 'x'), .subject_id = 33, .debit = Money{-5}},
  };
  const auto lines = reversal_lines(original, "冲销 记-006");
  ASSERT_EQ(lines.size(), 3u);
  struct Want {
    std::string summary_start;
    std::int64_t subject, debit, credit;
  };
  const std::vector<Want> want = {{"冲销 记-006 收到货款", 11, -12345, 0}, {"冲销 记-006", 22, 0, -12345}, {"冲销 记-006 xxx", 33, 5, 0}};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The reversal lines carry no entry_id, so saving them inserts new rows.
    EXPECT_FALSE(lines[i].entry_id) << i;  // new entries, never the original's rows
    EXPECT_EQ(lines[i].summary.rfind(want[i].summary_start, 0), 0u) << i << ": " << lines[i].summary;
    EXPECT_EQ(lines[i].subject_id, want[i].subject) << i;
    // Only the amount's sign changes. The side stays: 12345 debit becomes -12345 debit, and a zero
    // side stays 0.
    EXPECT_EQ(lines[i].debit.cents, want[i].debit) << i;
    EXPECT_EQ(lines[i].credit.cents, want[i].credit) << i;
  }
  // The size is in bytes, so the cap is 500 bytes.
  EXPECT_LE(lines[2].summary.size(), 500u);
  // Still balanced, so the reversal passes the same checks as any voucher.
  EXPECT_TRUE(check_balanced(std::vector<EntryLine>(lines.begin(), lines.begin() + 2)));
}

TEST(VoucherCorrectionRules, ACutSummaryStaysValidText) {
  // 167 three-byte characters after the reference: the 500-byte cut falls inside one of them.
  std::string long_summary;
  // 167 × 3 = 501 bytes before the reference is even added.
  for (int i = 0; i < 167; ++i) long_summary += "账";
  const auto lines = reversal_lines(std::vector<EntryLine>{{.summary = long_summary, .debit = Money{1}}}, "冲销 记-1");
  const std::string& s = lines.front().summary;
  EXPECT_LE(s.size(), 500u);
  // A valid cut never ends inside a character: the last lead byte starts a complete sequence.
  std::size_t lead = s.size();
  while (lead > 0 && (static_cast<unsigned char>(s[lead - 1]) & 0xC0) == 0x80) --lead;
  ASSERT_GT(lead, 0u);
  const unsigned char c = static_cast<unsigned char>(s[lead - 1]);
  // The lead byte gives the character's length: below 0x80 is 1, from 0xE0 is 3, from 0xF0 is 4,
  // and anything else is 2.
  const std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
  // The bytes from that lead to the end must be exactly that length. A lead byte left on its own,
  // or with one trailing byte out of three, fails this check.
  EXPECT_EQ(s.size() - (lead - 1), length);
}

TEST(VoucherCorrectionRules, WhoMayReverseAndUnReview) {
  using enum VoucherStatus;
  struct ReverseCase {
    VoucherStatus status;
    std::optional<std::string> reversed_by;
    bool ok;
  };
  // Only a posted voucher that has not been reversed may be reversed. A posted voucher already
  // reversed by 记-009 is refused, as are draft, pending, reviewed and voided.
  for (const auto& k : std::vector<ReverseCase>{{draft, {}, false},
                                                {pending, {}, false},
                                                {reviewed, {}, false},
                                                {posted, {}, true},
                                                {posted, "记-009", false},
                                                {voided, {}, false}})
    EXPECT_EQ(bool(check_can_reverse("记-001", k.status, k.reversed_by)), k.ok) << int(k.status);

  struct UnreviewCase {
    VoucherStatus status;
    bool by_reviewer;
    std::string code;  // "" when allowed
  };
  // Only the reviewer may un-review a reviewed voucher. Anyone else gets forbidden. Pending and
  // posted vouchers are a conflict whoever asks.
  for (const auto& k : std::vector<UnreviewCase>{{pending, true, "conflict"},
                                                 {reviewed, true, ""},
                                                 {reviewed, false, "forbidden"},
                                                 {posted, true, "conflict"},
                                                 {posted, false, "conflict"}}) {
    auto r = check_can_unreview("记-001", k.status, k.by_reviewer, "王会计");
    // r is true when the action is allowed. Otherwise its error code is compared with the expected
    // one.
    EXPECT_EQ(r ? std::string() : r.error().code, k.code) << int(k.status) << " " << k.by_reviewer;
  }
}

}  // namespace
}  // namespace tovrel::accounting
