/*
 * Seeds the demo organisation's shipment_settlements from a fixed table, placing each shipment's
 * ship and arrival times relative to the given now_ms. Running it again leaves any ship number
 * already stored untouched.
 */
#include "settlement/reports/demo_shipments.h"

#include <optional>

namespace tovrel::settlement::reports {

namespace {

// The quantity and the freight and customs amounts are whole units and cents stored as they are;
// the currency is each shipment's own.
struct DemoShipment {
  const char *ship_no, *channel, *carrier;
  std::int64_t quantity, freight_cents, customs_cents;
  const char *currency, *status;
  int shipped_days_ago;
  std::optional<int> transit_days;  // none: not arrived yet
};

constexpr std::int64_t kDay = 86'400'000;

// Days ago from the seeding, so the shipments sit in the months the demo settlements cover and
// have rates for their days.
const DemoShipment kShipments[] = {
    {"FBA-SH-2401", "美森快船", "Matson", 1200, 1860000, 85000, "CNY", "已到港", 96, 14},
    {"FBA-SH-2402", "普船海运", "COSCO", 2400, 2480000, 120000, "CNY", "已到港", 82, 32},
    {"FBA-SH-2403", "空运专线", "DHL", 300, 356000, 40000, "CNY", "已到港", 64, 6},
    {"FBA-SH-2404", "欧洲卡航", "DB Schenker", 800, 98000, 12000, "USD", "已到港", 47, 18},
    {"FBA-SH-2405", "美森快船", "Matson", 1500, 2215000, 90000, "CNY", "已到港", 30, 13},
    {"FBA-SH-2406", "空运专线", "UPS", 260, 41500, 5200, "USD", "运输中", 6, std::nullopt},
};

}  // namespace

Result<void> seed_demo_shipments(db::Sql& sql, const demo::DemoOrgs& orgs, std::int64_t now_ms) {
  for (const auto& s : kShipments) {
    // For example, 96 days ago is now_ms − 8,294,400,000, and 14 transit days put arrival
    // 1,209,600,000 ms later.
    const std::int64_t shipped = now_ms - s.shipped_days_ago * kDay;
    std::optional<std::int64_t> arrived;
    if (s.transit_days) arrived = shipped + *s.transit_days * kDay;
    // A shipment with no transit days is stored with a null arrival time. On a conflict, the times
    // from the first seeding stay.
    auto inserted = sql.execute(
        "INSERT INTO shipment_settlements (org_id, ship_no, channel_name, carrier_name, total_quantity, freight_cents,"
        " customs_cents, currency_code, status, actual_ship_at, actual_arrival_at, created_at)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (org_id, ship_no) DO NOTHING",
        orgs.demo_org_id, s.ship_no, s.channel, s.carrier, s.quantity, s.freight_cents, s.customs_cents, s.currency, s.status,
        shipped, arrived, now_ms);
    if (!inserted) return inserted.error();
  }
  return {};
}

}  // namespace tovrel::settlement::reports
