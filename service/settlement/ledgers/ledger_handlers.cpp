// The two hand-kept ledgers' calls: ad invoices and channel orders, each a list, a save (new
// without an id, a change with one) and a delete, plus the orders' summary in US dollars. A save
// reads only the fields a user may change, so a body never sets an organisation or an id of
// another company's record.
#include "settlement/ledgers/ledger_routes.h"

#include <map>

#include "clock.h"
#include "errors.h"
#include "http/body.h"
#include "http/paging.h"
#include "http/reply.h"
#include "i18n.h"
#include "rates/rate_repository.h"
#include "settlement/ledgers/ledger_repository.h"

namespace tovrel::settlement::ledgers {

namespace {

using http::Caller;
using http::Request;
using http::Response;
using nlohmann::json;

using LedgerHandler = void (*)(Response&, const Caller&, db::Db&, const json& body);

// Every call here is a POST with a JSON object (an empty body reads as {}).
http::Handler ledger_call(db::Db& db, LedgerHandler inner) {
  // The handler holds db by reference, so the Db must outlive the router. A body that fails to
  // parse as JSON is answered with that error, and the inner handler never runs.
  return [&db, inner](const Request& req, Response& res, const Caller& caller) {
    auto body = http::json_body(req);
    if (!body) return http::reply_error(res, body.error());
    inner(res, caller, db, *body);
  };
}

// Lists read the "page" and "limit" keys, with 20 rows by default and a maximum of 200.
constexpr http::PagingRule kPaging{.page_key = "page", .size_key = "limit", .default_size = 20, .max_size = 200};
// Every summary figure is converted into this currency.
constexpr std::string_view kSummaryCurrency = "USD";

// Returns a reference to one static null value when the key is absent, so callers treat absent and
// null alike. Because the static lives for the whole program, the reference stays valid.
const json& field(const json& body, std::string_view key) {
  static const json none;
  auto it = body.find(key);
  return it == body.end() ? none : *it;
}

// An optional text, trimmed; absent, null and blank give "". The page leaves empty fields out of
// a saved record, so absent means cleared, not kept.
Result<std::string> trimmed_text(const json& body, std::string_view key, std::size_t max_length) {
  // The length limit goes to http::optional_text. value_or("") turns absent or null into an empty
  // string before trimming.
  auto text = http::optional_text(body, key, max_length);
  if (!text) return text.error();
  return http::trim(text->value_or(""));
}

// A blank search becomes no filter at all, rather than a search for an empty string.
Result<std::optional<std::string>> search_field(const json& body) {
  auto text = trimmed_text(body, "search", 100);
  if (!text) return text.error();
  return text->empty() ? std::optional<std::string>{} : std::optional<std::string>{*text};
}

// A blank currency defaults to USD. Any other text is accepted or refused by rates::currency_code,
// and its result is stored.
Result<std::string> currency_field(const json& body) {
  auto text = trimmed_text(body, "currency", 20);
  if (!text) return text.error();
  if (text->empty()) return std::string("USD");
  return rates::currency_code(*text);
}

// A missing day goes out as JSON null, not as an empty string.
json day_json(const std::optional<Date>& day) { return day ? json(day->to_string()) : json(nullptr); }

json invoice_json(const AdInvoice& i) {
  // Ids go out as strings, in the same form the save calls return them, and amounts use
  // Money::to_string.
  return {{"id", std::to_string(i.id)},
          {"invoiceNumber", i.invoice_number},
          {"marketplaceName", i.marketplace_name},
          {"billingPeriodStart", day_json(i.billing_period_start)},
          {"billingPeriodEnd", day_json(i.billing_period_end)},
          {"issueDate", day_json(i.issue_date)},
          {"dueDate", day_json(i.due_date)},
          {"amount", i.amount.to_string()},
          {"currency", i.currency},
          {"status", i.status},
          {"notes", i.notes}};
}

json order_json(const ChannelOrder& o) {
  return {{"id", std::to_string(o.id)},
          {"channel", o.channel},
          {"orderNo", o.order_no},
          {"marketplaceName", o.marketplace_name},
          {"orderDate", o.order_date.to_string()},
          {"amount", o.amount.to_string()},
          {"currency", o.currency},
          {"feeAmount", o.fee.to_string()},
          {"netAmount", o.net.to_string()},
          {"status", o.status},
          {"settleStatus", o.settle_status},
          {"remark", o.remark}};
}

// An id that is present but malformed returns optional_id's own error. An absent id is refused as
// invalid, because a delete needs a target.
Result<std::int64_t> required_id(const json& body) {
  auto id = http::optional_id(body, "id");
  if (!id) return id.error();
  if (!*id) return invalid(tr("缺少记录 id", "Missing record id"));
  return **id;
}

// ---- ad invoices ----------------------------------------------------------------------------

void handle_invoice_list(Response& res, const Caller& caller, db::Db& db, const json& body) {
  // The status filter is checked only when one is given; a blank status lists every status.
  InvoiceFilter f;
  auto search = search_field(body);
  if (!search) return http::reply_error(res, search.error());
  f.search = *search;
  auto status = trimmed_text(body, "status", 20);
  if (!status) return http::reply_error(res, status.error());
  if (!status->empty()) {
    if (!is_invoice_status(*status))
      return http::reply_error(res, 400, tr("发票状态须是 pending、paid 或 overdue", "The invoice status must be pending, paid or overdue"));
    f.status = *status;
  }
  auto paging = http::read_paging(body, kPaging);
  if (!paging) return http::reply_error(res, paging.error());
  LedgerRepository repo(db);
  // The total counts every match under the same filter, while rows holds only the requested page.
  // page_json puts both into the reply, with the rows under "records".
  auto total = repo.count_invoices(caller.org_id, f);
  if (!total) return http::reply_error(res, total.error());
  auto rows = repo.invoices(caller.org_id, f, *paging);
  if (!rows) return http::reply_error(res, rows.error());
  json records = json::array();
  for (const auto& i : *rows) records.push_back(invoice_json(i));
  http::reply_json(res, 200, http::page_json(std::move(records), *total, "records"));
}

// Reads only the fields a user may edit; the id and organisation are set elsewhere. Fields are
// read in order, and the first bad one returns its error.
Result<AdInvoice> invoice_from(const json& body) {
  AdInvoice i;
  auto number = record_number(field(body, "invoiceNumber"), tr("发票号", "Invoice no"));
  if (!number) return number.error();
  i.invoice_number = *number;
  auto marketplace = trimmed_text(body, "marketplaceName", 100);
  if (!marketplace) return marketplace.error();
  i.marketplace_name = *marketplace;
  // Member pointers let the four days share one read loop and one error label each. An absent day
  // leaves its member empty.
  const std::tuple<std::string_view, std::string, std::optional<Date> AdInvoice::*> days[] = {
      {"billingPeriodStart", tr("账期开始", "Billing period start"), &AdInvoice::billing_period_start},
      {"billingPeriodEnd", tr("账期结束", "Billing period end"), &AdInvoice::billing_period_end},
      {"issueDate", tr("开票日期", "Issue date"), &AdInvoice::issue_date},
      {"dueDate", tr("到期日期", "Due date"), &AdInvoice::due_date}};
  for (const auto& [key, label, member] : days) {
    auto day = ledger_day(field(body, key), label);
    if (!day) return day.error();
    i.*member = *day;
  }
  // Order is checked only when both ends are present. A period that starts and ends on the same
  // day passes.
  if (i.billing_period_start && i.billing_period_end && *i.billing_period_start > *i.billing_period_end)
    return invalid(tr("账期开始不能晚于账期结束", "The billing period cannot start after it ends"));
  auto amount = ledger_amount(field(body, "amount"), tr("金额", "Amount"));
  if (!amount) return amount.error();
  i.amount = *amount;
  auto currency = currency_field(body);
  if (!currency) return currency.error();
  i.currency = *currency;
  auto status = trimmed_text(body, "status", 20);
  if (!status) return status.error();
  if (!status->empty() && !is_invoice_status(*status))
    return invalid(tr("发票状态须是 pending、paid 或 overdue", "The invoice status must be pending, paid or overdue"));
  // A blank status falls back to kDefaultInvoiceStatus.
  i.status = status->empty() ? std::string(kDefaultInvoiceStatus) : *status;
  auto notes = trimmed_text(body, "notes", 500);
  if (!notes) return notes.error();
  i.notes = *notes;
  return i;
}

void handle_invoice_save(Response& res, const Caller& caller, db::Db& db, const json& body) {
  // The id is read before the fields. An absent id becomes 0, which the transaction below treats
  // as a new invoice.
  auto id = http::optional_id(body, "id");
  if (!id) return http::reply_error(res, id.error());
  auto invoice = invoice_from(body);
  if (!invoice) return http::reply_error(res, invoice.error());
  invoice->id = id->value_or(0);
  std::int64_t saved = 0;
  // The same conflict message serves both the number check inside the transaction and a duplicate
  // reported by the table's unique key.
  const auto taken_error = [&] { return conflict(tr("发票号已存在：", "The invoice number is already used: ") + invoice->invoice_number); };
  // The number is checked in the same transaction as the write; the table's unique key still
  // refuses a twin that a concurrent save slips in between, and is then told the same way.
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    LedgerRepository repo(tx);
    // The record's own id goes with the check (0 when new), so the invoice being changed can be
    // set apart from a real twin.
    auto taken = repo.invoice_number_taken(caller.org_id, invoice->invoice_number, invoice->id);
    if (!taken) return taken.error();
    if (*taken) return taken_error();
    // A nonzero id updates the record in place. saved is set first so the reply can carry the id,
    // because update_invoice returns none.
    if (invoice->id) {
      saved = invoice->id;
      return repo.update_invoice(caller.org_id, *invoice, now_ms());
    }
    auto made = repo.add_invoice(caller.org_id, *invoice, caller.user_id, now_ms());
    if (!made) return made.error();
    saved = *made;
    return {};
  });
  // An error with code "duplicate" is rewritten into the conflict message; any other error passes
  // through unchanged.
  if (!done) return http::reply_error(res, done.error().code == "duplicate" ? taken_error() : done.error());
  http::reply_json(res, 200, {{"id", std::to_string(saved)}});
}

