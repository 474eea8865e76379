/*
 * Gives the demo company a colleague's activity, inside the caller's transaction. It finds the
 * colleague by username or creates the account, hands the newest payment request still waiting for
 * review to that account and raises the waiting-payment notice, then marks the last few vouchers
 * posted in the newest posting month as posted by the colleague and raises the notice for them.
 * Finding the user first means a second run reuses the account rather than making another.
 */
#include "demo/demo_activity.h"

#include "auth/crypto.h"
#include "auth/identity_repository.h"
#include "notifications/notify.h"

namespace tovrel::demo {

namespace {
constexpr std::string_view kColleagueName = "出纳 周敏";
constexpr std::size_t kPostedShown = 5;
}  // namespace

Result<void> seed_demo_colleague_activity(db::Sql& sql, const DemoOrgs& orgs, std::int64_t now_ms) {
  const std::int64_t org = orgs.demo_org_id;
  std::int64_t colleague = 0;
  auto existing = sql.query_one("SELECT id FROM users WHERE org_id = ? AND username = ?", org, kDemoColleague);
  if (!existing) return existing.error();
  if (*existing) {
    colleague = (*existing)->integer(0);
  } else {
    auto hash = auth::hash_password(auth::random_text(32, "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789"));
    if (!hash) return hash.error();
    auto made = auth::create_user(sql, org,
                                  {std::string(kDemoColleague), std::string(kColleagueName),
                                   "cashier@demo.tovrel.example", *hash, {"launcher:finance:read"}},
                                  now_ms);
    if (!made) return made.error();
    colleague = *made;
  }

  // The newest request still waiting for review becomes the colleague's, so the reviewer hears of it.
  auto waiting = sql.query_one(
      "SELECT id FROM payment_requests WHERE org_id = ? AND audit_status = 0 ORDER BY created_at DESC, id DESC LIMIT 1",
      org);
  // No waiting request leaves the payment side untouched; the voucher step still runs.
  if (!waiting) return waiting.error();
  if (*waiting) {
    const std::int64_t request = (*waiting)->integer(0);
    if (auto moved = sql.execute("UPDATE payment_requests SET created_by = ? WHERE org_id = ? AND id = ?", colleague,
                                 org, request);
        !moved)
      return moved.error();
    notifications::notify_payment_waiting(sql, org, request);
  }

  // The last vouchers posted in the newest month with posted vouchers, posted by the colleague.
  auto posted = sql.query(
      "SELECT id FROM vouchers WHERE org_id = ? AND status = 3 AND preparer_id = ? AND voucher_date >="
      " (SELECT SUBSTR(MAX(voucher_date), 1, 7) FROM vouchers WHERE org_id = ? AND status = 3)"
      " ORDER BY voucher_date DESC, voucher_no DESC LIMIT ?",
      org, orgs.demo_admin_id, org, static_cast<std::int64_t>(kPostedShown));
  // The subquery keeps the first seven characters of the latest posted voucher_date, a year-month
  // prefix, and the text comparison keeps every date from that month on; of those, only vouchers
  // the demo admin prepared are chosen, at most kPostedShown, newest first.
  if (!posted) return posted.error();
  std::vector<std::int64_t> batch;
  for (const auto& r : *posted) batch.push_back(r.integer(0));
  // One placeholder per id: for three ids marks becomes "?, ?, ?" and params runs colleague, name,
  // org, then the three ids in order, matching the statement's placeholders left to right.
  if (!batch.empty()) {
    std::string marks;
    std::vector<db::Value> params{colleague, std::string(kColleagueName), org};
    for (auto id : batch) {
      marks += marks.empty() ? "?" : ", ?";
      params.emplace_back(id);
    }
    if (auto moved = sql.execute_values(
            "UPDATE vouchers SET poster_id = ?, poster_name = ? WHERE org_id = ? AND id IN (" + marks + ")",
            std::move(params));
        !moved)
      return moved.error();
    // The notice is sent in the colleague's name, built from the colleague's id, the org and the
    // display name.
    http::Caller actor;
    actor.user_id = colleague;
    actor.org_id = org;
    actor.username = std::string(kColleagueName);
    notifications::notify_vouchers_moved(sql, actor, batch, false);
  }
  return {};
}

}  // namespace tovrel::demo
