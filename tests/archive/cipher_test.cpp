// CRC-32, key derivation, the positional cipher and file key strings built
// over small hand-laid table blocks, damaged ones included.
#include "archive/cipher.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "archive/layout.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Returns the seven key bytes DeriveArchiveKey writes for the first n bytes of s, sized to match
// the seven bytes KeyByDefinition builds.
std::vector<uint8_t> Key(const std::string& s, uint64_t n) {
  std::vector<uint8_t> key(7);
  DeriveArchiveKey(s.data(), n, key.data());
  return key;
}

// The key by its definition: CRC-32 of the even-position bytes, then of the
// odd-position bytes.
std::vector<uint8_t> KeyByDefinition(const std::string& t) {
  std::string even, odd;
  // Bytes at even indices go to even and the rest to odd; for "abcd", even is "ac" and odd is
  // "bd".
  for (size_t i = 0; i < t.size(); i++) (i % 2 ? odd : even) += t[i];
  uint32_t a = Crc32(even.data(), even.size()), b = Crc32(odd.data(), odd.size());
  // All four bytes of the first CRC go in low byte first, then only the low three bytes of the
  // second, so its top byte never reaches the key.
  return {(uint8_t)a, (uint8_t)(a >> 8), (uint8_t)(a >> 16), (uint8_t)(a >> 24),
          (uint8_t)b, (uint8_t)(b >> 8), (uint8_t)(b >> 16)};
}

TEST(Crc32, StandardCheckValues) {
  // An empty input gives zero, as no byte is ever processed.
  EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Crc32("", 0), 0u);
  EXPECT_EQ(Crc32("a", 1), 0xE8B7BE43u);
}

TEST(DeriveArchiveKey, ShortStringsAreExtendedByTheDefault) {
  // In the shown cases a string of one or three bytes is hashed with a fixed suffix added, while
  // four bytes are hashed as they stand.
  EXPECT_EQ(Key("abc", 3), KeyByDefinition("abcQMVTLKEZ"));
  EXPECT_EQ(Key("abcd", 4), KeyByDefinition("abcd"));
  EXPECT_EQ(Key("", 0), Key(DefaultKeyString, DefaultKeyStringLength));
  EXPECT_EQ(Key("x", 1), KeyByDefinition("xQMVTLKEZ"));
  // Length 0 counts up to the terminator; an explicit length is used as is.
  EXPECT_EQ(Key(std::string("hello\0xyz", 9), 0), Key("hello", 5));
  EXPECT_EQ(Key(std::string("hello\0xyz", 9), 9), KeyByDefinition(std::string("hello\0xyz", 9)));
  std::string longKey(5000, 'k');
  // The string cycles through the 26 letters in steps of 7, giving a long input with no runs.
  for (size_t i = 0; i < longKey.size(); i++) longKey[i] = (char)('a' + i * 7 % 26);
  EXPECT_EQ(Key(longKey, longKey.size()), KeyByDefinition(longKey));
}

TEST(XorWithKey, EqualsTheByteRuleFromAnyPosition) {
  const uint8_t key[7] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
  uint8_t three[3] = {0, 0, 0};
  // Starting at position 6, the first byte takes key[6] (0x77) and the next two wrap to key[0] and
  // key[1].
  XorWithKey(three, 3, 6, key);
  EXPECT_EQ(three[0], 0x77);
  EXPECT_EQ(three[1], 0x11);
  EXPECT_EQ(three[2], 0x22);

  std::mt19937 rng(1);
  Bytes data(2000);
  for (auto& x : data) x = (uint8_t)rng();
  // The positions sit on and next to multiples of 7. The last one tests 64-bit arithmetic: 2^40
  // mod 7 is 2, so 2^40 + 3 starts at key[5].
  for (int64_t position : {0ll, 1ll, 6ll, 7ll, 14ll, 13ll, (1ll << 40) + 3}) {
    // The lengths straddle multiples of 56, which is the least common multiple of 7 and 8.
    for (int64_t length : {0, 1, 7, 55, 56, 57, 111, 112, 113, 168, 223, 224, 225, 336, 447, 448, 1999}) {
      Bytes expected = data, got = data;
      for (int64_t i = 0; i < length; i++) expected[i] ^= key[(position + i) % 7];
      XorWithKey(got.data(), length, position, key);
      ASSERT_EQ(got, expected) << position << " " << length;
    }
  }
  // In pieces of any size, each at its own position, equals the whole.
  Bytes whole = data, pieces = data;
  XorWithKey(whole.data(), (int64_t)whole.size(), 5, key);
  for (size_t at = 0; at < pieces.size();) {
    // A piece size may be zero, which leaves at unchanged. The clamp to what remains makes the
    // last piece end exactly at the buffer's end.
    size_t n = std::min<size_t>(rng() % 150, pieces.size() - at);
    // Each piece is given its absolute position, 5 + at, so the key phase carries on where the
    // previous piece stopped.
    XorWithKey(pieces.data() + at, (int64_t)n, 5 + (int64_t)at, key);
    at += n;
  }
  EXPECT_EQ(pieces, whole);
}

