#pragma once
// Stores connected to their Amazon seller accounts: the connection records (credentials sealed),
// fetching settlement reports into the migration pipeline on demand and on a schedule, and the
// local stand-in of Amazon's endpoints for machines that cannot reach them.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "amazon/sp_api_client.h"
#include "common/result.h"
#include "db/db.h"
#include "http/router.h"

namespace tovrel::amazon {

inline constexpr std::string_view kSettlementReport = "GET_V2_SETTLEMENT_REPORT_DATA_FLAT_FILE_V2";
inline constexpr std::string_view kInventoryReport = "GET_FBA_MYI_UNSUPPRESSED_INVENTORY_DATA";
inline constexpr std::string_view kCouponReport = "GET_COUPON_PERFORMANCE_REPORT";
inline constexpr std::string_view kPromotionReport = "GET_PROMOTION_PERFORMANCE_REPORT";

struct Settings {
  std::string credentials_key{};        // seals the stored credentials; never empty
  std::filesystem::path stand_in_dir{};  // empty: the stand-in's routes are not served
  std::string public_url{};             // where the stand-in is reached
  std::int64_t schedule_interval_ms = 6LL * 3600 * 1000;
};

// TOVREL_AMAZON_KEY when set (every instance on one PostgreSQL database needs the same key), else
// "amazon-key" in the data folder, made on first use with mode 0600.
Result<std::string> load_credentials_key(const std::filesystem::path& data_dir);

// Reports count whatever their kind: settlements, FBA inventory, coupons, promotions.
struct FetchOutcome {
  int imported = 0, skipped = 0, review = 0;
  int pending = 0;                   // reports Amazon is still making, collected by a later fetch
  std::vector<std::string> batches;  // the batches this fetch made
  std::string error;                 // "" when the fetch ended well
};

class AmazonService {
 public:
  AmazonService(db::Db& db, Settings settings) : db_(db), settings_(std::move(settings)) {}
  ~AmazonService() { stop(); }

  void register_routes(http::Router& router);
  // Fetches every connection that is due, checking each tick; stop() ends it and waits.
  void start_schedule(std::int64_t tick_ms = 60'000);
  void stop();

  // Runs without holding any database lock while Amazon is asked; the outcome is also left on the
  // connection (last fetch, last error).
  Result<FetchOutcome> fetch(std::int64_t org_id, std::int64_t connection_id, RetryPolicy retry = {});
  Result<void> run_due();
  // Connects the demo company's store that the stand-in's folder names in "demo-store" (once).
  Result<void> connect_demo_store();

 private:
  Result<Endpoints> endpoints_for(const std::string& region) const;
  db::Db& db_;
  Settings settings_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread scheduler_;
};

void register_stand_in_routes(http::Router& router, const Settings& settings);

}  // namespace tovrel::amazon
