#pragma once
// What a settlement still owes: the figures of one receivable row and the aging bucket of its
// outstanding money. Pure, so the thresholds are tested without a database.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "money.h"

namespace tovrel::funds {

inline constexpr std::string_view kUnpaid = "未回款";
inline constexpr std::string_view kPartlyPaid = "部分回款";
inline constexpr std::string_view kPaid = "已回款";

// Bucket keys in display order: days since the period end 0–30, 31–60, 61–90, over 90.
inline constexpr std::array<std::string_view, 4> kAgingBuckets = {"0-30", "31-60", "61-90", "90+"};

struct ReceivableFigures {
  // A settlement that ended below zero was charged to the seller, so nothing of it is receivable.
  Money receivable;
  Money outstanding;       // receivable − paid, never below zero: an over-payment owes nothing back here
  // The part of the receivable the payouts covered (receivable − outstanding): what the report's
  // totals add up with, so receivable = settled + outstanding holds for any sum of rows.
  Money settled;
  std::string_view status;
};

// Nothing left to come reads as paid, even for a settlement whose total was never positive;
// otherwise nothing received is unpaid and anything received is a part payment.
ReceivableFigures receivable_figures(Money total, Money paid);

// A row's status as the caller reads it: the stored words are Chinese, an English caller gets English.
std::string status_text(std::string_view status);

// The bucket of an outstanding amount that is `days` old; a period ending in the future counts as 0 days.
std::string_view aging_bucket(std::int64_t days);

}  // namespace tovrel::funds