// A table block laid out by hand: name records, then file entries, then
// directory records.
struct Table {
  // Source lays these three regions out in this order. Name, Entry and Dir return offsets relative
  // to their own region.
  Bytes names, files, dirs;
  int unit = 1;
  uint64_t Name(const std::string& upper) {
    uint64_t at = names.size();
    // Units of 4 bytes leave room for at least one zero terminator. "TEXTURE" (7 bytes) takes (7 +
    // 4) / 4 = 2 units, and an empty name takes 1.
    uint64_t units = (upper.size() + 4) / 4;
    // The record is a 4-byte header holding the unit count, then the name written twice, each copy
    // zero-padded to 4 * units bytes.
    Bytes record(4 + 8 * units, 0);
    StoreLe16(record.data(), (uint16_t)units);
    memcpy(record.data() + 4, upper.data(), upper.size());
    memcpy(record.data() + 4 + 4 * units, upper.data(), upper.size());
    names.insert(names.end(), record.begin(), record.end());
    return at;
  }
  uint64_t Entry(uint64_t nameOffset, uint64_t attributes) {
    uint64_t at = files.size();
    // An entry has only its name offset and attributes set. Both coded sizes are NotCoded.
    FileEntry e = {nameOffset, attributes, 0, 0, 0, 0, 0, NotCoded, NotCoded};
    files.resize(at + FileEntrySize);
    WriteFileEntry(&e, files.data() + at);
    return at;
  }
  uint64_t Dir(uint64_t entryOffset, uint64_t parentOffset) {
    uint64_t at = dirs.size();
    DirRecord d = {entryOffset, parentOffset, 0, 0};
    dirs.resize(at + DirRecordSize);
    WriteDirRecord(&d, dirs.data() + at);
    return at;
  }
  Bytes block;
  FileKeySource source;
  // This rebuilds block and keyString, so pointers from an earlier call go stale. The file region
  // starts at names.size() and the directory region right after the files.
  const FileKeySource* Source(const std::string& key, uint32_t codePage = 932) {
    block = names;
    block.insert(block.end(), files.begin(), files.end());
    block.insert(block.end(), dirs.begin(), dirs.end());
    keyString = key;
    source = {(const uint8_t*)keyString.data(),
              keyString.size(),
              codePage,
              block.data(),
              block.size(),
              names.size(),
              names.size() + files.size()};
    return &source;
  }
  // These pointers are valid only into the block built by the latest Source call.
  const uint8_t* FilePtr(uint64_t at) const { return block.data() + names.size() + at; }
  const uint8_t* DirPtr(uint64_t at) const { return block.data() + names.size() + files.size() + at; }
  std::string keyString;
};

std::string Built(const FileKeySource* source, const uint8_t* dir, const uint8_t* entry, int64_t* length) {
  uint8_t out[FileKeyStringBufferSize];
  // Filling with 0xAA lets the check below see that the builder zeroed every byte from
  // FileKeyStringBound to the buffer's end.
  memset(out, 0xAA, sizeof(out));
  *length = BuildFileKeyString(source, dir, entry, out);
  for (int i = FileKeyStringBound; i < FileKeyStringBufferSize; i++) EXPECT_EQ(out[i], 0) << i;
  // A negative length marks a failed walk and gives an empty string.
  return *length < 0 ? std::string() : std::string((const char*)out, (size_t)*length);
}

