#pragma once
// A purchase order's received units as its stock batch: the one link from the purchase orders (the
// 1688 reconciliation's and the purchase-order data set's) to the stock they brought in.
#include <cstdint>
#include <optional>
#include <string>

#include "common/result.h"
#include "db/db.h"

namespace tovrel::stock {

// Inside the caller's transaction, after the order is saved: keeps exactly one batch for the order
// while it has units received and a SKU (number and SKU of the order, its received quantity, the
// order amount over the ordered quantity as the unit cost, inbound on `received_day`, else on the
// day first seen received), and none once it has no units received. A batch entered by hand under
// the order's number already is that receipt, and the order adds none.
Result<void> receive_purchase_order(db::Sql& tx, std::int64_t org_id, std::int64_t purchase_order_id,
                                    const std::optional<std::string>& received_day, std::int64_t now_ms);

}  // namespace tovrel::stock
