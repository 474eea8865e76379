/*
 * Seeds the demo organization with three monthly bills and the purchase orders they are reconciled
 * against. Each month builds ten order lines from rotating items, plus refund lines, a repayment
 * and a recharge refund. Each order gets a purchase order and payments shaped by the fault at its
 * position, and replace_bill then stores the month's bill. December adds only purchase orders with
 * their payments. All values follow from loop indices, and the first failing call's error is
 * returned.
 */
#include "recon/demo_recon.h"

#include <cstdio>
#include <string>

#include "recon/recon_repository.h"

namespace tovrel::recon {

namespace {

struct Item {
  const char *name, *sku, *supplier;
  // Price per unit in cents.
  std::int64_t unit_cents;
};
const Item kItems[] = {
    {"北欧木质台灯", "TH-LAMP-01", "义乌市明灯照明厂", 4850},   {"陶瓷马克杯 12oz", "TH-MUG-12", "潮州瓷韵陶瓷有限公司", 1260},
    {"双人速开帐篷", "TO-TENT-02", "宁波野趣户外用品厂", 16800}, {"充电露营灯", "TO-LAMP-07", "义乌市明灯照明厂", 3520},
    {"竹制砧板三件套", "TK-BOARD-02", "安吉竹之源家居", 2830},   {"大马士革主厨刀", "TK-KNIFE-05", "阳江锋尚刀具厂", 9600},
};

// How an order of the demo bills stands against its purchase order.
enum class Fault { none, cent, no_order, paid_differs, refund_differs, unpaid, refund_ok };

// Zero-pads to two digits; b holds two digits and the terminator.
std::string two(int v) {
  char b[4];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

}  // namespace

Result<void> seed_demo_recon(db::Sql& sql, const demo::DemoOrgs& orgs, std::int64_t now_ms) {
  const std::int64_t org = orgs.demo_org_id;
  // Bills of September to November 2026, each closing on the month's last day and repaid on the
  // 15th after it; exported the morning after closing (times are China time).
  struct Month {
    int month, last_day;
  };
  const Month months[] = {{9, 30}, {10, 31}, {11, 30}};
  // Indexed by order position k, so each month repeats the same pattern. k 1 is a cent off, 3 a
  // matching refund, 4 unpaid, 5 without a purchase order, 6 underpaid, and 7 a differing refund.
  const Fault faults[] = {Fault::none, Fault::cent, Fault::none, Fault::refund_ok, Fault::unpaid,
                          Fault::no_order, Fault::paid_differs, Fault::refund_differs, Fault::none, Fault::none};
  ReconRepository repo(sql);
  // Counts across all months and December, so purchase numbers never repeat.
  int po_no = 0;
  for (int mi = 0; mi < 3; ++mi) {
    const auto [month, last] = months[mi];
    const std::string ym = "2026-" + two(month);
    Bill bill;
    bill.header.post_date = ym + "-" + two(last);
    bill.header.account = "tovrel_trading";
    bill.header.pay_date = (month == 12 ? std::string("2027-01") : "2026-" + two(month + 1)) + "-15";
    // Repayment is due on the 15th of the next month; the export comes the 1st of the next month
    // at 09:30 plus the month index in minutes.
    bill.header.load_ms = *china_ms((month == 12 ? std::string("2027-01") : "2026-" + two(month + 1)) + "-01 09:3" + std::to_string(mi) + ":00");
    std::int64_t credited = 0;
    for (int k = 0; k < 10; ++k) {
      const Item& item = kItems[(k + mi) % 6];
      // Takes values from 20 to 60 in steps of 10; k 1 in September gives 20 + 10 × 2 = 40.
      const std::int64_t qty = 20 + 10 * ((k * 7 + mi) % 5);
      const std::int64_t paid = item.unit_cents * qty;
      // September's first order gives "260916880137".
      const std::string order_id = "26" + two(month) + "1688" + two(k + 1) + std::to_string(3 + mi) + "7";
      // Days 2 to 20, so day + 3 and day + 4 stay inside every month.
      const int day = 2 + k * 2;
      BillLine line;
      line.kind = LineKind::order;
      line.order_id = order_id;
      line.name = item.name + std::string(" ") + std::to_string(qty) + "件";
      line.time_ms = china_ms(ym + "-" + two(day) + " 1" + std::to_string(k % 10) + ":2" + std::to_string(mi) + ":05");
      line.amount = Money{paid};
      line.confirm_amount = Money{paid};
      line.confirm_ms = china_ms(ym + "-" + two(day + 3) + " 16:05:00");
      line.pay_type = "先采后付";
      const Fault fault = faults[k];
      const bool refunded = fault == Fault::refund_ok || fault == Fault::refund_differs;
      // Two units refunded. k 3 in September is item 3 at 3520, so 7040 cents.
      const std::int64_t refund = refunded ? item.unit_cents * 2 : 0;
      line.return_type = refunded ? "是" : "否";
      if (refunded) {
        line.return_amount = Money{refund};
        line.confirm_amount = Money{paid - refund};
        BillLine back;
        back.kind = LineKind::returnorder;
        back.order_id = order_id;
        back.name = line.name;
        back.amount = Money{paid};
        back.time_ms = china_ms(ym + "-" + two(day + 4) + " 11:00:00");
        back.return_amount = Money{refund};
        back.return_type = "仅退款";
        back.return_to = "信用账户";
        bill.lines.push_back(back);
      }
      credited += paid - refund;
      // Refund lines were pushed to the end, so inserting at k keeps the ten order lines first, in
      // order.
      bill.lines.insert(bill.lines.begin() + k, line);
      // The bill keeps the order, but nothing on the purchase side matches it.
      if (fault == Fault::no_order) continue;

      NewPurchaseOrder po;
      // ym.substr(2, 2) is "26", giving for example "PO2609-01".
      po.purchase_no = "PO" + ym.substr(2, 2) + two(month) + "-" + two(++po_no);
      po.alibaba_order_id = order_id;
      po.warehouse = k % 2 ? "深圳龙华自营仓" : "义乌自营仓";
      po.product_name = item.name;
      po.sku = item.sku;
      po.supplier = item.supplier;
      po.payment_method = "1688 先采后付";
      po.quantity = qty;
      // The two refunded units count as not received.
      po.received = qty - (refunded ? 2 : 0);
      po.received_day = ym + "-" + two(day + 3);  // in on the day the order was confirmed received
      po.order_cents = paid;
      po.paid = fault != Fault::unpaid;
      auto id = save_purchase_order(sql, org, po, now_ms);
      if (!id) return id.error();
      // An unpaid order keeps its purchase order with paid false and gets no payment.
      if (fault == Fault::unpaid) continue;
      std::int64_t recorded = paid;
      if (fault == Fault::cent) recorded = paid - 1;
      if (fault == Fault::paid_differs) recorded = paid - 5000;
      NewPayment pay{"货款", ym + "-" + two(day), recorded, "王磊", ""};
      if (auto made = add_payment(sql, org, *id, pay); !made) return made.error();
      if (refunded) {
        // Refunds are stored as negative payments; the differing case records half.
        const std::int64_t back = fault == Fault::refund_differs ? refund / 2 : refund;
        NewPayment r{"退款", ym + "-" + two(day + 4), -back, "王磊", "供应商退回两件货款"};
        if (auto made = add_payment(sql, org, *id, r); !made) return made.error();
      }
    }
    bill.header.amount = Money{credited};
    bill.header.quantity = 10;
    BillLine repay;
    repay.kind = LineKind::pay;
    repay.time_ms = china_ms(ym + "-15 10:00:00");
    repay.method = "支付宝";
    repay.pay_type = "主动还款";
    // Half of the credited total, rounded down by integer division.
    repay.amount = Money{credited / 2};
    bill.lines.push_back(repay);
    BillLine recharge;
    recharge.kind = LineKind::returnpay;
    recharge.time_ms = china_ms(ym + "-20 14:30:00");
    recharge.amount = Money{1200 + 100 * mi};
    recharge.return_type = "支付宝余额";
    recharge.number = "20262" + two(month) + "0000" + std::to_string(8843 + mi);
    bill.lines.push_back(recharge);
    if (auto made = repo.replace_bill(org, orgs.demo_admin_id, bill, "demo", now_ms); !made) return made.error();
  }
  // December's purchase orders, whose bill is the sample file scripts/alibaba-bill writes: one
  // agrees, one differs in the amount paid, one in the refund, one is still unpaid, one is a cent off;
  // the bill's fifth order has no purchase order at all.
  struct December {
    const char* order_id;
    int item;
    std::int64_t qty, order_cents, paid_cents, refund_cents;
    bool paid;
  };
  // Each row gives the purchase order and the payment and refund recorded for one December order.
  // Order ...05 has no row, as the bill's fifth order has none.
  const December december[] = {
      {"2612168801", 0, 30, 145550, 145550, 0, true},  {"2612168802", 1, 50, 63000, 60000, 0, true},
      {"2612168803", 2, 10, 168000, 168000, 16800, true}, {"2612168804", 3, 40, 140800, 0, 0, false},
      {"2612168806", 5, 5, 48000, 48001, 0, true},
  };
  for (const auto& d : december) {
    const Item& item = kItems[d.item];
    NewPurchaseOrder po;
    po.purchase_no = std::string("PO2612-") + two(++po_no);
    po.alibaba_order_id = d.order_id;
    po.warehouse = "深圳龙华自营仓";
    po.product_name = item.name;
    po.sku = item.sku;
    po.supplier = item.supplier;
    po.payment_method = "1688 先采后付";
    po.quantity = d.qty;
    po.order_cents = d.order_cents;
    po.paid = d.paid;
    auto id = save_purchase_order(sql, org, po, now_ms);
    if (!id) return id.error();
    // A zero amount records no payment, which leaves the unpaid order with none.
    if (d.paid_cents > 0) {
      if (auto made = add_payment(sql, org, *id, {"货款", "2026-12-03", d.paid_cents, "王磊", ""}); !made) return made.error();
    }
    if (d.refund_cents > 0) {
      if (auto made = add_payment(sql, org, *id, {"退款", "2026-12-07", -d.refund_cents, "王磊", "供应商退回一件货款"}); !made)
        return made.error();
    }
  }
  return {};
}

}  // namespace tovrel::recon