void handle_invoice_delete(Response& res, const Caller& caller, db::Db& db, const json& body) {
  auto id = required_id(body);
  if (!id) return http::reply_error(res, id.error());
  // The caller's organisation goes with the id, so the repository can limit the delete to that
  // organisation's records.
  auto done = LedgerRepository(db).delete_invoice(caller.org_id, *id);
  if (!done) return http::reply_error(res, done.error());
  http::reply_no_content(res);
}

// ---- channel orders -------------------------------------------------------------------------

void handle_order_list(Response& res, const Caller& caller, db::Db& db, const json& body) {
  // Orders are filtered only by search, unlike invoices, which also filter by status.
  auto search = search_field(body);
  if (!search) return http::reply_error(res, search.error());
  auto paging = http::read_paging(body, kPaging);
  if (!paging) return http::reply_error(res, paging.error());
  LedgerRepository repo(db);
  auto total = repo.count_orders(caller.org_id, *search);
  if (!total) return http::reply_error(res, total.error());
  auto rows = repo.orders(caller.org_id, *search, *paging);
  if (!rows) return http::reply_error(res, rows.error());
  json records = json::array();
  for (const auto& o : *rows) records.push_back(order_json(o));
  http::reply_json(res, 200, http::page_json(std::move(records), *total, "records"));
}

