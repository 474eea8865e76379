/*
 * Holds the standard chart as a constant table of code, name, type and direction, and derives the
 * full Subject records from it once. Level, parent code and leaf flag are not written in the table
 * but computed from the codes by the two-digits-per-level rule. A new sub-account therefore needs
 * only a new row placed after its parent, since the output keeps table order.
 */
#include "accounting/setup/chart_of_accounts.h"

#include <string_view>

namespace tovrel::accounting {

namespace {

// One row of the table; type and direction stay enums here and are cast to the ints Subject keeps
// (asset 1 to profit_and_loss 5, debit 1, credit 2).
struct Line {
  std::string_view code, name;
  SubjectType type;
  Direction direction;
};

using enum SubjectType;
using enum Direction;

// Codes grow by two digits a level (1002 → 100201 → 10020101), so a subject's parent is its code
// without the last two digits. Contra accounts (坏账准备, 累计折旧, …) carry the opposite direction.
constexpr Line kLines[] = {
    {"1001", "库存现金", asset, debit},
    {"1002", "银行存款", asset, debit},
    {"100201", "工商银行基本户", asset, debit},
    {"100202", "招商银行一般户", asset, debit},
    {"100203", "中国银行美元户", asset, debit},
    {"1012", "其他货币资金", asset, debit},
    {"101201", "PingPong", asset, debit},
    {"101202", "连连支付", asset, debit},
    {"101203", "Payoneer", asset, debit},
    {"1101", "交易性金融资产", asset, debit},
    {"1121", "应收票据", asset, debit},
    {"1122", "应收账款", asset, debit},
    {"112201", "亚马逊平台应收", asset, debit},
    {"112202", "其他客户", asset, debit},
    {"1123", "预付账款", asset, debit},
    {"1131", "应收股利", asset, debit},
    {"1132", "应收利息", asset, debit},
    {"1221", "其他应收款", asset, debit},
    {"1231", "坏账准备", asset, credit},
    {"1401", "材料采购", asset, debit},
    {"1402", "在途物资", asset, debit},
    {"1403", "原材料", asset, debit},
    {"1405", "库存商品", asset, debit},
    {"1406", "发出商品", asset, debit},
    {"1471", "存货跌价准备", asset, credit},
    {"1601", "固定资产", asset, debit},
    {"1602", "累计折旧", asset, credit},
    {"1604", "在建工程", asset, debit},
    {"1701", "无形资产", asset, debit},
    {"1702", "累计摊销", asset, credit},
    {"1801", "长期待摊费用", asset, debit},
    {"1811", "递延所得税资产", asset, debit},
    {"1901", "待处理财产损溢", asset, debit},

    {"2001", "短期借款", liability, credit},
    {"2201", "应付票据", liability, credit},
    {"2202", "应付账款", liability, credit},
    {"2203", "预收账款", liability, credit},
    {"2211", "应付职工薪酬", liability, credit},
    {"221101", "工资", liability, credit},
    {"221102", "社会保险费", liability, credit},
    {"221103", "住房公积金", liability, credit},
    {"2221", "应交税费", liability, credit},
    {"222101", "应交增值税", liability, credit},
    {"22210101", "进项税额", liability, credit},
    {"22210102", "销项税额", liability, credit},
    {"22210103", "转出未交增值税", liability, credit},
    {"222102", "未交增值税", liability, credit},
    {"222103", "应交企业所得税", liability, credit},
    {"222104", "应交个人所得税", liability, credit},
    {"222105", "应交城市维护建设税", liability, credit},
    {"222106", "应交教育费附加", liability, credit},
    {"2231", "应付利息", liability, credit},
    {"2232", "应付股利", liability, credit},
    {"2241", "其他应付款", liability, credit},
    {"2501", "长期借款", liability, credit},

    {"4001", "实收资本", equity, credit},
    {"4002", "资本公积", equity, credit},
    {"4101", "盈余公积", equity, credit},
    {"4103", "本年利润", equity, credit},
    {"4104", "利润分配", equity, credit},
    {"410401", "未分配利润", equity, credit},

    {"5001", "生产成本", cost, debit},
    {"5101", "制造费用", cost, debit},
    {"5301", "研发支出", cost, debit},

    {"6001", "主营业务收入", profit_and_loss, credit},
    {"6051", "其他业务收入", profit_and_loss, credit},
    {"6111", "投资收益", profit_and_loss, credit},
    {"6301", "营业外收入", profit_and_loss, credit},
    {"6401", "主营业务成本", profit_and_loss, debit},
    {"6402", "其他业务成本", profit_and_loss, debit},
    {"6403", "税金及附加", profit_and_loss, debit},
    {"6601", "销售费用", profit_and_loss, debit},
    {"660101", "平台佣金", profit_and_loss, debit},
    {"660102", "物流运费", profit_and_loss, debit},
    {"660103", "广告推广费", profit_and_loss, debit},
    {"660104", "仓储费", profit_and_loss, debit},
    {"660105", "销售人员薪酬", profit_and_loss, debit},
    {"660106", "其他销售费用", profit_and_loss, debit},
    {"6602", "管理费用", profit_and_loss, debit},
    {"660201", "管理人员薪酬", profit_and_loss, debit},
    {"660202", "办公费", profit_and_loss, debit},
    {"660203", "房租", profit_and_loss, debit},
    {"660204", "差旅费", profit_and_loss, debit},
    {"660205", "水电费", profit_and_loss, debit},
    {"660206", "折旧费", profit_and_loss, debit},
    {"660207", "其他管理费用", profit_and_loss, debit},
    {"6603", "财务费用", profit_and_loss, debit},
    {"660301", "利息收支", profit_and_loss, debit},
    {"660302", "汇兑损益", profit_and_loss, debit},
    {"660303", "手续费", profit_and_loss, debit},
    {"6711", "营业外支出", profit_and_loss, debit},
    {"6801", "所得税费用", profit_and_loss, debit},
};

// Walks the table in order, so each parent comes out before its children.
std::vector<Subject> build() {
  std::vector<Subject> out;
  for (const auto& line : kLines) {
    Subject s;
    s.code = line.code;
    s.name = line.name;
    // Four digits is level 1 and each two more add one: 1002 gives (4-4)/2+1 = 1, 100201 gives 2,
    // 22210101 gives (8-4)/2+1 = 3.
    s.level = static_cast<int>((line.code.size() - 4) / 2) + 1;
    // Level-1 subjects get parent code "0"; deeper ones drop their last two digits, so 22210101
    // has parent 222101.
    s.parent_code = s.level == 1 ? "0" : std::string(line.code.substr(0, line.code.size() - 2));
    s.type = static_cast<int>(line.type);
    s.direction = static_cast<int>(line.direction);
    // A subject stops being a leaf when any longer code begins with its code, such as 2221 because
    // of 222101; each row scans the whole table, which only happens once.
    for (const auto& other : kLines)
      if (other.code.size() > line.code.size() && other.code.starts_with(line.code)) s.is_leaf = false;
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace

const std::vector<Subject>& standard_chart() {
  // Built on the first call and shared by every later caller; the local static is initialised once
  // even under concurrent calls.
  static const std::vector<Subject> chart = build();
  return chart;
}

}  // namespace tovrel::accounting
