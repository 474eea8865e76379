#include "users/avatar_rules.h"

#include <gtest/gtest.h>

namespace tovrel::users {
namespace {

TEST(AvatarUpload, JudgesTheBytesNotTheName) {
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "rest";
  const std::string jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "rest";
  struct Case {
    std::string name, bytes, outcome;  // a content type, or the error code
  };
  const std::vector<Case> cases = {
      {"png", png, "image/png"},
      {"jpeg", jpeg, "image/jpeg"},
      {"exactly 2 MiB", png + std::string(kMaxAvatarBytes - png.size(), 'x'), "image/png"},
      {"one byte over", png + std::string(kMaxAvatarBytes - png.size() + 1, 'x'), "too_large"},
      {"gif", "GIF89a....", "unsupported"},
      {"svg with script", "<svg onload=alert(1)>", "unsupported"},
      {"html", "<html>", "unsupported"},
      {"empty", "", "invalid"},
  };
  for (const auto& c : cases) {
    auto judged = check_avatar_upload(c.bytes);
    EXPECT_EQ(judged ? *judged : judged.error().code, c.outcome) << c.name;
  }
}

TEST(AvatarPreset, TakesOnlyHttpsAndBundledAddresses) {
  for (const std::string url : {"https://avatars.example.com/seed/felix.svg", "tovrel://app/avatars/01.png"})
    EXPECT_TRUE(check_preset_url(url)) << url;
  for (const std::string url : {"javascript:alert(1)", "data:image/png;base64,AAAA", "http://avatars.example.com/a.png",
                                "https://", "https://a.example/x y", "file:///etc/passwd", "tovrel://app/",
                                "https://a.example/\n", ""})
    EXPECT_FALSE(check_preset_url(url)) << url;
  EXPECT_FALSE(check_preset_url("https://a.example/" + std::string(2048, 'a')));
}

}  // namespace
}  // namespace tovrel::users
