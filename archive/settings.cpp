// The archive settings (see settings.h).
#include "archive/settings.h"

#include "platform/platform.h"

ArchiveExtensionRecord ArchiveExtension;
ArchiveKeyStringRecord ArchiveKeyString;

int32_t SetArchiveExtension(const char16_t* extension) {
  CharInitCodes();
  int32_t length = 0;
  while (extension[length] != 0 && length < 64) length++;
  // Sixty-four or more units clear the setting rather than cutting it, so an over-long extension
  // reads as unset (length 0).
  if (length >= 64) {
    ArchiveExtension.text[0] = 0;
    ArchiveExtension.length = 0;
    return 0;
  }
  ArchiveExtension.length = length;
  StrCopyBounded(WideEncoding, ArchiveExtension.text, sizeof(ArchiveExtension.text), extension);
  return 0;
}

int32_t SetArchiveKeyString(const char16_t* keyString) {
  CharInitCodes();
  char converted[4096];
  converted[0] = 0;
  StrConvert(keyString, -1, WideEncoding, converted, sizeof(converted), EncodingCp932);
  // Marked as given even when the conversion yields an empty string.
  ArchiveKeyString.given = 1;
  int64_t n = StrLength(RawBytesEncoding, converted);
  // A 70-byte conversion keeps bytes 0 to 62 and puts the terminator at 63.
  if (n >= 64) {
    MemCopy(ArchiveKeyString.text, converted, 63);
    ArchiveKeyString.text[63] = 0;
  } else {
    StrCopy(RawBytesEncoding, ArchiveKeyString.text, converted);
  }
  return 0;
}
