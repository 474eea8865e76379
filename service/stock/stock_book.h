#pragma once
// A company's stock and cost book worked out once and kept while nothing they are built from changes.
// Reading every movement, batch, shipment and day of sales on each call took seconds on a large book;
// kept, a day's stock is one binary search per SKU and location.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/result.h"
#include "db/db.h"
#include "stock/cost_book.h"
#include "stock/stock_repository.h"

namespace tovrel::stock {

class StockBook {
 public:
  // Every location's stock of every SKU at the end of `day` ("YYYY-MM-DD").
  Levels on(const std::string& day) const;

  // What changes a level: `quantity` on any source; the rest only for batches and shipments, which
  // are few beside the daily sales, so they keep their own running sums.
  struct Change {
    std::int64_t quantity = 0, inbound = 0, in_transit = 0, other_cents = 0, other_units = 0, freight_cents = 0, freight_units = 0;
  };
  struct Track {
    std::vector<std::int32_t> quantity_days;  // days since 1970-01-01, ascending; running sums below
    std::vector<std::int64_t> quantities;
    std::vector<std::int32_t> detail_days;
    std::vector<Change> details;  // quantity unused here
  };
  std::map<std::pair<Location, std::string>, Track> tracks;
};

Result<StockBook> build_stock_book(db::Sql& sql, std::int64_t org_id);

// The kept cost book, built again when the figures' inputs version (settlements, rates, listings,
// products' costs and the stock costing's counter) has moved since it was built.
Result<std::shared_ptr<const CostBook>> kept_cost_book(db::Sql& sql, std::int64_t org_id);

// The kept stock and cost books under one reading of that version, for a page that values stock at
// its cost: the reading goes over every listing, and a second one was a good part of such a page's time.
struct KeptBooks {
  std::shared_ptr<const StockBook> stock;
  std::shared_ptr<const CostBook> costs;
};
Result<KeptBooks> kept_books(db::Sql& sql, std::int64_t org_id);

}  // namespace tovrel::stock
