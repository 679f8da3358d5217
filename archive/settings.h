// The two archive settings: the extension that names candidate archive files
// and the key string from which archive keys are derived. The game sets both
// once, right after the library has started and before any asset is opened;
// the router reads them whenever it forms candidate names or opens an
// archive.
#pragma once

#include <stdint.h>

struct ArchiveExtensionRecord {
  char16_t text[64];  // without the dot, NUL-terminated
  int32_t length;     // code units; 0 = unset (the router's default)
};

struct ArchiveKeyStringRecord {
  int32_t given;  // 1 once SetArchiveKeyString has run
  char text[64];  // code page 932, NUL-terminated, at most 63 bytes
};

extern ArchiveExtensionRecord ArchiveExtension;
extern ArchiveKeyStringRecord ArchiveKeyString;

// An extension of 64 or more code units, or an empty one, leaves the setting
// unset. Always 0.
int32_t SetArchiveExtension(const char16_t* extension);
// Converted to code page 932 (characters it cannot hold are dropped), cut to
// 63 bytes. Always 0.
int32_t SetArchiveKeyString(const char16_t* keyString);
