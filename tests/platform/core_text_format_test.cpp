// FormatText: the conversions the game's text uses, UTF-16 arguments, and
// the bound of the destination.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

// At most units UTF-16 units are written, the terminator included, into a 256-unit buffer, so
// units must not exceed 256. Every case also checks that the returned count equals the length up
// to the terminator.
std::u16string Format(int units, const char16_t* format, ...) {
  char16_t buffer[256];
  va_list args;
  va_start(args, format);
  int written = FormatText(buffer, units, format, args);
  va_end(args);
  std::u16string text(buffer);
  EXPECT_EQ(size_t(written), text.size());
  return text;
}

TEST(FormatTest, Conversions) {
  EXPECT_EQ(Format(256, u"%016lld", 1234567LL), u"0000000001234567");
  EXPECT_EQ(Format(256, u"%lld", -9000000000LL), u"-9000000000");
  EXPECT_EQ(Format(256, u"%.0f%%", 99.6), u"100%");
  EXPECT_EQ(Format(256, u"%02d:%02d", 5, 7), u"05:07");
  EXPECT_EQ(Format(256, u"%04d/%d", 2026, -3), u"2026/-3");
  EXPECT_EQ(Format(256, u"[%5d|%-5d]", 42, 42), u"[   42|42   ]");
  EXPECT_EQ(Format(256, u"%u %x %X %c", 4000000000u, 255, 255, int(u'猫')), u"4000000000 ff FF 猫");
  EXPECT_EQ(Format(256, u"%s さん %s", u"ネコ", u"\U0001F600"), u"ネコ さん \U0001F600");
  EXPECT_EQ(Format(256, u"[%4s|%-4s|%.2s]", u"ab", u"ab", u"abcdef"), u"[  ab|ab  |ab]");
  EXPECT_EQ(Format(256, u"%*d", 4, 7), u"   7");
  // A lone '%' at the end of the format is written out unchanged.
  EXPECT_EQ(Format(256, u"odd %"), u"odd %");
}

TEST(FormatTest, LengthModifiersFlagsAndTheOtherConversions) {
  // The h and hh modifiers narrow the value: 70000 - 65536 = 4464, and 300 - 256 = 44.
  EXPECT_EQ(Format(256, u"%hd %hhd %ld", 70000, 300, -5L), u"4464 44 -5");
  EXPECT_EQ(Format(256, u"%hu %hhu %lu %zu", 70000u, 300u, 4000000000ul, size_t(7)), u"4464 44 4000000000 7");
  EXPECT_EQ(Format(256, u"%o %#x %+d|% d", 8u, 255u, 5, 5), u"10 0xff +5| 5");
  EXPECT_EQ(Format(256, u"%e %g %Lf", 1234.5, 0.0001, 1.5L), u"1.234500e+03 0.0001 1.500000");
  // A negative star width means left justification in that width: -4 pads 7 on the right to four
  // places.
  EXPECT_EQ(Format(256, u"[%*d|%.*s|%3c|%-3c]", -4, 7, 2, u"abcdef", int(u'x'), int(u'y')),
            u"[7   |ab|  x|y  ]");
  EXPECT_EQ(Format(256, u"%s", static_cast<const char16_t*>(nullptr)), u"(null)");
}

TEST(FormatTest, WhatIsNoConversionIsKeptAsItStands) {
  EXPECT_EQ(Format(256, u"%y|%-5y|%5%|%"), u"%y|%-5y|%|%");
  EXPECT_EQ(Format(256, u"%*y %d", 3, 4), u"%*y 4");  // the star's argument is taken all the same
}

TEST(FormatTest, WidthAndPrecisionStopAt4096) {
  std::vector<char16_t> buffer(8192);
  // A width of 5000 is held to 4096 units: 4095 spaces, then 'a'.
  EXPECT_EQ(FormatTextInto(buffer.data(), 8192, u"%5000s", u"a"), 4096);
  EXPECT_EQ(FormatTextInto(buffer.data(), 8192, u"%.5000d", 1), 4096);
  // A precision of 5000 is likewise held to 4096 digits, so 4095 zeros come first and the 1 lands
  // at index 4095.
  EXPECT_EQ(buffer[4095], u'1');
}

TEST(FormatTest, StaysWithinTheDestination) {
  // Six units leave room for five digits and the terminator.
  EXPECT_EQ(Format(6, u"%d", 123456789), u"12345");
  // Four units allow three characters. "ab" takes two, and the surrogate pair needs two units but
  // only one is left.
  EXPECT_EQ(Format(4, u"ab%s", u"\U0001F600"), u"ab");  // half a surrogate pair is dropped
  EXPECT_EQ(Format(1, u"abc"), u"");
  char16_t untouched[2] = {u'x', u'y'};
  va_list none{};
  // A zero-unit destination gets nothing, not even a terminator. The empty va_list is never read
  // because "abc" has no conversions.
  EXPECT_EQ(FormatText(untouched, 0, u"abc", none), 0);
  EXPECT_EQ(untouched[0], u'x');
}

}  // namespace
