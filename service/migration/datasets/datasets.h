#pragma once
// One maker per data set; the catalogue lists them in the order the page offers them.
#include "migration/dataset_store.h"

namespace tovrel::migration {

Dataset products_dataset();
Dataset listings_dataset();
Dataset stores_dataset();
Dataset warehouses_dataset();
Dataset suppliers_dataset();
Dataset opening_balances_dataset();
Dataset vouchers_dataset();
Dataset fund_postings_dataset();
Dataset payment_requests_dataset();
Dataset exchange_rates_dataset();
Dataset amazon_settlement_dataset();
Dataset purchase_orders_dataset();
Dataset amazon_coupons_dataset();
Dataset amazon_promotions_dataset();
Dataset opening_stock_dataset();
Dataset stock_batches_dataset();
Dataset stock_shipments_dataset();
Dataset stock_movements_dataset();
Dataset fba_inventory_dataset();
Dataset fba_inventory_ledger_dataset();

inline constexpr std::string_view kCouponDataset = "amazon_coupons";
inline constexpr std::string_view kPromotionDataset = "amazon_promotions";

}  // namespace tovrel::migration
