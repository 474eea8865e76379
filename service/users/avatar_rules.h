#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tovrel::users {

inline constexpr std::size_t kMaxAvatarBytes = 2 * 1024 * 1024;

// The content type of an uploaded avatar, judged by the bytes themselves (the declared type and
// file name are the uploader's claims): "image/png" or "image/jpeg". Too large is "too_large",
// anything else "unsupported", nothing at all "invalid".
Result<std::string> check_avatar_upload(std::string_view bytes);

// A preset avatar is shown as an image address by every client, so only https addresses and the
// desktop program's own bundled files (tovrel://app/…) are taken; script or data addresses never.
Result<std::string> check_preset_url(std::string_view url);

}  // namespace tovrel::users
