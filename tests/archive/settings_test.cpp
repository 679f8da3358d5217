// The archive settings: the extension that names candidate archives and the
// key string kept in code page 932.
#include "archive/settings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts from zeroed settings, so a value left by an earlier test cannot make a
    // check pass.
    ArchiveExtension = {};
    ArchiveKeyString = {};
  }
};

TEST_F(SettingsTest, ExtensionsUpTo63UnitsAreStoredAndLongerOrEmptyOnesUnset) {
  struct Case {
    std::u16string extension;
    int32_t length;  // 0: unset
  } cases[] = {
      {u"bin", 3},
      {std::u16string(63, u'e'), 63},
      {std::u16string(64, u'e'), 0},
      {std::u16string(300, u'e'), 0},
      {u"", 0},
      {u"アーカイブ", 5},
  };
  for (const Case& c : cases) {
    // Setting "dat" first means an unset result must come from the new call clearing it, not from
    // the reset in SetUp.
    SetArchiveExtension(u"dat");  // an earlier value is always replaced
    // Rejected extensions also return 0, so only the stored length tells an accepted one from an
    // unset one.
    EXPECT_EQ(SetArchiveExtension(c.extension.c_str()), 0);
    // Streaming the input size names the failing case, since the long cases differ only in their
    // count of 'e'.
    EXPECT_EQ(ArchiveExtension.length, c.length) << c.extension.size();
    EXPECT_EQ(std::u16string(ArchiveExtension.text), c.length ? c.extension : u"") << c.extension.size();
  }
}

TEST_F(SettingsTest, KeyStringsAreConvertedCutAt63BytesAndAlwaysGiven) {
  struct Case {
    const char* what;
    std::u16string key;
    std::string stored;
  } cases[] = {
      {"ASCII", u"Zb7kQmR2vLx9TwP", "Zb7kQmR2vLx9TwP"},
      {"double-byte characters", u"ネコ", "\x83\x6C\x83\x52"},
      {"63 bytes, whole", std::u16string(63, u'k'), std::string(63, 'k')},
      {"64 bytes, the first 63", std::u16string(64, u'k'), std::string(63, 'k')},
      {"a cut through a double-byte character", std::u16string(62, u'k') + u"ネ",
       std::string(62, 'k') + "\x83"},
      {"empty", u"", ""},
      {"characters code page 932 cannot hold are dropped", u"a\U0001F600b", "ab"},
      {"nothing left", u"\U0001F600", ""},
  };
  for (const Case& c : cases) {
    // Cleared each time, so given equal to 1 shows this call set it, the empty key included.
    ArchiveKeyString = {};
    EXPECT_EQ(SetArchiveKeyString(c.key.c_str()), 0);
    EXPECT_EQ(ArchiveKeyString.given, 1) << c.what;
    // The cut counts converted bytes, so 62 'k' plus ネ keeps only its lead byte 0x83, 63 bytes in
    // all.
    EXPECT_EQ(std::string(ArchiveKeyString.text), c.stored) << c.what;
  }
}

}  // namespace
