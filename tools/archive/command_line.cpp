// zumbelo-archive's shared command-line reading (see command_line.h).
#include "tools/archive/command_line.h"

#include <stdio.h>
#include <string.h>

#include <vector>

#include "archive/settings.h"
#include "platform/platform.h"

// The build hands the key over as a list of byte values, so no character of
// it needs quoting.
const char GameKeyString[] = {ZUMBELO_KEY_BYTES 0};

int ParseArguments(int argc, char** argv, std::vector<std::string>* positional, const char** keyText) {
  for (int i = 0; i < argc; i++) {
    if (strcmp(argv[i], "--key") == 0) {
      if (i + 1 >= argc) return -1;
      *keyText = argv[++i];
    } else {
      positional->push_back(argv[i]);
    }
  }
  return 0;
}

int Utf8ToWide(const std::string& text, std::u16string* wide) {
  CharInitCodes();
  // Never more UTF-16 units than UTF-8 bytes, so only text that is not
  // UTF-8 fails the whole conversion.
  std::vector<char16_t> units(text.size() + 1);
  int64_t n = StrConvertWhole(text.c_str(), -1, EncodingUtf8, units.data(), (int64_t)(units.size() * 2),
                              WideEncoding);
  wide->assign(units.data());
  return n >= 0 ? 0 : -1;
}

int TakeKeyText(const char* keyText) {
  std::u16string key;
  if (Utf8ToWide(keyText, &key) != 0) {
    fprintf(stderr, "zumbelo-archive: the key is not UTF-8 text\n");
    return -1;
  }
  // The setting drops what code page 932 lacks, so such a key would be
  // taken, without a word, for another (for the empty one when it holds
  // nothing else). A UTF-16 unit takes at most two bytes there.
  std::vector<char> narrow(key.size() * 2 + 2);
  if (StrConvertWhole(key.c_str(), -1, WideEncoding, narrow.data(), (int64_t)narrow.size(), EncodingCp932) <
      0) {
    fprintf(stderr, "zumbelo-archive: the key holds a character that code page 932 lacks\n");
    return -1;
  }
  SetArchiveKeyString(key.c_str());
  return 0;
}

std::u16string PathArgument(const std::string& path) {
  std::vector<char16_t> wide(path.size() + 2);
  if (FilePathFromBytes(path.c_str(), wide.data(), (int64_t)(wide.size() * 2)) < 0) return u"";
  return std::u16string(wide.data());
}

std::string Escaped(const std::string& text, int highBytes) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c == 0x7f || (highBytes && c >= 0x80)) {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += (char)c;
    }
  }
  return out;
}
