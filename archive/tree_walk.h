// The depth-first walk over an archive's directory tree: every entry below
// a directory, each directory's children in table order, a directory's own
// entries right after it. It needs no recursion and no memory of its own: a
// directory's record names its parent and its own entry, so the walk climbs
// back from a finished directory and resumes after that entry.
//
// The walk checks, as it goes, what it relies on: every directory record and
// child list lies inside its table, a directory is entered only through the
// entry its record names and from the parent it names, and no more children
// are listed in all than the file table holds records. So it also serves on
// tables that are not checked yet (the archive open walks them with it) and
// ends on any table, a cycle or a shared directory included.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "archive/layout.h"

struct Archive;

struct TreeWalk {
  const uint8_t* fileTable;
  const uint8_t* dirTable;
  uint64_t fileBytes;  // from the file table's start to the table block's end
  uint64_t dirBytes;   // from the directory table's start to the block's end
  uint64_t unclaimed;  // file-table records no listed directory has claimed yet
  uint64_t topOffset;  // the directory walked, in the directory table
  uint64_t dirOffset;  // the directory being listed
  DirRecord dir;       // its record
  uint64_t index;      // its next child
  uint64_t depth;      // of the directory being listed below the top
};

// One entry of the walk.
struct TreeEntry {
  const uint8_t* entry;  // its FileEntry
  const uint8_t* dir;    // the DirRecord of the directory that holds it
  uint64_t entryOffset;  // of the FileEntry in the file table
  uint64_t depth;        // 0 for the children of the directory walked
  int isDirectory;
};

// Starts a walk below the directory at dirOffset in the directory table of a
// table block of tableSize bytes. 0, or -1 when the tables' offsets or that
// directory's record or child list lie outside the block.
int StartTreeWalk(TreeWalk* walk, const uint8_t* tableBlock, uint64_t tableSize, uint64_t fileTableOffset,
                  uint64_t dirTableOffset, uint64_t dirOffset);

// The same over an open archive's tables, below the DirRecord dir.
int StartArchiveTreeWalk(TreeWalk* walk, const Archive* archive, const uint8_t* dir);

// 1 with the next entry in *entry; 0 once every entry below the top has
// been given; -1 when a directory cannot be entered as the checks above ask
// (the walk then stays at that entry).
int NextTreeEntry(TreeWalk* walk, TreeEntry* entry);

// The path of the entries a walk gives, from their names: one string cut
// back to each entry's directory in turn, so it takes memory in proportion
// to the deepest path, not to the entries times their depth.
struct TreePath {
  std::string text;
  std::vector<size_t> starts = {0};  // where the names of each depth begin in text
};

// The path of an entry of the given depth and name: its directory's path
// followed by the name.
inline const std::string& SetTreePath(TreePath* path, uint64_t depth, const std::string& name) {
  path->starts.resize(depth + 1);
  path->text.resize(path->starts[depth]);
  path->text += name;
  return path->text;
}

// After a directory's entry: its path and the separator begin the paths of
// its children.
inline void EnterTreePath(TreePath* path, const std::string& separator) {
  path->text += separator;
  path->starts.push_back(path->text.size());
}
