#pragma once
// Application configuration, fixed at build time.
#include <string_view>

namespace tovrel::host::config {

inline constexpr std::string_view product_name = "Tovrel Finance";
inline constexpr std::string_view version = "0.1.5";
inline constexpr std::string_view identifier = "com.tovrel.finance";
inline constexpr std::string_view long_description = "Tovrel Finance Desktop — 多账户结算 / 现金流 / 财务核算";
inline constexpr std::string_view window_label = "main";
inline constexpr std::string_view window_title = "Tovrel Finance — 多账户结算 · 现金流 · 财务核算";
inline constexpr int initial_width = 1280;
inline constexpr int initial_height = 800;
inline constexpr int min_width = 960;
inline constexpr int min_height = 600;
inline constexpr std::string_view deep_link_scheme = "tovrel-finance";

// The embedded interface is served from this private origin; pages from anywhere else get no bridge.
inline constexpr std::string_view asset_scheme = "tovrel";
inline constexpr std::string_view app_origin = "tovrel://app";
inline constexpr std::string_view start_url = "tovrel://app/index.html";

// Where the embedded interface sends its requests (its VITE_FINANCE_API_BASE, without the path): the
// content policy lets the page connect there, and a sign-on starts at its sign-on address.
#ifdef TOVREL_FINANCE_SERVICE_ORIGIN
inline constexpr std::string_view finance_service_origin = TOVREL_FINANCE_SERVICE_ORIGIN;
#else
inline constexpr std::string_view finance_service_origin = "http://127.0.0.1:8787";
#endif

// Development builds load the interface from the Vite server instead of the embedded table.
#ifdef TOVREL_DEV_SERVER_URL
inline constexpr std::string_view dev_server_url = TOVREL_DEV_SERVER_URL;
#else
inline constexpr std::string_view dev_server_url = "";
#endif

}  // namespace tovrel::host::config
