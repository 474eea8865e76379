/*
 * Seeds a database with the demo organisations, their users and the demo business data. seed_demo
 * first counts organisations; when there are none it hashes the given or generated password and
 * creates every account in one transaction, then looks the accounts up again by company and
 * username to fill a DemoOrgs. If any account is missing it stops there; otherwise a password
 * given on a later start is hashed onto all three users. Then each step in seed_steps whose name
 * has no demo_seeds row runs its preparation against the database and its seeding in one
 * transaction that also writes that row, so a failed step leaves no row and is tried again on the
 * next start.
 */
#include "demo/demo_seed.h"

#include <chrono>
#include <functional>
#include <map>

#include "accounting/reports/report_repository.h"
#include "accounting/vouchers/demo_vouchers.h"
#include "code/demo_code_rules.h"
#include "demo/demo_activity.h"
#include "demo/demo_books.h"
#include "auth/crypto.h"
#include "auth/identity_repository.h"
#include "funds/demo_funds.h"
#include "funds/payments/demo_payments.h"
#include "funds/receipts/demo_receipts.h"
#include "masterdata/demo_masterdata.h"
#include "notifications/notification_repository.h"
#include "promotions/demo_promotions.h"
#include "rates/rate_routes.h"
#include "recon/demo_recon.h"
#include "settlement/demo_settlements.h"
#include "settlement/ledgers/ledger_routes.h"
#include "settlement/reports/demo_shipments.h"
#include "stock/demo_stock.h"

