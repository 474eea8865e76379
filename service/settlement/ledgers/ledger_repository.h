#pragma once
// The ad-invoice and channel-order ledgers in the database, scoped to one organisation.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "date.h"
#include "db/db.h"
#include "db/list_query.h"
#include "money.h"
#include "settlement/ledgers/ledger_rules.h"

namespace tovrel::settlement::ledgers {

struct AdInvoice {
  std::int64_t id = 0;
  std::string invoice_number, marketplace_name;
  std::optional<Date> billing_period_start, billing_period_end, issue_date, due_date;
  Money amount;
  std::string currency = "USD";
  std::string status{kDefaultInvoiceStatus};
  std::string notes;
};

struct InvoiceFilter {
  std::optional<std::string> search;  // invoice number or marketplace, literally
  std::optional<std::string> status;
};

struct ChannelOrder {
  std::int64_t id = 0;
  std::string channel{kDefaultChannel};
  std::string order_no, marketplace_name;
  Date order_date;
  Money amount;
  std::string currency = "USD";
  Money fee, net;
  std::string status{kDefaultOrderStatus};
  std::string settle_status{kDefaultSettleStatus};
  std::string remark;
};

// Orders of one channel, currency and day summed: the summary converts each at its day's rate.
struct OrderSums {
  std::string channel, currency;
  Date day;
  std::int64_t count = 0;
  Money amount, fee, net;
};

class LedgerRepository {
 public:
  explicit LedgerRepository(db::Sql& sql) : sql_(sql) {}

  Result<std::int64_t> count_invoices(std::int64_t org_id, const InvoiceFilter& f);
  // Latest issue first; invoices without an issue date last.
  Result<std::vector<AdInvoice>> invoices(std::int64_t org_id, const InvoiceFilter& f, const db::Paging& paging);
  Result<std::optional<AdInvoice>> invoice(std::int64_t org_id, std::int64_t id);
  // Whether another invoice of the organisation (not `except_id`) has the number.
  Result<bool> invoice_number_taken(std::int64_t org_id, const std::string& number, std::int64_t except_id);
  Result<std::int64_t> add_invoice(std::int64_t org_id, const AdInvoice& i, std::int64_t user_id, std::int64_t now_ms);
  Result<void> update_invoice(std::int64_t org_id, const AdInvoice& i, std::int64_t now_ms);
  Result<void> delete_invoice(std::int64_t org_id, std::int64_t id);

  Result<std::int64_t> count_orders(std::int64_t org_id, const std::optional<std::string>& search);
  // Latest order first; search matches the order number or the channel, literally.
  Result<std::vector<ChannelOrder>> orders(std::int64_t org_id, const std::optional<std::string>& search, const db::Paging& paging);
  Result<std::optional<ChannelOrder>> order(std::int64_t org_id, std::int64_t id);
  Result<std::int64_t> add_order(std::int64_t org_id, const ChannelOrder& o, std::int64_t user_id, std::int64_t now_ms);
  Result<void> update_order(std::int64_t org_id, const ChannelOrder& o, std::int64_t now_ms);
  Result<void> delete_order(std::int64_t org_id, std::int64_t id);
  Result<std::vector<OrderSums>> order_sums(std::int64_t org_id);

  // The invoices billing any day in [from, to) that profit counts (invoices_not_deducted over the
  // organisation's stores and the settlement lines' advertising days).
  Result<std::vector<InvoiceCharge>> profit_invoices(std::int64_t org_id, const Date& from, const Date& to);

 private:
  db::Sql& sql_;
};

}  // namespace tovrel::settlement::ledgers
