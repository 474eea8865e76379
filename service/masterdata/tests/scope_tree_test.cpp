/*
 * Unit tests for build_scope_tree on hand-made rows. They check grouping by platform in first-seen
 * order, the optional label, attached marketplaces and owners, the dropping of rows for unknown
 * shop ids, and an empty result when there are no shops.
 */
#include <gtest/gtest.h>

#include "masterdata/scope_tree.h"

namespace tovrel::masterdata {
namespace {

TEST(ScopeTree, GroupsStoresUnderTheirPlatformInOrderWithMarketplacesAndOwners) {
  // Shop 3 is amazon again after a walmart shop, so it must join the first platform rather than
  // start a third.
  const std::vector<ShopRow> shops = {{1, "amazon", "Amazon", "北美店"}, {2, "walmart", "", "沃尔玛店"}, {3, "amazon", "Amazon", "欧洲店"}};
  const std::vector<MarketplaceRow> markets = {{1, "ATVPDKIKX0DER", "美国站", "US", "USD"},
                                               {3, "A1PA6795UKMFR9", "德国站", "DE", "EUR"},
                                               {9, "X", "不存在的店的站点", "US", "USD"}};
  const std::vector<OwnerRow> owners = {{1, 7, "张伟"}, {3, 7, "张伟"}, {9, 8, "无店"}};

  const auto tree = build_scope_tree(shops, markets, owners);
  ASSERT_EQ(tree.size(), 2u);
  EXPECT_EQ(tree[0]["platformType"], "amazon");
  EXPECT_EQ(tree[0]["label"], "Amazon");
  EXPECT_FALSE(tree[1].contains("label")) << "an unnamed platform leaves the label to its id";
  ASSERT_EQ(tree[0]["shops"].size(), 2u);
  EXPECT_EQ(tree[0]["shops"][0]["id"], "1");
  EXPECT_EQ(tree[0]["shops"][1]["name"], "欧洲店");
  EXPECT_EQ(tree[0]["shops"][1]["marketplaces"][0],
            nlohmann::json({{"id", "A1PA6795UKMFR9"}, {"name", "德国站"}, {"countryCode", "DE"}, {"currencyCode", "EUR"}}));
  EXPECT_EQ(tree[0]["shops"][0]["owners"], nlohmann::json::parse(R"([{"id":"7","name":"张伟"}])"));
  EXPECT_TRUE(tree[1]["shops"][0]["marketplaces"].empty());
  EXPECT_EQ(tree.dump().find("不存在"), std::string::npos) << "rows of unknown stores are dropped";
}

TEST(ScopeTree, NoStoresIsAnEmptyList) {
  // A marketplace with no shop to attach to still yields an empty array.
  const auto tree = build_scope_tree({}, {{1, "X", "x", "US", "USD"}}, {});
  EXPECT_TRUE(tree.is_array());
  EXPECT_TRUE(tree.empty());
}

}  // namespace
}  // namespace tovrel::masterdata
