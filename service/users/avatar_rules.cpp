/*
 * Validates a new avatar before anything is stored: an upload by its size and its leading bytes,
 * and a preset address by its length, its characters and its scheme.
 */
#include "users/avatar_rules.h"

#include "i18n.h"

namespace tovrel::users {

Result<std::string> check_avatar_upload(std::string_view bytes) {
  // Checks run in order, so an empty upload is "invalid" before size or type are looked at.
  if (bytes.empty()) return make_error("invalid", tr("请选择头像图片", "Please choose a profile picture"));
  if (bytes.size() > kMaxAvatarBytes)
    return make_error("too_large", tr("头像图片不能超过 2MB", "The profile picture must not be larger than 2 MB"));
  // The fixed leading signature bytes of each format; the type is taken from these, not from
  // anything the uploader declared.
  constexpr std::string_view png = "\x89PNG\r\n\x1a\n";
  constexpr std::string_view jpeg = "\xFF\xD8\xFF";
  if (bytes.starts_with(png)) return std::string("image/png");
  if (bytes.starts_with(jpeg)) return std::string("image/jpeg");
  return make_error("unsupported", tr("头像只支持 PNG 或 JPEG 图片", "Profile pictures must be PNG or JPEG images"));
}

Result<std::string> check_preset_url(std::string_view url) {
  if (url.empty()) return make_error("invalid", tr("缺少字段 presetUrl", "Missing field presetUrl"));
  if (url.size() > 2048) return make_error("invalid", tr("头像地址过长", "The picture address is too long"));
  // Bytes up to 0x20 cover space and every control character, and 0x7f is DEL; bytes above 0x7f
  // are allowed.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f)
      return make_error("invalid", tr("头像地址不能包含空白或控制字符",
                                      "The picture address must not contain spaces or control characters"));
  const bool https = url.starts_with("https://") && url.size() > 8;
  const bool bundled = url.starts_with("tovrel://app/") && url.size() > 13;
  if (!https && !bundled)
    return make_error("invalid", tr("头像地址必须是 https 地址", "The picture address must be an https address"));
  return std::string(url);
}

}  // namespace tovrel::users