// Holds counts and converted sums for the summary. The count is added plainly, while money goes
// through checked_add, so an overflow returns an error instead of wrapping.
struct Totals {
  std::int64_t count = 0;
  Money amount, fee, net;
  Result<void> add(std::int64_t n, Money a, Money f, Money t) {
    count += n;
    for (auto [sum, more] : {std::pair{&amount, a}, std::pair{&fee, f}, std::pair{&net, t}}) {
      auto next = checked_add(*sum, more);
      if (!next) return next.error();
      *sum = *next;
    }
    return {};
  }
  json to_json() const {
    return {{"orderCount", count}, {"totalAmount", amount.to_string()}, {"totalFee", fee.to_string()}, {"totalNet", net.to_string()}};
  }
};

// Each channel, currency and day's sums converted to dollars at that day's rate by the one rate
// function; a currency without a rate refuses the whole summary rather than count it 1:1.
void handle_order_summary(Response& res, const Caller& caller, db::Db& db, const json&) {
  json out;
  // Reading the grouped sums and converting them in one transaction keeps every rate lookup in the
  // same database view as the sums.
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    auto sums = LedgerRepository(tx).order_sums(caller.org_id);
    if (!sums) return sums.error();
    Totals all;
    std::map<std::string, Totals> by_channel;
    for (const auto& s : *sums) {
      // Amount, fee and net are each converted at the group's own day. For example, a EUR group is
      // converted three times at that day's EUR rate.
      Money usd[3];
      const Money native[3] = {s.amount, s.fee, s.net};
      for (int k = 0; k < 3; ++k) {
        auto converted = rates::convert(tx, caller.org_id, native[k], s.currency, kSummaryCurrency, s.day);
        // A currency or day without a rate aborts the whole summary with convert's error.
        if (!converted) return converted.error();
        usd[k] = *converted;
      }
      // Each group adds the same converted figures to the grand total and to its channel's total,
      // so the channel totals add up to the grand total.
      if (auto r = all.add(s.count, usd[0], usd[1], usd[2]); !r) return r;
      if (auto r = by_channel[s.channel].add(s.count, usd[0], usd[1], usd[2]); !r) return r;
    }
    out = all.to_json();
    out["currency"] = kSummaryCurrency;
    json channels = json::array();
    // std::map keeps channels sorted by name, so byChannel comes out in alphabetical order.
    for (const auto& [channel, t] : by_channel) {
      json c = t.to_json();
      c["channel"] = channel;
      channels.push_back(std::move(c));
    }
    out["byChannel"] = std::move(channels);
    return {};
  });
  if (!done) return http::reply_error(res, done.error());
  http::reply_json(res, 200, out);
}

