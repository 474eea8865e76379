// The rules of the entries page and of auxiliary accounting, case by case.
#include <gtest/gtest.h>

#include "accounting/auxiliary/auxiliary_rules.h"
#include "accounting/vouchers/entry_rules.h"

namespace tovrel::accounting {
namespace {

// Whole yuan to Money in cents. For example, yuan(100) holds 10000.
Money yuan(std::int64_t units) { return Money{units * 100}; }

// Ids 1 and 2 are bookable lines. Id 3 is the parent 1002, marked as not a leaf. Id 99 is absent
// from the map, which the cases use as another organisation's subject.
std::map<std::int64_t, Subject> chart() {
  std::map<std::int64_t, Subject> subjects;
  subjects[1] = Subject{.id = 1, .code = "100201", .name = "工商银行"};
  subjects[2] = Subject{.id = 2, .code = "6001", .name = "主营业务收入"};
  subjects[3] = Subject{.id = 3, .code = "1002", .name = "银行存款", .is_leaf = false};
  return subjects;
}

// January 2031 with id 7, carrying the given status as its integer value.
Period period_in(PeriodStatus status) {
  Period p = month_period(2031, 1);
  p.id = 7;
  p.status = static_cast<int>(status);
  return p;
}

// Lines are given as number, summary, subject id, debit and credit, with {} leaving a side empty.
// A draft may be incomplete but not malformed. A pending voucher must stay balanced, keep at least
// two lines and book only leaf subjects. Any later voucher status, or a period that is closed or
// being closed, refuses the change with "conflict".
TEST(EntryChange, OnlyDraftsAndPendingVouchersInOpenPeriodsStayWellFormed) {
  const std::vector<EntryLine> balanced = {{1, "收款", 1, yuan(100), {}}, {2, "收入", 2, {}, yuan(100)}};
  const std::vector<EntryLine> unbalanced = {{1, "收款", 1, yuan(120), {}}, {2, "收入", 2, {}, yuan(100)}};
  const std::vector<EntryLine> one_line = {{1, "收款", 1, yuan(100), {}}};
  const std::vector<EntryLine> no_subject = {{1, "收款", std::nullopt, yuan(100), {}}, {2, "收入", 2, {}, yuan(100)}};
  const std::vector<EntryLine> parent_subject = {{1, "收款", 3, yuan(100), {}}, {2, "收入", 2, {}, yuan(100)}};
  const std::vector<EntryLine> foreign_subject = {{1, "收款", 99, yuan(100), {}}, {2, "收入", 2, {}, yuan(100)}};
  const std::vector<EntryLine> both_sides = {{1, "收款", 1, yuan(100), yuan(100)}};
  using enum VoucherStatus;
  struct Case {
    const char* name;
    VoucherStatus status;
    std::optional<PeriodStatus> period;
    // Refers to the vectors declared above, which outlive the table.
    const std::vector<EntryLine>& after;
    const char* refusal;  // nullptr: allowed; else the error code
  };
  const std::vector<Case> cases = {
      {"draft, balanced", draft, PeriodStatus::open, balanced, nullptr},
      {"draft may be unbalanced", draft, PeriodStatus::open, unbalanced, nullptr},
      {"draft may have one line", draft, PeriodStatus::open, one_line, nullptr},
      {"draft may lack a subject", draft, PeriodStatus::open, no_subject, nullptr},
      {"draft with another organisation's subject", draft, PeriodStatus::open, foreign_subject, "invalid"},
      {"draft line on both sides", draft, PeriodStatus::open, both_sides, "invalid"},
      {"pending, balanced", pending, PeriodStatus::open, balanced, nullptr},
      {"pending made unbalanced", pending, PeriodStatus::open, unbalanced, "conflict"},
      {"pending left with one line", pending, PeriodStatus::open, one_line, "conflict"},
      {"pending line without subject", pending, PeriodStatus::open, no_subject, "conflict"},
      {"pending line on a parent subject", pending, PeriodStatus::open, parent_subject, "conflict"},
      {"reviewed voucher", reviewed, PeriodStatus::open, balanced, "conflict"},
      {"posted voucher", posted, PeriodStatus::open, balanced, "conflict"},
      {"voided voucher", voided, PeriodStatus::open, balanced, "conflict"},
      {"draft in a closed period", draft, PeriodStatus::closed, balanced, "conflict"},
      {"pending in a period being closed", pending, PeriodStatus::closing, balanced, "conflict"},
      {"draft without a period", draft, std::nullopt, balanced, nullptr},
  };
  const auto subjects = chart();
  for (const auto& c : cases) {
    std::optional<Period> period;
    if (c.period) period = period_in(*c.period);
    // The voucher word and number, 记 and 3, are passed so that a refusal can name the voucher.
    auto r = check_entry_change("记", 3, c.status, period, c.after, subjects);
    if (!c.refusal) {
      // gtest streams the message only when the expectation fails, so r.error() is read only when
      // r holds an error.
      EXPECT_TRUE(r) << c.name << ": " << r.error().message;
    } else {
      // ASSERT ends the case when r unexpectedly succeeds, so r.error() below is never read from a
      // success.
      ASSERT_FALSE(r) << c.name;
      EXPECT_EQ(r.error().code, c.refusal) << c.name << ": " << r.error().message;
      EXPECT_FALSE(r.error().message.empty()) << c.name;
    }
  }
}

TEST(EntryChange, APendingRefusalNamesTheVoucherAndTheReason) {
  const std::vector<EntryLine> unbalanced = {{1, "收款", 1, yuan(120), {}}, {2, "收入", 2, {}, yuan(100)}};
  auto r = check_entry_change("记", 3, VoucherStatus::pending, period_in(PeriodStatus::open), unbalanced, chart());
  ASSERT_FALSE(r);
  // The word 记 and the number 3 padded to three digits give 记-003 in the message, followed by the
  // text 平衡 for the balance failure.
  EXPECT_NE(r.error().message.find("记-003"), std::string::npos) << r.error().message;
  EXPECT_NE(r.error().message.find("平衡"), std::string::npos) << r.error().message;
}

// The arguments are the chosen type, the chosen item, whether the type is known, and the item's
// own type (nullopt for an unknown item). A type may stand alone if it is known. An item needs a
// chosen type equal to its own. Every refusal uses "invalid".
TEST(AuxiliaryTag, AnItemMustBelongToTheChosenType) {
  struct Case {
    const char* name;
    std::optional<std::int64_t> type, item;
    bool type_known;
    std::optional<std::int64_t> item_type;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"no tag", std::nullopt, std::nullopt, false, std::nullopt, true},
      {"type alone", 5, std::nullopt, true, std::nullopt, true},
      {"item of the type", 5, 51, true, 5, true},
      {"item of another type", 5, 61, true, 6, false},
      {"item without a type", std::nullopt, 51, false, 5, false},
      {"unknown type", 9, std::nullopt, false, std::nullopt, false},
      {"unknown item", 5, 99, true, std::nullopt, false},
  };
  for (const auto& c : cases) {
    auto r = check_entry_tag(c.type, c.item, c.type_known, c.item_type);
    EXPECT_EQ(static_cast<bool>(r), c.ok) << c.name;
    if (!r) EXPECT_EQ(r.error().code, "invalid") << c.name;
  }
}

// A type needs a code and a name, and a 51-character code is refused. An item needs a type id
// other than 0, a code and a name, and status 0 or 1. A delete is refused with "conflict" when the
// use count is not 0, and the message names that count.
TEST(AuxiliaryRecords, FieldsAndDeletesAreChecked) {
  struct TypeCase {
    AuxiliaryType type;
    bool ok;
  };
  for (const auto& c : std::vector<TypeCase>{{{0, "DEPT", "部门"}, true},
                                             {{0, "", "部门"}, false},
                                             {{0, "DEPT", ""}, false},
                                             {{0, std::string(51, 'A'), "部门"}, false}})
    EXPECT_EQ(static_cast<bool>(check_type_fields(c.type)), c.ok) << c.type.code << "/" << c.type.name;

  struct ItemCase {
    AuxiliaryItem item;
    bool ok;
  };
  for (const auto& c : std::vector<ItemCase>{{{0, 5, "D01", "财务部", 1, 0}, true},
                                             {{0, 5, "D01", "财务部", 0, 0}, true},
                                             {{0, 0, "D01", "财务部", 1, 0}, false},
                                             {{0, 5, "", "财务部", 1, 0}, false},
                                             {{0, 5, "D01", "", 1, 0}, false},
                                             {{0, 5, "D01", "财务部", 2, 0}, false}})
    EXPECT_EQ(static_cast<bool>(check_item_fields(c.item)), c.ok)
        << c.item.type_id << "/" << c.item.code << "/" << c.item.name << "/" << c.item.status;

  EXPECT_TRUE(check_can_delete_type({5, "DEPT", "部门"}, 0));
  auto used_type = check_can_delete_type({5, "DEPT", "部门"}, 3);
  ASSERT_FALSE(used_type);
  EXPECT_EQ(used_type.error().code, "conflict");
  EXPECT_NE(used_type.error().message.find("3"), std::string::npos);
  EXPECT_TRUE(check_can_delete_item({51, 5, "D01", "财务部", 1, 0}, 0));
  EXPECT_FALSE(check_can_delete_item({51, 5, "D01", "财务部", 1, 0}, 1));
}

}  // namespace
}  // namespace tovrel::accounting
