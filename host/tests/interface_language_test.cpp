/*
 * Checks how interface language tags are normalized and how the chosen language is stored in a
 * file. The normalization table pairs raw tags with the expected canonical form or a refusal. The
 * storage test writes a tag, reads it back, tries a bad tag and then damages the file, expecting
 * default_interface_language whenever nothing valid is stored.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

#include "host/locale/interface_language.h"

using namespace tovrel::host;

// Rows expect the language in lower case, a script in title case and a region in upper case, with
// "_" turned into "-". Empty subtags, a single letter, a leading digit, whitespace, parameters, a
// nine-letter subtag and a forty-letter tag are all refused.
TEST(InterfaceLanguage, TagsAreWrittenTheWayTheWebviewTakesThem) {
  struct Case {
    std::string tag;
    std::optional<std::string> expected;
  };
  for (const auto& c : std::vector<Case>{{"zh-CN", "zh-CN"},
                                         {"en-US", "en-US"},
                                         {"zh_cn", "zh-CN"},
                                         {"EN-us", "en-US"},
                                         {"de", "de"},
                                         {"zh-hans-cn", "zh-Hans-CN"},
                                         {"", std::nullopt},
                                         {"e", std::nullopt},
                                         {"zh-", std::nullopt},
                                         {"-CN", std::nullopt},
                                         {"zh CN", std::nullopt},
                                         {"zh-CN;q=0.9", std::nullopt},
                                         {"zh-CN\n", std::nullopt},
                                         {"1a-CN", std::nullopt},
                                         {"en-abcdefghi", std::nullopt},
                                         {std::string(40, 'a'), std::nullopt}})
    EXPECT_EQ(normalize_language_tag(c.tag), c.expected) << '"' << c.tag << '"';
}

TEST(InterfaceLanguage, RemembersTheLastChoiceAndFallsBackToTheDefault) {
  // The process id keeps parallel runs apart; removing the directory first stops a file left by an
  // earlier run from spoiling "nothing stored yet".
  const auto dir = std::filesystem::temp_directory_path() / ("tovrel-language-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  // "sub" does not exist yet, so the write below is expected to create the missing parent
  // directory.
  const auto file = dir / "sub" / "interface-language";

  EXPECT_EQ(read_interface_language(file), default_interface_language) << "nothing stored yet";
  // The tag is stored normalized, so the read gives "en-US".
  ASSERT_TRUE(write_interface_language(file, "en_us"));
  EXPECT_EQ(read_interface_language(file), "en-US");
  EXPECT_FALSE(write_interface_language(file, "en-US\nzh"));
  EXPECT_EQ(read_interface_language(file), "en-US") << "a refused tag leaves the stored one";

  // Overwrites the stored tag with text that is not a tag.
  std::ofstream(file) << "<script>\n";
  EXPECT_EQ(read_interface_language(file), default_interface_language) << "a damaged file means the default";
  std::filesystem::remove_all(dir);
}
