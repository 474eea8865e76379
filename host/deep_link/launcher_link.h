#pragma once
// The one address of the maker's launcher the interface may hand to the system: the upgrade of a
// product. Any other address of that scheme, and every other scheme, is never opened from here.
#include <string_view>

namespace tovrel::host::deep_link {

inline constexpr std::string_view kLauncherScheme = "tovrel-launcher";

/** True for an address whose scheme is the launcher's (letter case aside), allowed or not. */
bool is_launcher_scheme(std::string_view url);

/** True only for "tovrel-launcher://product/{id}?action=upgrade" with a plain product id. */
bool is_launcher_upgrade_address(std::string_view url);

}  // namespace tovrel::host::deep_link
