// Entry streams over file and memory archives: every coding the writer
// makes (plain, LZ, Huffman, both; Huffman whole and in part, with the tail
// overlapping its new place), reads from every offset and in pieces that
// cross the key's period, seeks, the end flag, empty entries, independent
// streams, the deferred mode, huge requests and an archive file cut short
// after the open.
#include "archive/stream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>

#include "archive/archive.h"
#include "archive/memory.h"
#include "archive_fixture.h"

namespace {

using fixture::Bytes;
using fixture::Cp932;

// Reads the stream from its position to the end in pieces of the sizes
// given, in turn. A deferred read's bytes are complete after the next
// operation (here a tell).
Bytes ReadRest(EntryStream* stream, const std::vector<uint64_t>& pieces) {
  Bytes out;
  Bytes piece(*std::max_element(pieces.begin(), pieces.end()) + 1);
  for (size_t i = 0;; i++) {
    uint64_t n = pieces[i % pieces.size()];
    int64_t got = ReadEntryStream(stream, piece.data(), n);
    TellEntryStream(stream);
    EXPECT_GE(got, 0);
    EXPECT_LE((uint64_t)got, n);
    if (got == 0 && n > 0) break;
    out.insert(out.end(), piece.begin(), piece.begin() + got);
  }
  return out;
}

// The archive both ways: opened from a file and from memory.
struct Opened {
  Archive file = {};
  Archive memory = {};
  Bytes image;
  Bytes original;
  Opened(const Bytes& built, const std::string& name, const char* key = nullptr) {
    image = built;
    original = built;
    std::u16string path = fixture::Save(built, name);
    EXPECT_EQ(OpenArchiveFile(&file, path.c_str(), key), 0);
    EXPECT_EQ(OpenArchiveMemory(&memory, image.data(), (int64_t)image.size(), key, nullptr), 0);
  }
  ~Opened() {
    CloseArchive(&file);
    CloseArchive(&memory);
    EXPECT_EQ(image, original);
  }
};

void ExpectEveryFileReads(Archive* archive, const std::vector<fixture::File>& files,
                          std::set<std::string>* codings, int deferred) {
  for (const fixture::File& f : files) {
    if (f.dir) continue;
    std::string name = Cp932(f.path);
    const uint8_t* entry = FindFileEntry(archive, name.c_str(), nullptr);
    ASSERT_NE(entry, nullptr) << name;
    codings->insert(fixture::Coding(entry));
    EntryStream stream;
    ASSERT_EQ(OpenEntryStream(&stream, archive, name.c_str(), deferred), 0) << name;
    // Whole in one request: all of it, the end flag still clear; then 0 and
    // the end flag.
    Bytes whole(f.data.size() + 8);
    EXPECT_EQ(ReadEntryStream(&stream, whole.data(), whole.size()), (int64_t)f.data.size()) << name;
    EXPECT_EQ(EntryStreamAtEnd(&stream), f.data.empty() ? 1 : 0);
    whole.resize(f.data.size());
    EXPECT_EQ(whole, f.data) << name;
    EXPECT_EQ(ReadEntryStream(&stream, whole.data(), 1), 0);
    EXPECT_EQ(EntryStreamAtEnd(&stream), 1);
    // Again from the start in pieces that cross the key's 7-byte period.
    EXPECT_EQ(SeekEntryStream(&stream, 0, 0), 0);
    EXPECT_EQ(ReadRest(&stream, {1, 6, 7, 8, 13, 64, 1000}), f.data) << name;
    EXPECT_EQ(CloseEntryStream(&stream), 0);
    EntryStream zero = {};
    EXPECT_EQ(memcmp(&stream, &zero, sizeof zero), 0);
  }
}

TEST(EntryStreams, EveryFileOfTheStandardTreeReads) {
  CharInitCodes();
  std::vector<fixture::File> files = fixture::StandardFiles();
  for (const char* key : {(const char*)nullptr, "another key"}) {
    Opened opened(fixture::Build(files, key), "stream_standard", key);
    std::set<std::string> codings;
    for (int deferred : {0, 1}) {
      ExpectEveryFileReads(&opened.file, files, &codings, deferred);
      ExpectEveryFileReads(&opened.memory, files, &codings, deferred);
    }
    for (const char* coding : {"plain", "lz+huffman", "huffman"})
      EXPECT_TRUE(codings.count(coding)) << coding;
  }
  // Without a key and with the table stored raw.
  Opened plain(fixture::Build(files, nullptr, ArchiveFlagNoKey | ArchiveFlagRawTable), "stream_no_key");
  std::set<std::string> codings;
  ExpectEveryFileReads(&plain.file, files, &codings, 0);
  ExpectEveryFileReads(&plain.memory, files, &codings, 1);
}

TEST(EntryStreams, HuffmanInPartDecodesAroundTheTargetsEdges) {
  CharInitCodes();
  // K = 1: targets of 2048 bytes are coded whole, 2049 in part with a
  // one-byte middle, under 3072 with the tail overlapping its new place.
  std::vector<fixture::File> files;
  for (size_t n : {0u, 1u, 2047u, 2048u, 2049u, 2050u, 2500u, 3071u, 3072u, 3073u, 10000u}) {
    std::string digits = std::to_string(n);
    std::u16string size(digits.begin(), digits.end());
    files.push_back({u"SKEWED/" + size, fixture::Skewed(n, (uint32_t)n)});
    files.push_back({u"TEXT/" + size, fixture::Text(n * 4, (uint32_t)n)});
  }
  for (uint8_t kib : {1, 2}) {
    Opened opened(fixture::Build(files, "part", 0, kib), "stream_partial", "part");
    std::set<std::string> codings;
    int partial = 0;
    for (int deferred : {0, 1}) {
      ExpectEveryFileReads(&opened.file, files, &codings, deferred);
      ExpectEveryFileReads(&opened.memory, files, &codings, deferred);
    }
    for (const fixture::File& f : files) {
      const uint8_t* e = FindFileEntry(&opened.file, Cp932(f.path).c_str(), nullptr);
      FileEntry entry;
      ReadFileEntry(e, &entry);
      partial += entry.huffmanSize != NotCoded && HuffmanIsPartial(HuffmanTarget(&entry), kib);
    }
    EXPECT_GE(partial, kib == 1 ? 14 : 2);
    EXPECT_TRUE(codings.count("huffman"));
    EXPECT_TRUE(codings.count("lz+huffman"));
  }
}

TEST(EntryStreams, ReadsFromEveryOffsetEqualTheSource) {
  CharInitCodes();
  std::vector<fixture::File> files = {
      {u"PLAIN.BIN", fixture::Noise(1500, 1), 0, 1},
      {u"CODED.TXT", fixture::Text(1500, 2)},
      {u"SKEWED.BIN", fixture::Skewed(1500, 3)},
  };
  Opened opened(fixture::Build(files, "offsets"), "stream_offsets", "offsets");
  for (Archive* archive : {&opened.file, &opened.memory}) {
    for (const fixture::File& f : files) {
      std::string name = Cp932(f.path);
      EntryStream stream;
      ASSERT_EQ(OpenEntryStream(&stream, archive, name.c_str(), 0), 0);
      Bytes rest(f.data.size());
      for (size_t p = 0; p <= f.data.size(); p++) {
        ASSERT_EQ(SeekEntryStream(&stream, (int64_t)p, 0), 0);
        EXPECT_EQ(TellEntryStream(&stream), (int64_t)p);
        int64_t n = ReadEntryStream(&stream, rest.data(), rest.size());
        ASSERT_EQ(n, (int64_t)(f.data.size() - p)) << name << " at " << p;
        ASSERT_TRUE(std::equal(rest.begin(), rest.begin() + n, f.data.begin() + p)) << name << " at " << p;
        // Backwards from the end, a few bytes at a time.
        if (p % 97 == 0) {
          ASSERT_EQ(SeekEntryStream(&stream, -(int64_t)(p % 10), 2), 0);
          uint8_t tail[16];
          int64_t t = ReadEntryStream(&stream, tail, sizeof tail);
          ASSERT_EQ(t, (int64_t)(p % 10));
          ASSERT_TRUE(std::equal(tail, tail + t, f.data.end() - t));
        }
      }
      CloseEntryStream(&stream);
    }
  }
}

TEST(EntryStreams, SeeksClampAndTheEndFlagFollowsReads) {
  CharInitCodes();
  Bytes data = fixture::Noise(100, 4);
  Opened opened(fixture::Build({{u"P.BIN", data, 0, 1}, {u"E.BIN", {}}, {u"C.TXT", fixture::Text(100, 1)}}),
                "stream_seek");
  for (Archive* archive : {&opened.file, &opened.memory}) {
    EntryStream stream;
    ASSERT_EQ(OpenEntryStream(&stream, archive, "P.BIN", 0), 0);
    uint8_t buffer[200];
    EXPECT_EQ(SeekEntryStream(&stream, -5, 0), 0);
    EXPECT_EQ(TellEntryStream(&stream), 0);
    EXPECT_EQ(SeekEntryStream(&stream, 500, 0), 0);
    EXPECT_EQ(TellEntryStream(&stream), 100);
    EXPECT_EQ(SeekEntryStream(&stream, -3, 2), 0);
    EXPECT_EQ(TellEntryStream(&stream), 97);
    EXPECT_EQ(SeekEntryStream(&stream, -50, 1), 0);
    EXPECT_EQ(TellEntryStream(&stream), 47);
    EXPECT_EQ(SeekEntryStream(&stream, INT64_MAX, 1), 0);
    EXPECT_EQ(TellEntryStream(&stream), 100);
    EXPECT_EQ(SeekEntryStream(&stream, 0, 3), -1);
    // A zero-length read at the end sets the flag, one before it clears it.
    EXPECT_EQ(ReadEntryStream(&stream, buffer, 0), 0);
    EXPECT_EQ(EntryStreamAtEnd(&stream), 1);
    EXPECT_EQ(ReadEntryStream(&stream, buffer, 10), 0);
    EXPECT_EQ(SeekEntryStream(&stream, 10, 0), 0);
    EXPECT_EQ(EntryStreamAtEnd(&stream), 0);
    EXPECT_EQ(ReadEntryStream(&stream, buffer, 0), 0);
    EXPECT_EQ(EntryStreamAtEnd(&stream), 0);
    // A request of 2^31 bytes and more is served whole, with no overflow.
    EXPECT_EQ(ReadEntryStream(&stream, buffer, 1ull << 31), 90);
    EXPECT_TRUE(std::equal(buffer, buffer + 90, data.begin() + 10));
    EXPECT_EQ(SeekEntryStream(&stream, 0, 0), 0);
    EXPECT_EQ(ReadEntryStream(&stream, buffer, ~0ull), 100);
    CloseEntryStream(&stream);

    // An empty entry: nothing taken at the open, every read 0 with the flag.
    ASSERT_EQ(OpenEntryStream(&stream, archive, "E.BIN", 0), 0);
    EXPECT_EQ(stream.decoded, nullptr);
    EXPECT_EQ(stream.stored, nullptr);
    EXPECT_EQ(ReadEntryStream(&stream, buffer, 10), 0);
    EXPECT_EQ(EntryStreamAtEnd(&stream), 1);
    CloseEntryStream(&stream);

    // A missing entry or a directory: -1, nothing held.
    EntryStream zero = {};
    for (const char* missing : {"NONE.BIN", "P.BIN/X", "", "/"}) {
      EXPECT_EQ(OpenEntryStream(&stream, archive, missing, 0), -1);
      EXPECT_EQ(memcmp(&stream, &zero, sizeof zero), 0);
    }
  }
}

TEST(EntryStreams, StreamsReadIndependently) {
  CharInitCodes();
  Bytes a = fixture::Noise(5000, 7), b = fixture::Text(5000, 8);
  Opened opened(fixture::Build({{u"A.BIN", a, 0, 1}, {u"B.TXT", b}}), "stream_two");
  for (Archive* archive : {&opened.file, &opened.memory}) {
    EntryStream s1, s2, s3;
    ASSERT_EQ(OpenEntryStream(&s1, archive, "A.BIN", 0), 0);
    ASSERT_EQ(OpenEntryStream(&s2, archive, "a.bin", 0), 0);
    ASSERT_EQ(OpenEntryStream(&s3, archive, "B.TXT", 0), 0);
    Bytes r1, r2, r3;
    uint8_t buffer[333];
    for (int i = 0; i < 40; i++) {
      int64_t n = ReadEntryStream(&s1, buffer, 100 + i);
      r1.insert(r1.end(), buffer, buffer + n);
      n = ReadEntryStream(&s2, buffer, 333);
      r2.insert(r2.end(), buffer, buffer + n);
      n = ReadEntryStream(&s3, buffer, 77);
      r3.insert(r3.end(), buffer, buffer + n);
    }
    r1.resize(std::min(r1.size(), a.size()));
    EXPECT_TRUE(std::equal(r1.begin(), r1.end(), a.begin()));
    EXPECT_EQ(Bytes(r2.begin(), r2.begin() + 5000), a);
    EXPECT_TRUE(std::equal(r3.begin(), r3.end(), b.begin()));
    CloseEntryStream(&s1);
    CloseEntryStream(&s2);
    CloseEntryStream(&s3);
  }
}

TEST(EntryStreams, DeferredWorkWaitsForTheNextOperation) {
  CharInitCodes();
  Bytes plain = fixture::Noise(300, 9), coded = fixture::Text(3000, 10);
  Bytes image = fixture::Build({{u"P.BIN", plain, 0, 1}, {u"C.TXT", coded}});
  std::u16string path = fixture::Save(image, "stream_deferred");
  std::string narrow(path.begin(), path.end());
  Archive archive = {};
  ASSERT_EQ(OpenArchiveFile(&archive, path.c_str(), nullptr), 0);

  // A coded entry's stored bytes are read at the open and decoded later: the
  // archive file may be cut off in between.
  EntryStream stream;
  ASSERT_EQ(OpenEntryStream(&stream, &archive, "C.TXT", 1), 0);
  ASSERT_EQ(truncate(narrow.c_str(), 64), 0);
  Bytes got(coded.size() + 1);
  EXPECT_EQ(ReadEntryStream(&stream, got.data(), got.size()), (int64_t)coded.size());
  got.pop_back();
  EXPECT_EQ(got, coded);
  CloseEntryStream(&stream);
  CloseArchive(&archive);

  // Damage in a coded entry's stored stream is found when it is decoded:
  // the open alone fails without deferring, and with it the entry reads as
  // empty.
  fixture::Save(image, "stream_deferred");
  ASSERT_EQ(OpenArchiveFile(&archive, path.c_str(), nullptr), 0);
  const uint8_t* entry = FindFileEntry(&archive, "C.TXT", nullptr);
  ASSERT_NE(entry, nullptr);
  Bytes damaged = image;
  damaged[archive.header.dataBase + LoadLe64(entry + 40)] ^= 0x80;  // the first bit of its stream's header
  CloseArchive(&archive);
  fixture::Save(damaged, "stream_deferred");
  ASSERT_EQ(OpenArchiveFile(&archive, path.c_str(), nullptr), 0);
  EXPECT_EQ(OpenEntryStream(&stream, &archive, "C.TXT", 0), -1);
  ASSERT_EQ(OpenEntryStream(&stream, &archive, "C.TXT", 1), 0);
  EXPECT_EQ(ReadEntryStream(&stream, got.data(), got.size()), 0);
  EXPECT_EQ(EntryStreamAtEnd(&stream), 1);
  CloseEntryStream(&stream);

  // A plain entry's bytes are deciphered in the caller's buffer at the next
  // operation on the stream, or at its close.
  ASSERT_EQ(OpenEntryStream(&stream, &archive, "P.BIN", 1), 0);
  got.assign(100, 0);
  ASSERT_EQ(ReadEntryStream(&stream, got.data(), 100), 100);
  EXPECT_NE(got, Bytes(plain.begin(), plain.begin() + 100));  // still enciphered
  EXPECT_EQ(TellEntryStream(&stream), 100);
  EXPECT_EQ(got, Bytes(plain.begin(), plain.begin() + 100));
  ASSERT_EQ(ReadEntryStream(&stream, got.data(), 100), 100);
  CloseEntryStream(&stream);
  EXPECT_EQ(got, Bytes(plain.begin() + 100, plain.begin() + 200));
  CloseArchive(&archive);
}

TEST(EntryStreams, AnArchiveFileCutShortAfterTheOpenShortensPlainReads) {
  CharInitCodes();
  Bytes plain = fixture::Noise(4000, 11);
  Bytes image = fixture::Build({{u"P.BIN", plain, 0, 1}}, nullptr, ArchiveFlagRawTable);
  std::u16string path = fixture::Save(image, "stream_cut");
  Archive archive = {};
  ASSERT_EQ(OpenArchiveFile(&archive, path.c_str(), nullptr), 0);
  EntryStream stream;
  ASSERT_EQ(OpenEntryStream(&stream, &archive, "P.BIN", 0), 0);
  std::string narrow(path.begin(), path.end());
  ASSERT_EQ(truncate(narrow.c_str(), 64 + 1000), 0);
  Bytes got(4000, 0xEE);
  EXPECT_EQ(ReadEntryStream(&stream, got.data(), got.size()), 1000);
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + 1000, plain.begin()));
  CloseEntryStream(&stream);
  CloseArchive(&archive);
}

}  // namespace
