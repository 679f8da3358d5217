// Text: characters and strings in the library's encodings, bounded copies at
// their edges, and conversions through code page 932 and UTF-8, whole ones
// within one encoding included.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace {

// Builds a string of exactly size bytes, embedded zeros kept, so counted results can be compared
// without relying on a terminator.
std::string Bytes(const void* data, int64_t size) {
  return std::string(static_cast<const char*>(data), size_t(size));
}

TEST(TextTest, Cp932RoundTripsCharactersThatShiftJisLacks) {
  // ～ (FF5E), － (FF0D), ① (2460), a kanji and ASCII.
  const char16_t* text = u"A～－①猫";
  char narrow[64];
  // A source length of -1 reads up to the terminator. The result is the number of bytes written,
  // terminator excluded, and the next check shows the terminator follows them.
  int64_t bytes = StrConvert(text, -1, WideEncoding, narrow, sizeof narrow, EncodingCp932);
  EXPECT_EQ(Bytes(narrow, bytes), std::string("A\x81\x60\x81\x7C\x87\x40\x94\x4C"));
  EXPECT_EQ(narrow[bytes], 0);
  char16_t back[64];
  int64_t backBytes = StrConvert(narrow, -1, EncodingCp932, back, sizeof back, WideEncoding);
  // Ten bytes are five UTF-16 units, one for each character, without the terminator.
  EXPECT_EQ(backBytes, 10);
  EXPECT_EQ(std::u16string(back), std::u16string(text));
}

TEST(TextTest, ConversionsDropWhatTheTargetLacksAndStayBounded) {
  char narrow[16];
  // An emoji has no code page 932 form: dropped, the rest kept.
  EXPECT_EQ(StrConvert(u"a\U0001F600b", -1, WideEncoding, narrow, sizeof narrow, EncodingCp932), 2);
  EXPECT_STREQ(narrow, "ab");
  // Cut to the destination: whole characters, always terminated.
  char small[4];
  // Each kanji takes 2 bytes in code page 932. The second one would need 2 + 2 + 1 = 5 bytes with
  // the terminator, but only 4 are available, so just the first is kept.
  EXPECT_EQ(StrConvert(u"猫猫", -1, WideEncoding, small, sizeof small, EncodingCp932), 2);
  EXPECT_EQ(Bytes(small, 3), std::string("\x94\x4C\0", 3));
  // Surrogate pairs survive UTF-8 and UTF-32.
  char utf8[16];
  EXPECT_EQ(StrConvert(u"\U0001F600", -1, WideEncoding, utf8, sizeof utf8, EncodingUtf8), 4);
  EXPECT_EQ(std::string(utf8), "\xF0\x9F\x98\x80");
  char32_t wide32[4];
  // sizeof wide32 is 16 bytes. The result of 4 bytes is one UTF-32 unit, followed by a zero unit.
  EXPECT_EQ(StrConvert(utf8, -1, EncodingUtf8, wide32, sizeof wide32, EncodingUtf32Le), 4);
  EXPECT_EQ(wide32[0], U'\U0001F600');
  EXPECT_EQ(wide32[1], 0u);
  // Raw bytes carry their values unchanged; an explicit size stops early.
  char16_t units[8];
  // The explicit length of 3 bytes covers '\\', 0xE9 and 'x'. Each byte becomes a unit of the same
  // value, so the result is 3 units, or 6 bytes.
  EXPECT_EQ(StrConvert("\\\xE9xyz", 3, RawBytesEncoding, units, sizeof units, WideEncoding), 6);
  EXPECT_EQ(std::u16string(units), u"\\\u00E9x");
  // An encoding number outside the known ones gives -1 before anything is converted.
  EXPECT_EQ(StrConvert(u"x", -1, 4242, narrow, sizeof narrow, EncodingCp932), -1);
}

