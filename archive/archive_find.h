// Finds inside an archive: ArchiveFindFirst starts listing one directory of
// an open Archive for a pattern such as TEXTURE/*.PNG and reports the first
// match, ArchiveFindNext the following ones, and MatchWildcard compares one
// name with a pattern of stars and question marks. Results are FindInfo
// records, as the platform's disk finds give, so the archive-aware
// file-access table lists archive directories and plain ones alike.
//
// The candidates of a directory are its entries in table order, then "."
// and, below the root, "..". Matching ignores the case of a-z because the
// pattern is upper-cased and compared with the stored upper-cased names.
#pragma once

#include <stdint.h>

#include "archive/archive.h"
#include "platform/platform.h"

constexpr int ArchiveFindPatternBytes = 1536;

struct ArchiveFind {
  Archive* archive;
  uint8_t pattern[ArchiveFindPatternBytes];  // the file-name part, upper-cased, in Archive.codePage
  const uint8_t* directory;                  // the DirRecord searched
  uint32_t position;                         // the next candidate to test
};

// Starts a find for pattern (in Archive.codePage; the text before its last
// '\', '/' or ':' names the directory, the rest is the file pattern) and
// fills info (when given) with the first match. The find (MemAlloc'd; free
// it with ArchiveFindClose) with its position just past that match, or null:
// memory short, a pattern of more than 1535 bytes, a directory part that
// names no directory, or no match. The current directory is as before.
ArchiveFind* ArchiveFindFirst(Archive* archive, const void* pattern, FindInfo* info);

// Searches from the find's position and leaves it on the match it reports
// (the caller steps past it); 0 with info filled, or -1 once no further
// candidate matches.
int ArchiveFindNext(ArchiveFind* find, FindInfo* info);

void ArchiveFindClose(ArchiveFind* find);

// 0 when name matches pattern (both in Archive.codePage), -1 when not. '?'
// stands for one character (a double-byte character is one); a star matches
// up to the first occurrence of the character after it, taken literally,
// and never tries a later one.
int MatchWildcard(const Archive* archive, const void* name, const void* pattern);
