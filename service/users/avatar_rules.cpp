#include "users/avatar_rules.h"

namespace tovrel::users {

Result<std::string> check_avatar_upload(std::string_view bytes) {
  if (bytes.empty()) return make_error("invalid", "请选择头像图片");
  if (bytes.size() > kMaxAvatarBytes) return make_error("too_large", "头像图片不能超过 2MB");
  constexpr std::string_view png = "\x89PNG\r\n\x1a\n";
  constexpr std::string_view jpeg = "\xFF\xD8\xFF";
  if (bytes.starts_with(png)) return std::string("image/png");
  if (bytes.starts_with(jpeg)) return std::string("image/jpeg");
  return make_error("unsupported", "头像只支持 PNG 或 JPEG 图片");
}

Result<std::string> check_preset_url(std::string_view url) {
  if (url.empty()) return make_error("invalid", "缺少字段 presetUrl");
  if (url.size() > 2048) return make_error("invalid", "头像地址过长");
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return make_error("invalid", "头像地址不能包含空白或控制字符");
  const bool https = url.starts_with("https://") && url.size() > 8;
  const bool bundled = url.starts_with("tovrel://app/") && url.size() > 13;
  if (!https && !bundled) return make_error("invalid", "头像地址必须是 https 地址");
  return std::string(url);
}

}  // namespace tovrel::users