// room is the destination size in bytes, terminator included. For example, the kanji (2) plus 'A'
// (1) plus the terminator make exactly 4, giving 3. "abcd" in UTF-16 needs 10 bytes against 8,
// while "abc" needs exactly 8 and gives 6.
TEST(TextTest, AWholeConversionFailsWhereAPlainOneWouldDropOrCut) {
  struct Case {
    const char* what;
    std::u16string text;
    uint32_t to;
    int64_t room;
    int64_t result;  // -1: refused
  } cases[] = {
      {"all of it fits", u"猫A", EncodingCp932, 4, 3},
      {"an emoji code page 932 lacks", u"a\U0001F600b", EncodingCp932, 16, -1},
      {"a lone surrogate", u"caf\xDCE9", EncodingCp932, 16, -1},
      {"cut to the room", u"猫猫", EncodingCp932, 4, -1},
      {"raw bytes of one byte each", u"ab\u00E9", RawBytesEncoding, 4, 3},
      {"no raw byte for U+0100", u"a\u0100", RawBytesEncoding, 8, -1},
      {"the same encoding, cut", u"abcd", WideEncoding, 8, -1},
      {"the same encoding, whole", u"abc", WideEncoding, 8, 6},
  };
  for (const Case& c : cases) {
    char out[16];
    // The 0x55 fill means a refused conversion must actively write a terminator at the start for
    // the empty-length check to pass.
    memset(out, 0x55, sizeof out);
    EXPECT_EQ(StrConvertWhole(c.text.c_str(), -1, WideEncoding, out, c.room, c.to), c.result) << c.what;
    if (c.result < 0) {
      EXPECT_EQ(StrLength(c.to, out), 0) << c.what << ": left empty";
    }
    // The plain conversion of the same text keeps what it can.
    if (c.result < 0 && c.to == EncodingCp932) {
      // For the same inputs the plain conversion drops or cuts instead of refusing, so its result
      // is never negative.
      EXPECT_GE(StrConvert(c.text.c_str(), -1, WideEncoding, out, c.room, c.to), 0) << c.what;
    }
  }
}

// Within one encoding a whole conversion copies the bytes as they are once
// they decode, and fails where a conversion into another encoding would
// fail to read them. The plain conversion copies them either way.
TEST(TextTest, AWholeConversionWithinOneEncodingRefusesWhatItCannotDecode) {
  struct Case {
    const char* what;
    std::string text;
    uint32_t encoding;
    bool decodes;
  } cases[] = {
      {"a stray byte",
       "a\xFF"
       "b",
       EncodingUtf8, false},
      {"a continuation byte alone", "\x80", EncodingUtf8, false},
      {"an overlong '.'", "\xC0\xAE", EncodingUtf8, false},
      {"an overlong '/' of three bytes", "\xE0\x80\xAF", EncodingUtf8, false},
      {"an encoded surrogate", "\xED\xA0\x80", EncodingUtf8, false},
      {"a value above U+10FFFF", "\xF4\x90\x80\x80", EncodingUtf8, false},
      {"a sequence cut at the end", "a\xE3\x83", EncodingUtf8, false},
      {"a sequence cut by the next character",
       "\xE3\x83"
       "a",
       EncodingUtf8, false},
      {"ASCII and a two-byte character", "caf\xC3\xA9", EncodingUtf8, true},
      {"three-byte characters", "\xE3\x83\x8D\xE7\x8C\xAB", EncodingUtf8, true},
      {"four-byte characters, U+10FFFF the last", "\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", EncodingUtf8, true},
      {"a lone surrogate", std::string("a\0\xE9\xDC", 4), EncodingUtf16Le, false},
      {"a surrogate pair", std::string("\x3D\xD8\x00\xDE", 4), EncodingUtf16Le, true},
      {"a byte code page 932 lacks", "A\x80", EncodingCp932, false},
      {"a lead byte at the end", "A\x81", EncodingCp932, false},
      // Read into Unicode and back it would turn into the first form.
      {"the second form of a character code page 932 has twice", "\x87\x90", EncodingCp932, true},
  };
  for (const Case& c : cases) {
    // Four zero bytes end the text for any unit size up to 4, because UTF-16 needs a zero unit of
    // two bytes to stop.
    std::string text = c.text + std::string(4, '\0');
    char out[32];
    memset(out, 0x55, sizeof out);
    // Source and target encoding are the same here, so valid input comes back byte for byte.
    int64_t n = StrConvertWhole(text.data(), -1, c.encoding, out, sizeof out, c.encoding);
    if (c.decodes) {
      EXPECT_EQ(n, (int64_t)c.text.size()) << c.what;
      EXPECT_EQ(Bytes(out, n), c.text) << c.what;
    } else {
      EXPECT_EQ(n, -1) << c.what;
      EXPECT_EQ(StrLength(c.encoding, out), 0) << c.what << ": left empty";
    }
    // The plain conversion within one encoding copies even the undecodable bytes unchanged.
    EXPECT_EQ(StrConvert(text.data(), -1, c.encoding, out, sizeof out, c.encoding), (int64_t)c.text.size())
        << c.what;
    EXPECT_EQ(Bytes(out, (int64_t)c.text.size()), c.text) << c.what;
  }
}

