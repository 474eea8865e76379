/*
 * Checks two predicates on launcher addresses: whether a URL uses the launcher scheme, and whether
 * it is exactly the upgrade address the program may open. Each row gives both expectations, so
 * rows with the right scheme but the wrong shape show where the two answers part.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/deep_link/launcher_link.h"

using namespace tovrel::host::deep_link;

namespace {

// scheme is the expected answer of is_launcher_scheme, and allowed that of
// is_launcher_upgrade_address.
struct Case {
  const char* name;
  std::string url;
  bool scheme;
  bool allowed;
};

// Only the scheme (in any case), host "product", one path segment of letters, digits, '.', '-' or
// '_', and the sole query pair "action=upgrade" are accepted. The length 50 keeps both NULs after
// the 48-character address, since building from the literal alone would stop at the first NUL.
TEST(LauncherLink, OnlyTheUpgradeAddressIsOpened) {
  const Case cases[] = {
      {"the upgrade address", "tovrel-launcher://product/finance?action=upgrade", true, true},
      {"scheme letter case", "TOVREL-LAUNCHER://product/finance?action=upgrade", true, true},
      {"another product id", "tovrel-launcher://product/launcher-2.x_beta?action=upgrade", true, true},
      {"another action", "tovrel-launcher://product/finance?action=uninstall", true, false},
      {"a second query pair", "tovrel-launcher://product/finance?action=upgrade&then=run", true, false},
      {"no query", "tovrel-launcher://product/finance", true, false},
      {"a fragment", "tovrel-launcher://product/finance?action=upgrade#x", true, false},
      {"another host", "tovrel-launcher://exec/finance?action=upgrade", true, false},
      {"a deeper path", "tovrel-launcher://product/finance/run?action=upgrade", true, false},
      {"an encoded slash", "tovrel-launcher://product/a%2Fb?action=upgrade", true, false},
      {"a space in the id", "tovrel-launcher://product/a b?action=upgrade", true, false},
      {"no id", "tovrel-launcher://product/?action=upgrade", true, false},
      {"a dot segment", "tovrel-launcher://product/..?action=upgrade", true, false},
      // The address reaches the launcher as written, so what the URL reader drops or resolves counts.
      {"a resolved dot segment", "tovrel-launcher://product/run/../finance?action=upgrade", true, false},
      {"an encoded dot segment", "tovrel-launcher://product/%2e%2e/finance?action=upgrade", true, false},
      {"a tab inside", "tovrel-launcher://product/fin\tance?action=upgrade", true, false},
      {"a trailing line break", "tovrel-launcher://product/finance?action=upgrade\n", true, false},
      {"trailing NUL bytes", std::string("tovrel-launcher://product/finance?action=upgrade\0\0", 50), true, false},
      {"a leading blank", " tovrel-launcher://product/finance?action=upgrade", true, false},
      {"credentials", "tovrel-launcher://user@product/finance?action=upgrade", true, false},
      {"a port", "tovrel-launcher://product:8/finance?action=upgrade", true, false},
      {"the program's own scheme", "tovrel-finance://product/finance?action=upgrade", false, false},
      {"a lookalike scheme", "tovrel-launcherx://product/finance?action=upgrade", false, false},
      {"a web address", "https://example.test/product/finance?action=upgrade", false, false},
      {"a file", "file:///usr/bin/env", false, false},
      {"not a URL", "product/finance?action=upgrade", false, false},
  };
  // Both predicates run on every row, so a refused address of the right scheme still has to pass
  // the scheme test.
  for (const auto& c : cases) {
    EXPECT_EQ(is_launcher_scheme(c.url), c.scheme) << c.name;
    EXPECT_EQ(is_launcher_upgrade_address(c.url), c.allowed) << c.name;
  }
}

}  // namespace