TEST(BuildFileKeyString, KeyThenNameThenDirectoriesUpToTheRoot) {
  Table t;
  uint64_t logoName = t.Name("TITLELOGO.PNG"), textureName = t.Name("TEXTURE");
  uint64_t aName = t.Name("A"), bName = t.Name("B"), fName = t.Name("F.DAT");
  uint64_t logoInRoot = t.Entry(logoName, 0);
  uint64_t texture = t.Entry(textureName, DirectoryAttribute);
  uint64_t logo = t.Entry(logoName, 0);
  uint64_t a = t.Entry(aName, DirectoryAttribute), b = t.Entry(bName, DirectoryAttribute);
  uint64_t f = t.Entry(fName, 0);
  uint64_t root = t.Dir(0, NoParent);
  uint64_t textureDir = t.Dir(texture, root);
  uint64_t aDir = t.Dir(a, root);
  uint64_t bDir = t.Dir(b, aDir);
  const FileKeySource* s = t.Source("KEY");
  int64_t n;
  // The result is 3 key bytes plus 13 name bytes, giving 16. The root's own name is never
  // appended.
  EXPECT_EQ(Built(s, t.DirPtr(root), t.FilePtr(logoInRoot), &n), "KEYTITLELOGO.PNG");
  EXPECT_EQ(n, 16);
  EXPECT_EQ(Built(s, t.DirPtr(textureDir), t.FilePtr(logo), &n), "KEYTITLELOGO.PNGTEXTURE");
  // Names are appended from the file upward: F.DAT, then B, then its parent A.
  EXPECT_EQ(Built(s, t.DirPtr(bDir), t.FilePtr(f), &n), "KEYF.DATBA");
  s = t.Source("");
  EXPECT_EQ(Built(s, t.DirPtr(bDir), t.FilePtr(f), &n), "F.DATBA");
}

TEST(BuildFileKeyString, StopsAtTheBound) {
  Table t;
  std::string longName(700, 'N');
  uint64_t name = t.Name(longName);
  uint64_t fileName = t.Name("FILE");
  uint64_t root = t.Dir(0, NoParent);
  uint64_t parent = root;
  // Each of the five nested directories is named by the same 700-byte name.
  for (int i = 0; i < 5; i++) parent = t.Dir(t.Entry(name, DirectoryAttribute), parent);
  uint64_t file = t.Entry(fileName, 0);
  int64_t n;
  const FileKeySource* s = t.Source("KEY");
  std::string built = Built(s, t.DirPtr(parent), t.FilePtr(file), &n);
  // The full string would be 3 + 4 + 700 * 3 = 2107 bytes, so it stops at 2039, partway into the
  // third name.
  EXPECT_EQ(n, 2039);
  EXPECT_EQ(built, ("KEYFILE" + longName + longName + longName).substr(0, 2039));
}

TEST(BuildFileKeyString, Utf16NamesFollowTheKeyBytesDirectly) {
  Table t;
  // These are UTF-16 little-endian bytes holding zero bytes. Under code page 1200 they are copied
  // whole rather than cut at the first zero.
  std::string wideName("A\0B\0", 4), wideDir("D\0", 2);
  uint64_t file = t.Entry(t.Name(wideName), 0);
  uint64_t dirEntry = t.Entry(t.Name(wideDir), DirectoryAttribute);
  uint64_t root = t.Dir(0, NoParent);
  uint64_t dir = t.Dir(dirEntry, root);
  int64_t n;
  const FileKeySource* s = t.Source("KEY", 1200);
  EXPECT_EQ(Built(s, t.DirPtr(dir), t.FilePtr(file), &n), "KEY" + wideName + wideDir);
}

TEST(BuildFileKeyString, DamagedTablesStopTheWalk) {
  Table t;
  uint64_t emptyName = t.Name("");
  uint64_t selfEntry = t.Entry(emptyName, DirectoryAttribute);
  uint64_t file = t.Entry(t.Name("F"), 0);
  // Name offset 2^30 lies far beyond the names region.
  uint64_t badName = t.Entry(1u << 30, 0);
  t.Dir(0, NoParent);
  uint64_t loop = t.Dir(selfEntry, 32);  // its own parent, with an empty name
  uint64_t farParent = t.Dir(selfEntry, 1u << 30);
  uint64_t farEntry = t.Dir(1u << 30, 0);
  const FileKeySource* s = t.Source("KEY");
  int64_t n;
  Built(s, t.DirPtr(loop), t.FilePtr(file), &n);
  EXPECT_EQ(n, -1) << "loop";
  Built(s, t.DirPtr(farParent), t.FilePtr(file), &n);
  EXPECT_EQ(n, -1) << "parent outside";
  Built(s, t.DirPtr(farEntry), t.FilePtr(file), &n);
  EXPECT_EQ(n, -1) << "entry outside";
  Built(s, t.DirPtr(0), t.FilePtr(badName), &n);
  EXPECT_EQ(n, -1) << "name outside";
  // This entry pointer sits 8 bytes before the block's end, so a whole entry record would run past
  // it.
  Built(s, t.DirPtr(0), t.block.data() + t.block.size() - 8, &n);
  EXPECT_EQ(n, -1) << "entry record past the end";
}

}  // namespace