TEST(TextTest, EachThreadConvertsOnItsOwn) {
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; t++) {
    // Each thread keeps its own failure counter, so the counters are never shared. Any
    // cross-thread interference in the conversions would show up as a round trip that does not
    // match.
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 500; i++) {
        char narrow[32];
        char16_t back[32];
        StrConvert(u"ネコ①～", -1, WideEncoding, narrow, sizeof narrow, EncodingCp932);
        StrConvert(narrow, -1, EncodingCp932, back, sizeof back, WideEncoding);
        if (std::u16string(back) != u"ネコ①～") failures[size_t(t)]++;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int failed : failures) EXPECT_EQ(failed, 0);
}

// For double-byte code pages the value is the two bytes joined lead-first, such as 0x944C. UTF-8
// gives the code point. A byte that does not decode, such as 0xFF, comes back as itself with a
// length of 1. Empty text gives 0 with 0 bytes.
TEST(TextTest, CharReadKnowsLeadBytesAndSurrogates) {
  struct Case {
    const char* text;
    uint32_t encoding;
    uint32_t value;
    int bytes;
  } cases[] = {
      {"\x94\x4C", EncodingCp932, 0x944C, 2},
      {"\x82\x5C", EncodingCp932, 0x825C, 2},  // trail byte 0x5C is no backslash
      {"\xA0", EncodingCp932, 0xA0, 1},        // 0xA0..0xDF are single bytes
      {"\xE0\x40", EncodingCp932, 0xE040, 2},
      {"\x81", EncodingCp932, 0x81, 1},  // a lead byte before the terminator
      {"\xB0\xA1", EncodingCp936, 0xB0A1, 2},
      {"\xE3\x83\x8D", EncodingUtf8, 0x30CD, 3},
      {"\xFF", EncodingUtf8, 0xFF, 1},
      {"", EncodingCp932, 0, 0},
  };
  for (const Case& c : cases) {
    int bytes = -1;
    EXPECT_EQ(CharRead(c.text, c.encoding, &bytes), c.value) << c.text;
    EXPECT_EQ(bytes, c.bytes) << c.text;
  }
  int bytes = 0;
  // A surrogate pair is joined into one code point, and its 4 bytes are reported.
  EXPECT_EQ(CharRead(u"\U0001F600", WideEncoding, &bytes), 0x1F600u);
  EXPECT_EQ(bytes, 4);
  EXPECT_EQ(CharRead(u"\xD800x", WideEncoding, &bytes), 0xD800u);  // unpaired: one unit
  EXPECT_EQ(bytes, 2);
}

TEST(TextTest, CharWriteEncodesOrWritesNothing) {
  uint8_t buffer[8] = {0xEE, 0xEE, 0xEE, 0xEE};
  // If the character does not fit in the room given, nothing is written and 0 is returned, so the
  // buffer keeps its 0xEE.
  EXPECT_EQ(CharWrite(0x944C, EncodingCp932, buffer, 1), 0);
  EXPECT_EQ(buffer[0], 0xEE);
  EXPECT_EQ(CharWrite(0x944C, EncodingCp932, buffer, 2), 2);
  EXPECT_EQ(Bytes(buffer, 2), std::string("\x94\x4C"));
  EXPECT_EQ(CharWrite(0x1F600, WideEncoding, buffer, 3), 0);
  EXPECT_EQ(CharWrite(0x1F600, WideEncoding, buffer, 4), 4);
  // These are the pair's two UTF-16 units in little-endian order.
  EXPECT_EQ(Bytes(buffer, 4), std::string("\x3D\xD8\x00\xDE", 4));
  // A zero character still writes one whole zero unit of two bytes.
  EXPECT_EQ(CharWrite(0, WideEncoding, buffer, 2), 2);
  EXPECT_EQ(buffer[0] | buffer[1], 0);
}