void handle_order_save(Response& res, const Caller& caller, db::Db& db, const json& body) {
  auto id = http::optional_id(body, "id");
  if (!id) return http::reply_error(res, id.error());
  ChannelOrder o;
  auto channel = trimmed_text(body, "channel", 20);
  if (!channel) return http::reply_error(res, channel.error());
  // A blank channel is allowed here and replaced by kDefaultChannel just below.
  if (!channel->empty() && !is_channel(*channel))
    return http::reply_error(res, 400, tr("渠道须是 shopify、ebay、self、offline 或 other", "The channel must be shopify, ebay, self, offline or other"));
  o.channel = channel->empty() ? std::string(kDefaultChannel) : *channel;
  auto number = record_number(field(body, "orderNo"), tr("订单号", "Order No."));
  if (!number) return http::reply_error(res, number.error());
  o.order_no = *number;
  auto marketplace = trimmed_text(body, "marketplaceName", 100);
  if (!marketplace) return http::reply_error(res, marketplace.error());
  o.marketplace_name = *marketplace;
  auto day = ledger_day(field(body, "orderDate"), tr("下单日期", "Order Date"));
  if (!day) return http::reply_error(res, day.error());
  // An order is always on some day, which its dollar figure is converted at: without one it is
  // the service's local today, the day the user sees.
  o.order_date = day->value_or(today_local());
  // The amount has no value for blank, so ledger_amount's own rule decides a blank amount. A blank
  // fee or net becomes 0.
  const std::tuple<std::string_view, std::string, Money ChannelOrder::*, std::optional<Money>> amounts[] = {
      {"amount", tr("订单金额", "Amount"), &ChannelOrder::amount, std::nullopt},
      {"feeAmount", tr("费用", "Fee"), &ChannelOrder::fee, Money{0}},
      {"netAmount", tr("净额", "Net"), &ChannelOrder::net, Money{0}}};
  for (const auto& [key, label, member, when_blank] : amounts) {
    auto amount = ledger_amount(field(body, key), label, when_blank);
    if (!amount) return http::reply_error(res, amount.error());
    o.*member = *amount;
  }
  auto currency = currency_field(body);
  if (!currency) return http::reply_error(res, currency.error());
  o.currency = *currency;
  // The status is only trimmed here. Whether it is kept or defaulted depends on whether the order
  // is new.
  auto status = trimmed_text(body, "status", 20);
  if (!status) return http::reply_error(res, status.error());
  auto settle = trimmed_text(body, "settleStatus", 20);
  if (!settle) return http::reply_error(res, settle.error());
  if (!settle->empty() && !is_settle_status(*settle))
    return http::reply_error(res, 400, tr("结算状态须是 unsettled、settled 或 partial", "The settlement status must be unsettled, settled or partial"));
  o.settle_status = settle->empty() ? std::string(kDefaultSettleStatus) : *settle;
  auto remark = trimmed_text(body, "remark", 500);
  if (!remark) return http::reply_error(res, remark.error());
  o.remark = *remark;

  std::int64_t saved = 0;
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    LedgerRepository repo(tx);
    // Loading the existing order first turns an unknown id into not_found and supplies the status
    // to keep.
    if (*id) {
      auto existing = repo.order(caller.org_id, **id);
      if (!existing) return existing.error();
      if (!*existing) return not_found(tr("渠道订单不存在", "Channel order not found"));
      o.id = **id;
      // The form has no order status: a save without one keeps the order's own.
      o.status = status->empty() ? (*existing)->status : *status;
      saved = o.id;
      return repo.update_order(caller.org_id, o, now_ms());
    }
    // A new order with a blank status takes kDefaultOrderStatus.
    o.status = status->empty() ? std::string(kDefaultOrderStatus) : *status;
    auto made = repo.add_order(caller.org_id, o, caller.user_id, now_ms());
    if (!made) return made.error();
    saved = *made;
    return {};
  });
  // Errors pass through as they are; only invoice saves translate a duplicate into a conflict
  // message.
  if (!done) return http::reply_error(res, done.error());
  http::reply_json(res, 200, {{"id", std::to_string(saved)}});
}

void handle_order_delete(Response& res, const Caller& caller, db::Db& db, const json& body) {
  auto id = required_id(body);
  if (!id) return http::reply_error(res, id.error());
  auto done = LedgerRepository(db).delete_order(caller.org_id, *id);
  if (!done) return http::reply_error(res, done.error());
  http::reply_no_content(res);
}

}  // namespace

// All seven calls are POSTs wrapped by ledger_call, so every handler gets a parsed JSON body and
// the caller's organisation.
void register_ledger_routes(http::Router& router, db::Db& db) {
  router.post("finance/erp/ad-invoice/list", ledger_call(db, handle_invoice_list));
  router.post("finance/erp/ad-invoice/save", ledger_call(db, handle_invoice_save));
  router.post("finance/erp/ad-invoice/delete", ledger_call(db, handle_invoice_delete));
  router.post("finance/erp/channel-orders/list", ledger_call(db, handle_order_list));
  router.post("finance/erp/channel-orders/summary", ledger_call(db, handle_order_summary));
  router.post("finance/erp/channel-orders/save", ledger_call(db, handle_order_save));
  router.post("finance/erp/channel-orders/delete", ledger_call(db, handle_order_delete));
}

}  // namespace tovrel::settlement::ledgers
