#pragma once
// Where the window's page may go. The window shows the program and nothing else: its own pages, and,
// while the user signs on, the provider's pages that the service sends it to. Any other web address
// goes to the system's browser, and every other kind of address is dropped. Plain text in, a verdict
// out; the webview side is in platform/gtk/.
#include <string>
#include <string_view>

namespace tovrel::host {

enum class NavigationVerdict {
  load,            // the window goes there
  open_in_system,  // the system's default handler opens it; the window stays
  drop,            // nothing happens
};

struct NavigationPlaces {
  std::string app_origin;      // "tovrel://app"
  std::string service_origin;  // the finance service, whose sign-on start leads to the provider
};

/**
 * Decides one main-frame navigation (a link, a script, a redirect, the context menu's Open Link).
 * `in_sign_on` is the window's state: it starts at the service's sign-on address and ends when the
 * window is back on its own pages.
 */
NavigationVerdict decide_navigation(std::string_view url, const NavigationPlaces& places, bool& in_sign_on);

/**
 * True for what the system may be asked to open: http and https addresses, tel:, and mailto: with no
 * header but to, cc, subject and body (a mail program may take "attach" or others as orders).
 */
bool is_openable_address(std::string_view url);

}  // namespace tovrel::host
