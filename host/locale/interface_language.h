#pragma once
// The interface language as the webview needs it: date, month and time fields and navigator.language
// follow the webview's preferred language, not the page's lang attribute, so the host hands the
// interface's choice on to the webview and remembers it for the next start.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tovrel::host {

/** The interface's default language, used until the page says otherwise. */
inline constexpr std::string_view default_interface_language = "zh-CN";

/**
 * A language tag in the form the webview takes ("zh-CN", "en-US", "de"): language subtag in lower
 * case, a two-letter region in upper case, "_" read as "-". Anything that is not a plain tag is refused.
 */
std::optional<std::string> normalize_language_tag(std::string_view tag);

/** The language remembered from the last run, or the default when none is stored or it is unreadable. */
std::string read_interface_language(const std::filesystem::path& file) noexcept;

/** Remembers the language for the next start (written through a rename, so a crash never leaves half a tag). */
Result<void> write_interface_language(const std::filesystem::path& file, std::string_view tag) noexcept;

}  // namespace tovrel::host
