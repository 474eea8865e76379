#include <array>

#include "date.h"
#include "rates/rate_repository.h"
#include "rates/rate_routes.h"

namespace tovrel::rates {

namespace {

struct Walk {
  const char* currency;
  std::int64_t centre_micros;  // where the rate drifts back to
  int swing_bp;                // largest daily move, in hundredths of a percent
  std::int64_t quoted_to;      // the official quote's last digit, in millionths
};

// Rough levels of the yuan against the currencies of every marketplace the demo stores sell on.
// Quotes have four decimals; the yen, worth a few fen, has six. New currencies go last, so the
// walks before them keep the history they always had.
constexpr std::array kWalks{Walk{"USD", 7'135'000, 25, 100}, Walk{"EUR", 8'240'000, 35, 100}, Walk{"GBP", 9'610'000, 35, 100},
                            Walk{"JPY", 47'600, 45, 1},      Walk{"CAD", 5'170'000, 30, 100}, Walk{"AUD", 4'690'000, 40, 100},
                            Walk{"MXN", 392'000, 45, 100},   Walk{"SEK", 676'000, 40, 100},   Walk{"PLN", 1'810'000, 40, 100}};

}  // namespace

Result<void> seed_demo_rates(db::Sql& sql, const demo::DemoOrgs& orgs, std::int64_t now_ms) {
  const Date today = local_date_of(now_ms);
  const int days = 731;
  std::uint64_t seed = 71'000'2024;
  auto next = [&seed] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::int64_t>(seed >> 33);
  };
  // One random walk per currency with a pull back to its centre, so two years stay in a believable
  // band; the same seed gives every installation the same history.
  for (const auto& w : kWalks) {
    std::int64_t micros = w.centre_micros;
    for (int back = days - 1; back >= 0; --back) {
      const std::int64_t move_bp = next() % (2 * w.swing_bp + 1) - w.swing_bp;
      micros += micros * move_bp / 10'000 + (w.centre_micros - micros) / 40;
      const std::int64_t quoted = (micros + w.quoted_to / 2) / w.quoted_to * w.quoted_to;
      auto id = upsert_official_rate(sql, orgs.demo_org_id, w.currency, add_days(today, -back).to_string(), Rate{quoted});
      if (!id) return id.error();
    }
  }
  // The company booked its bank's rate on two days last month.
  RateRepository repo(sql);
  for (auto [currency, back] : {std::pair{"USD", 20}, std::pair{"EUR", 21}}) {
    const Date day = add_days(today, -back);
    auto used = repo.rate_on(orgs.demo_org_id, currency, day);
    if (!used) return used.error();
    if (!*used) continue;
    if (auto set = repo.set_own(orgs.demo_org_id, currency, day, Rate{(*used)->rate.micros - 1'500}, orgs.demo_admin_id, now_ms); !set)
      return set.error();
  }
  return {};
}

}  // namespace tovrel::rates