namespace tovrel::demo {

namespace {

// One demo login; the views point at literals, and scopes are the grants the user is created with.
struct AccountSpec {
  std::string_view company, username, display_name, email;
  std::vector<std::string> scopes;
  std::string_view note;
};

// Both product grants for the demo administrator; the second organisation exists so that refusals
// across organisations can be shown, and its viewer holds no grant so that the product gate can be.
const std::vector<AccountSpec>& account_specs() {
  // Built once, on first call. The order matters: find_demo_orgs fills its slots by index, so the
  // first entry's organisation becomes demo_org_id and the second's becomes second_org_id.
  static const std::vector<AccountSpec> specs = {
      {kDemoCompany, "admin", "演示管理员", "admin@demo.tovrel.example", {"platform:admin", "launcher:finance:read"},
       "administrator"},
      {kSecondCompany, "admin", "云帆财务", "finance@yunfan.tovrel.example", {"launcher:finance:read"},
       "second organisation"},
      {kSecondCompany, "viewer", "云帆访客", "viewer@yunfan.tovrel.example", {}, "no product access"},
  };
  return specs;
}

using SeedStep = std::function<Result<void>(db::Sql&, const DemoOrgs&, std::int64_t now_ms)>;
// Work a step needs done first in transactions of its own (figures it reads kept up to date).
using Preparation = std::function<Result<void>(db::Db&, const DemoOrgs&)>;

// A null prepare means the step needs nothing done before its own transaction.
struct Step {
  std::string_view name;
  SeedStep run;
  Preparation prepare = nullptr;
};

// Areas append their demo data here, each under a new name; never rename a step that shipped. A
// fresh database runs them in this order, so a step comes after the steps whose data it reads.
const std::vector<Step>& seed_steps() {
  // Steps run top to bottom. books_from_documents sits after the settlement, fund and receipt
  // steps, whose documents it turns into vouchers.
  static const std::vector<Step> steps = {
      {"welcome_notifications",
       [](db::Sql& sql, const DemoOrgs& orgs, std::int64_t now) -> Result<void> {
         notifications::NotificationRepository repo(sql);
         // One welcome per organisation, sent to its administrator only; the viewer gets none.
         for (auto [org, user] : {std::pair{orgs.demo_org_id, orgs.demo_admin_id},
                                  std::pair{orgs.second_org_id, orgs.second_admin_id}}) {
           notifications::Notification n;
           n.title = "欢迎使用 Tovrel Finance";
           n.body = "这是演示企业。可在右上角的消息中心查看和管理通知。";
           n.category = "system";
           n.type = "system.welcome";
           n.created_at_ms = now;
           // An error here leaves the step without its demo_seeds row, because seed_demo returns
           // before the insert.
           if (auto made = repo.create(org, user, n); !made) return made.error();
         }
         return {};
       }},
      {"masterdata_lists", masterdata::seed_demo_masterdata},
      {"accounting_books_and_vouchers", accounting::seed_demo_accounting},
      {"report_templates", accounting::seed_demo_report_templates},
      {"fund_journal_year", funds::seed_demo_funds},
      {"payment_platform_accounts", funds::seed_demo_payment_platforms},
      {"payment_requests_months", funds::seed_demo_payment_requests},
      {"exchange_rates_two_years", rates::seed_demo_rates},
      {"amazon_settlements_two_years", settlement::seed_demo_settlements},
      {"supply_shipments_months", settlement::reports::seed_demo_shipments},
      {"settlement_ad_invoices_and_channel_orders", settlement::ledgers::seed_demo_ledgers},
      {"alibaba_bills_and_purchase_orders", recon::seed_demo_recon},
      {"payment_supplier_banks", funds::seed_demo_supplier_banks},
      {"amazon_coupons_and_promotions", promotions::seed_demo_promotions},
      {"stock_batches_and_shipments", stock::seed_demo_stock},
      {"code_rules_examples", code::seed_demo_code_rules},
      {"settlement_payouts_matched", funds::seed_demo_settlement_payouts},
      {"receipts_months", funds::seed_demo_receipts},
      {"books_from_documents", seed_demo_books, prepare_demo_books},
      {"colleague_activity_notifications", seed_demo_colleague_activity},
  };
  return steps;
}

// Returns an empty optional as soon as one of the three logins is not found, and passes lookup
// errors through. The viewer's organisation is not read; the specs put it in the second company.
Result<std::optional<DemoOrgs>> find_demo_orgs(db::Sql& sql) {
  DemoOrgs orgs;
  std::int64_t* slots[] = {&orgs.demo_admin_id, &orgs.second_admin_id, &orgs.second_viewer_id};
  const auto& specs = account_specs();
  for (std::size_t i = 0; i < specs.size(); ++i) {
    auto who = auth::find_identity_by_login(sql, std::string(specs[i].company), std::string(specs[i].username));
    if (!who) return who.error();
    if (!*who) return std::optional<DemoOrgs>{};
    *slots[i] = (*who)->user.id;
    if (i == 0) orgs.demo_org_id = (*who)->org.id;
    if (i == 1) orgs.second_org_id = (*who)->org.id;
  }
  return std::optional<DemoOrgs>{orgs};
}

}  // namespace

// noexcept: any exception thrown by account creation or by a step is turned into an "internal"
// error.
Result<SeedOutcome> seed_demo(db::Db& db, const std::optional<std::string>& password, std::int64_t now_ms) noexcept {
  try {
    SeedOutcome outcome;
    // The account list is always filled, whether or not this start created the accounts.
    for (const auto& s : account_specs()) outcome.accounts.push_back({std::string(s.company), std::string(s.username), std::string(s.note)});

    auto any = db.query_one("SELECT COUNT(*) FROM organizations");
    if (!any) return any.error();
    // Counts every organisation, not only the demo ones, so a database holding any organisation
    // never gets the demo accounts created.
    const bool first_start = (*any)->integer(0) == 0;

    if (first_start) {
      // When none is given, a 16-character password is drawn from the listed alphabet. It is
      // hashed once and that one hash goes to all three users.
      const std::string chosen = password ? *password : auth::random_text(16, "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789");
      auto hash = auth::hash_password(chosen);
      if (!hash) return hash.error();
      // org_ids makes each company only once, so both second-company users join the same
      // organisation.
      auto made = db.transaction([&](db::Sql& tx) -> Result<void> {
        std::map<std::string_view, std::int64_t> org_ids;
        for (const auto& s : account_specs()) {
          if (!org_ids.contains(s.company)) {
            auto org = auth::create_organization(tx, std::string(s.company), now_ms);
            if (!org) return org.error();
            org_ids[s.company] = *org;
          }
          auto user = auth::create_user(tx, org_ids[s.company],
                                        {std::string(s.username), std::string(s.display_name), std::string(s.email), *hash, s.scopes},
                                        now_ms);
          if (!user) return user.error();
        }
        return {};
      });
      if (!made) return made.error();
      outcome.created_accounts = true;
      // Only a generated password is returned for printing; a password the caller supplied is
      // never echoed back.
      if (!password) outcome.printed_password = chosen;
    }

    auto orgs = find_demo_orgs(db);
    if (!orgs) return orgs.error();
    // An installation whose demo accounts were removed or renamed is left as its owners made it.
    if (!*orgs) return outcome;

    // Only on later starts, since on the first start the accounts were just created with this
    // password.
    if (password && !first_start) {
      auto hash = auth::hash_password(*password);
      if (!hash) return hash.error();
      for (std::int64_t id : {(*orgs)->demo_admin_id, (*orgs)->second_admin_id, (*orgs)->second_viewer_id})
        if (auto set = auth::set_password_hash(db, id, *hash); !set) return set.error();
    }

    for (const auto& [name, step, prepare] : seed_steps()) {
      auto done = db.query_one("SELECT 1 FROM demo_seeds WHERE name = ?", name);
      if (!done) return done.error();
      if (*done) continue;
      const auto started = std::chrono::steady_clock::now();
      // Preparation runs before, and outside, the step's transaction. If it fails, seeding stops
      // and later steps do not run, but whatever the preparation had already committed stays.
      if (prepare)
        if (auto ready = prepare(db, **orgs); !ready)
          return make_error(ready.error().code, "demo step " + std::string(name) + ": " + ready.error().message);
      auto ran = db.transaction([&](db::Sql& tx) -> Result<void> {
        if (auto r = step(tx, **orgs, now_ms); !r) return r;
        auto noted = tx.execute("INSERT INTO demo_seeds (name, applied_at) VALUES (?, ?)", name, now_ms);
        if (!noted) return noted.error();
        return {};
      });
      // The error is prefixed with the step's name. Steps recorded earlier stay recorded, and
      // later steps wait for the next start.
      if (!ran) return make_error(ran.error().code, "demo step " + std::string(name) + ": " + ran.error().message);
      // The time measured includes the preparation.
      const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
      outcome.steps_run.push_back({std::string(name), took.count()});
    }
    return outcome;
  } catch (const std::exception& e) {
    return make_error("internal", e.what());
  }
}

}  // namespace tovrel::demo