TEST(TextTest, BoundedCopiesAndAppendsAtTheirEdges) {
  char16_t dst[4];
  // The bound counts bytes and the result counts copied bytes without the terminator: 8 bytes hold
  // three units plus the terminator, giving 6.
  EXPECT_EQ(StrCopyBounded(WideEncoding, dst, 8, u"abc"), 6);
  EXPECT_EQ(std::u16string(dst), u"abc");
  EXPECT_EQ(StrCopyBounded(WideEncoding, dst, 8, u"abcd"), 6);
  EXPECT_EQ(std::u16string(dst), u"abc");
  // A 7-byte bound holds only three whole units, which leaves two characters plus the terminator,
  // so the result is 4.
  EXPECT_EQ(StrCopyBounded(WideEncoding, dst, 7, u"abcd"), 4);  // an odd byte is no unit
  EXPECT_EQ(std::u16string(dst), u"ab");
  // The count limits the copy to two characters, even though the bound would allow more.
  EXPECT_EQ(StrCopyCount(WideEncoding, dst, 8, u"abcd", 2), 4);
  EXPECT_EQ(std::u16string(dst), u"ab");

  char text[8] = "ab";
  // The result counts appended characters. A 6-byte bound holds five characters and the
  // terminator, and "ab" already uses two, so 3 of "cdef" fit.
  EXPECT_EQ(StrAppend(RawBytesEncoding, text, 6, "cdef"), 3);  // "abcde" and the terminator
  EXPECT_STREQ(text, "abcde");
  EXPECT_EQ(StrAppend(RawBytesEncoding, text, 6, "x"), 0);  // bound reached
  EXPECT_STREQ(text, "abcde");
  char16_t wide[8] = u"ab";
  // The bound is in bytes but the result is in units: 8 bytes are four units, so "ab", one more
  // unit and the terminator fit, and 1 unit is appended.
  EXPECT_EQ(StrAppend(WideEncoding, wide, 8, u"cdef"), 1);
  EXPECT_EQ(std::u16string(wide), u"abc");
  // A one-byte code page may be cut inside a double-byte character.
  char narrow[8] = "a";
  // With a 3-byte bound only the lead byte 0x94 fits after 'a', and its trail byte is left out.
  EXPECT_EQ(StrAppend(EncodingCp932, narrow, 3, "\x94\x4C"), 1);
  EXPECT_EQ(Bytes(narrow, 3), std::string("a\x94\0", 3));
}

TEST(TextTest, SearchesComparisonsAndUpperCase) {
  const char* path =
      "\x82\x5C"
      "a\\b";  // a double-byte character whose trail is '\'
  // The search steps by whole characters, so the trail byte at index 1 is passed over and the real
  // backslash at index 3 is found.
  EXPECT_EQ(StrFindChar(EncodingCp932, path, '\\'), path + 3);
  EXPECT_EQ(StrFindChar(EncodingCp932, "abc", '/'), nullptr);
  const char16_t* pair = u"x\U0001F600y";
  // The surrogate pair fills indices 1 and 2. The pointer returned points into the searched text
  // itself.
  EXPECT_EQ(StrFindChar(WideEncoding, pair, 'y'), static_cast<const void*>(&pair[3]));
  // A UTF-16 string is compared here against a plain narrow ASCII literal.
  EXPECT_EQ(StrCompareAscii(WideEncoding, u"..", ".."), 0);
  EXPECT_NE(StrCompareAscii(WideEncoding, u"...", ".."), 0);
  EXPECT_NE(StrCompareAscii(EncodingCp932, ".", ".."), 0);
  EXPECT_EQ(StrCompare(WideEncoding, u"Abc", u"Abc"), 0);
  EXPECT_NE(StrCompare(WideEncoding, u"Abc", u"abc"), 0);
  EXPECT_EQ(StrCompareNoCase(WideEncoding, u"data.BIN", u"DATA.bin"), 0);
  EXPECT_NE(StrCompareNoCase(WideEncoding, u"data", u"datum"), 0);
  // Only bytes that stand alone as ASCII are raised. The trail of the double-byte character is
  // skipped even though it is a lowercase letter's code.
  char upper[] = "a\x82\x61z";  // the trail byte 0x61 stays
  StrUpperAscii(EncodingCp932, upper);
  EXPECT_EQ(std::string(upper), "A\x82\x61Z");
  // StrLength counts bytes, not units: three UTF-16 units make 6, and two UTF-32 units make 8.
  EXPECT_EQ(StrLength(WideEncoding, u"abc"), 6);
  EXPECT_EQ(StrLength(EncodingUtf32Le, U"ab"), 8);
  EXPECT_EQ(CharUnitBytes(EncodingUtf16Be), 2);
  EXPECT_EQ(NarrowEncoding(), 932u);
}

}  // namespace
