// Absolute paths: a path made absolute against the current directory that
// the installed file-access table reports (the archive layer's, once that
// layer has started), with "." and ".." resolved. Both '/' and '\' count as
// separators in the paths given (the game's paths and archive names use
// either); the current directory is the system's, where only '/' separates.
// Absolute paths come out with '/' as their only separator.
#include <vector>

#include "platform/core/private.h"

namespace {

bool IsSeparator(char16_t c) {
  return c == u'/' || c == u'\\';
}

// Splits text into components, dropping "." and empty ones and letting ".."
// take away the one before it (never above the root). With anySeparator a
// backslash separates too.
void AddComponents(const std::u16string& text, bool anySeparator, std::vector<std::u16string>* parts) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = start;
    while (end < text.size() && text[end] != u'/' && !(anySeparator && IsSeparator(text[end]))) end++;
    std::u16string part = text.substr(start, end - start);
    if (part == u"..") {
      if (!parts->empty()) parts->pop_back();
    } else if (!part.empty() && part != u".") {
      parts->push_back(part);
    }
    start = end + 1;
  }
}

}  // namespace

int FileFullPath(const char16_t* path, char16_t* out, int64_t outBytes) {
  if (!path || !out) return -1;
  std::vector<std::u16string> parts;
  if (!IsSeparator(path[0])) {
    // The current directory as the installed table reports it.
    FileAccessTable table = FileCurrentAccessTable();
    char16_t current[1536] = {0};
    int got = -1;
    if (table.getCurrentDirSized) {
      got = table.getCurrentDirSized(current, int64_t(sizeof current));
    } else if (table.getCurrentDir) {
      // The unsized slot has no bound: read the same directory bounded.
      got = FileGetCurrentDir(current, int64_t(sizeof current));
    }
    if (got != 0 || current[0] == 0) {
      if (outBytes >= 2) out[0] = 0;
      return -1;
    }
    AddComponents(current, false, &parts);
  }
  AddComponents(path, true, &parts);
  // Joined unit by unit: GCC 12 misreads the bounds of string appends here.
  size_t length = 0;
  for (const std::u16string& part : parts) length += 1 + part.size();
  std::u16string result(length, u'/');
  size_t at = 0;
  for (const std::u16string& part : parts) {
    at++;
    for (char16_t unit : part) result[at++] = unit;
  }
  if (parts.empty()) result.assign(1, u'/');
  return StoreBounded(result, out, outBytes);
}
