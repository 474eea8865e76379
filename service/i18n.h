#pragma once
// The language of the messages a caller reads. The interface sends its language with every call
// (Accept-Language); refusals, file headers and names the service makes follow it, Chinese when
// the caller states none.
//
// Messages are written where they arise, in both languages at once: tr("凭证不存在", "Voucher
// not found"). The router sets the request's language on the thread that answers it, so rules and
// repositories need no language parameter and stay plain functions.
#include <string>
#include <string_view>

namespace tovrel {

enum class Language { zh, en };

// The caller's preference from an Accept-Language value: English only when English is preferred
// to Chinese ("en-US", "en;q=0.9, zh;q=0.5"); anything else, or nothing, is Chinese.
Language language_from_accept(std::string_view header) noexcept;

// The language of the request this thread is answering; Chinese outside any request.
Language request_language() noexcept;
void set_request_language(Language language) noexcept;

// The text for the request's language.
inline std::string tr(std::string_view zh, std::string_view en) {
  return std::string(request_language() == Language::en ? en : zh);
}

}  // namespace tovrel
