// A small archive reader for tests, written from the layout rules directly:
// the header, the table block's coding and cipher, the breadth-first tables
// and their name records, file keys and every coding of entry data. It
// reads an image whole, checks what it passes (with gtest expectations) and
// collects the decoded files by path.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "archive/cipher.h"
#include "archive/huffman.h"
#include "archive/layout.h"
#include "archive/lz.h"
#include "archive/tree_walk.h"

namespace readback {

using Bytes = std::vector<uint8_t>;

struct Archive {
  Bytes image;
  ArchiveHeader header;
  Bytes block;
  std::map<std::string, Bytes> files;  // path (code page 932, '/') -> decoded bytes
  std::vector<std::string> dirs;
  std::vector<std::pair<uint64_t, uint64_t>> stored;  // [start, end) in the image
};

inline std::string NameOf(const Archive& a, uint64_t nameOffset) {
  const uint8_t* r = a.block.data() + nameOffset;
  NameRecord nr;
  ReadNameRecord(r, &nr);
  std::string upper((const char*)r + 4), exact((const char*)r + 4 + 4 * nr.unitCount);
  EXPECT_EQ(nr.unitCount, NameUnitCount(exact.size()));
  uint16_t sum = 0;
  for (unsigned char c : upper) sum = (uint16_t)(sum + c);
  EXPECT_EQ(nr.checksum, sum);
  EXPECT_EQ(upper.size(), exact.size());
  for (size_t i = exact.size(); i < 4u * nr.unitCount; i++) {
    EXPECT_EQ(r[4 + i], 0);
    EXPECT_EQ(r[4 + 4 * nr.unitCount + i], 0);
  }
  return exact;
}

inline Bytes DecodeEntry(Archive& a, const FileKeySource& source, const uint8_t* dir,
                         const uint8_t* entryBytes) {
  FileEntry e;
  ReadFileEntry(entryBytes, &e);
  uint8_t k = a.header.huffmanKiB;
  int64_t storedSize = EntryStoredSize(&e, k);
  uint64_t start = a.header.dataBase + e.dataOffset;
  EXPECT_LE(start + storedSize, a.header.tableOffset);
  if (storedSize > 0) a.stored.push_back({start, start + storedSize});
  Bytes s(a.image.begin() + start, a.image.begin() + start + storedSize);
  if (!(a.header.flags & ArchiveFlagNoKey)) {
    uint8_t text[FileKeyStringBufferSize], key[7];
    int64_t n = BuildFileKeyString(&source, dir, entryBytes, text);
    EXPECT_GE(n, 0);
    DeriveArchiveKey(text, n, key);
    XorWithKey(s.data(), (int64_t)s.size(), (int64_t)e.size, key);
  }
  if (e.huffmanSize != NotCoded) {
    uint64_t t = HuffmanTarget(&e);
    Bytes target(t);
    uint64_t size;
    if (HuffmanIsPartial(t, k)) {
      uint64_t piece = k * 1024ull;
      Bytes ends(2 * piece);
      EXPECT_EQ(HuffmanDecode(s.data(), e.huffmanSize, ends.data(), ends.size(), &size), 0);
      EXPECT_EQ(size, 2 * piece);
      std::copy(ends.begin(), ends.begin() + piece, target.begin());
      std::copy(s.begin() + e.huffmanSize, s.end(), target.begin() + piece);
      std::copy(ends.begin() + piece, ends.end(), target.end() - piece);
    } else {
      EXPECT_EQ(HuffmanDecode(s.data(), e.huffmanSize, target.data(), t, &size), 0);
      EXPECT_EQ(size, t);
    }
    s = target;
  }
  if (e.lzSize != NotCoded) {
    EXPECT_EQ(s.size(), e.lzSize);
    Bytes out(e.size);
    uint32_t size;
    EXPECT_EQ(LzDecode(s.data(), s.size(), out.data(), out.size(), &size), 0);
    s = out;
  }
  return s;
}

// Every entry of the tree, through the library's walk (which also checks
// the directories' links to their parents and entries).
inline void Walk(Archive& a, const FileKeySource& source) {
  TreeWalk walk;
  ASSERT_EQ(StartTreeWalk(&walk, a.block.data(), a.block.size(), a.header.fileTableOffset,
                          a.header.dirTableOffset, 0),
            0);
  TreePath tree;
  TreeEntry step;
  int more;
  while ((more = NextTreeEntry(&walk, &step)) == 1) {
    FileEntry e;
    ReadFileEntry(step.entry, &e);
    std::string path = SetTreePath(&tree, step.depth, NameOf(a, e.nameOffset));
    if (step.isDirectory) {
      a.dirs.push_back(path);
      EnterTreePath(&tree, "/");
    } else {
      a.files[path] = DecodeEntry(a, source, step.dir, step.entry);
    }
  }
  EXPECT_EQ(more, 0);
}

// Reads an archive image the way its layout says.
inline void Read(Archive& a, const char* keyString) {
  ASSERT_GE(a.image.size(), ArchiveHeaderSize);
  ReadArchiveHeader(a.image.data(), &a.header);
  ASSERT_TRUE(IsArchiveHeader(&a.header));
  EXPECT_EQ(a.header.codePage, 932u);
  EXPECT_EQ(a.header.dataBase, ArchiveHeaderSize);
  ASSERT_LE(a.header.tableOffset, a.image.size());
  Bytes stored(a.image.begin() + a.header.tableOffset, a.image.end());
  uint8_t key[7];
  uint64_t keyLength = strnlen(keyString, 63);
  DeriveArchiveKey(keyString, keyLength, key);
  if (!(a.header.flags & ArchiveFlagNoKey)) XorWithKey(stored.data(), (int64_t)stored.size(), 0, key);
  if (a.header.flags & ArchiveFlagRawTable) {
    EXPECT_EQ(stored.size(), a.header.tableSize);
    a.block = stored;
  } else {
    uint64_t lzSize;
    ASSERT_EQ(HuffmanDecode(stored.data(), stored.size(), nullptr, 0, &lzSize), 0);
    Bytes lz(lzSize);
    ASSERT_EQ(HuffmanDecode(stored.data(), stored.size(), lz.data(), lz.size(), &lzSize), 0);
    a.block.resize(a.header.tableSize);
    uint32_t size;
    ASSERT_EQ(LzDecode(lz.data(), lz.size(), a.block.data(), a.block.size(), &size), 0);
  }
  FileKeySource source = {
      (const uint8_t*)keyString, keyLength, 932, a.block.data(), a.block.size(), a.header.fileTableOffset,
      a.header.dirTableOffset};
  DirRecord root;
  ReadDirRecord(a.block.data() + a.header.dirTableOffset, &root);
  EXPECT_EQ(root.parentOffset, NoParent);
  Walk(a, source);
  // Stored data of different files never overlap.
  std::sort(a.stored.begin(), a.stored.end());
  for (size_t i = 1; i < a.stored.size(); i++) EXPECT_LE(a.stored[i - 1].second, a.stored[i].first);
}

}  // namespace readback
