/*
 * Checks and normalizes language tags into the case the webview takes, and keeps the chosen tag in
 * a one-line file between runs. normalize_language_tag is the single gate: the reader falls back
 * to the default whenever the stored line fails it, and the writer stores only its output.
 */
#include "host/locale/interface_language.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <vector>

namespace tovrel::host {
namespace {

bool all_of(std::string_view text, int (*test)(int)) {
  return std::all_of(text.begin(), text.end(), [test](char c) { return test(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

std::optional<std::string> normalize_language_tag(std::string_view tag) {
  if (tag.empty() || tag.size() > 35) return std::nullopt;
  std::vector<std::string> parts;
  std::string part;
  for (char c : tag) {
    if (c == '-' || c == '_') {
      parts.push_back(std::move(part));
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  // The last part is pushed after the loop, so parts is never empty and front() is valid; a
  // leading, trailing or doubled separator leaves an empty part, which the subtag check refuses.
  parts.push_back(std::move(part));

  const std::string& language = parts.front();
  if (language.size() < 2 || language.size() > 3 || !all_of(language, std::isalpha)) return std::nullopt;
  std::string result;
  // Example: "ZH_hans_cn" splits into ZH, hans and cn and becomes "zh-Hans-CN"; the first subtag
  // stays lower case because the case rules apply only from i = 1.
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string subtag = parts[i];
    if (subtag.empty() || subtag.size() > 8 || !all_of(subtag, std::isalnum)) return std::nullopt;
    for (auto& c : subtag) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Regions are written in upper case ("CN"), scripts in title case ("Hans"), everything else lower.
    if (i > 0 && subtag.size() == 2 && all_of(subtag, std::isalpha)) {
      for (auto& c : subtag) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    } else if (i > 0 && subtag.size() == 4 && all_of(subtag, std::isalpha)) {
      subtag[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(subtag[0])));
    }
    if (i > 0) result.push_back('-');
    result += subtag;
  }
  return result;
}

std::string read_interface_language(const std::filesystem::path& file) noexcept {
  try {
    std::ifstream in(file);
    std::string text;
    // Only the first line is read; a missing file, an empty file or a line that is not a tag all
    // give the default.
    if (in && std::getline(in, text))
      if (auto tag = normalize_language_tag(text)) return *tag;
  } catch (const std::exception&) {
  }
  return std::string(default_interface_language);
}

Result<void> write_interface_language(const std::filesystem::path& file, std::string_view tag) noexcept {
  try {
    const auto normalized = normalize_language_tag(tag);
    if (!normalized) return make_error("invalid", "not a language tag: " + std::string(tag));
    std::filesystem::create_directories(file.parent_path());
    const auto temporary = std::filesystem::path(file).concat(".tmp");
    {
      std::ofstream out(temporary, std::ios::trunc);
      out << *normalized << "\n";
      // A temporary that could not be opened leaves the stream failed, so this check catches that
      // too, and the old file stays as it was.
      if (!out.flush()) return make_error("io", "cannot write " + temporary.string());
    }
    std::filesystem::rename(temporary, file);
    return {};
  } catch (const std::exception& e) {
    return make_error("io", e.what());
  }
}

}  // namespace tovrel::host
