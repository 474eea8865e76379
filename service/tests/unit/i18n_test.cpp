#include "i18n.h"

#include <gtest/gtest.h>

#include <thread>

namespace tovrel {
namespace {

TEST(Language, EnglishOnlyWhenTheCallerPrefersIt) {
  for (auto [header, expected] : std::vector<std::pair<std::string, Language>>{
           {"", Language::zh},
           {"zh-CN", Language::zh},
           {"en-US", Language::en},
           {"EN", Language::en},
           {"en-US,en;q=0.9,zh-CN;q=0.8", Language::en},
           {"zh-CN,zh;q=0.9,en;q=0.8", Language::zh},
           {"en;q=0.5, zh;q=0.9", Language::zh},
           {"en;q=0", Language::zh},           // "not English"
           {"de-DE, en;q=0.7", Language::en},  // English is the only one we have that it takes
           {"fr", Language::zh},
           {"english", Language::zh},          // not a language tag of ours
           {"en;q=abc", Language::en}}) {
    EXPECT_EQ(language_from_accept(header), expected) << header;
  }
}

TEST(Language, EachThreadAnswersInItsOwnRequestsLanguage) {
  set_request_language(Language::en);
  std::string other;
  std::thread([&] { other = tr("中文", "English"); }).join();
  EXPECT_EQ(other, "中文");
  EXPECT_EQ(tr("中文", "English"), "English");
  set_request_language(Language::zh);
}

}  // namespace
}  // namespace tovrel
