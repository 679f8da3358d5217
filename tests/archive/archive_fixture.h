// Small archives for the reader's tests, made with the archive writer: file
// contents of three kinds (text that codes well, skewed bytes that only the
// Huffman stage shrinks, noise that stays plain), a standard tree with
// nested directories, mixed-case and double-byte names, and helpers that
// save an image beside the test and turn UTF-16 names into code page 932.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/writer.h"
#include "platform/platform.h"

namespace fixture {

using Bytes = std::vector<uint8_t>;

struct File {
  std::u16string path;
  Bytes data;
  int dir = 0;
  int plain = 0;
};

inline uint32_t Next(uint32_t* state) {
  *state = *state * 1664525u + 1013904223u;
  return *state >> 8;
}

// Words from a small vocabulary: LZ and Huffman both shrink it.
inline Bytes Text(size_t n, uint32_t seed) {
  static const char* words[] = {"falling ", "pair ", "puzzle ", "animal ", "chain ", "score ", "well\n"};
  Bytes out;
  while (out.size() < n) {
    const char* w = words[Next(&seed) % 7];
    out.insert(out.end(), w, w + strlen(w));
  }
  out.resize(n);
  return out;
}

// Bytes of 64 values at random: too few repeats for LZ, but six bits a byte
// for Huffman.
inline Bytes Skewed(size_t n, uint32_t seed) {
  Bytes out(n);
  for (auto& b : out) b = (uint8_t)('0' + Next(&seed) % 64);
  return out;
}

inline Bytes Noise(size_t n, uint32_t seed) {
  Bytes out(n);
  for (auto& b : out) b = (uint8_t)Next(&seed);
  return out;
}

inline Bytes Build(const std::vector<File>& files, const char* key = nullptr, uint32_t flags = 0,
                   uint8_t huffmanKiB = 255, uint32_t codePage = 0) {
  std::vector<WriterEntry> entries;
  for (const File& f : files) {
    WriterEntry e = {};
    e.path = f.path.c_str();
    e.data = f.data.data();
    e.size = f.data.size();
    e.createTime = 132000000000000000ull;
    e.accessTime = e.createTime;
    e.writeTime = e.createTime + 10000000ull * 3600;
    e.isDirectory = f.dir;
    e.storePlain = f.plain;
    entries.push_back(e);
  }
  WriterOptions options = {key, flags, huffmanKiB, codePage, 0};
  uint8_t* image = nullptr;
  uint64_t size = 0;
  WriterFault fault;
  int result = WriteArchiveMemory(entries.data(), entries.size(), &options, &image, &size, &fault);
  EXPECT_EQ(result, WriterOk) << "entry " << fault.entry;
  Bytes out(image, image + size);
  MemFree(image);
  return out;
}

// The standard tree: nested directories, mixed case, double-byte names (with
// trail bytes 0x5C and 0x61..0x7A), an empty file and an empty directory,
// and entries of every coding the writer makes.
inline std::vector<File> StandardFiles() {
  return {
      {u"TEXTURE/TitleLogo.png", Noise(3000, 1), 0, 1},
      {u"TEXTURE/frame1.PNG", Noise(700, 2), 0, 1},
      {u"TEXTURE/Frame2.png", Text(5000, 3)},
      {u"TEXTURE/A.B.PNG", Text(40, 4)},
      {u"SE/spout.wav", Skewed(6000, 5)},
      {u"SE/get.wav", Text(20000, 6)},
      {u"SE/deep/er/still.txt", Text(100, 7)},
      {u"A.PNG", Text(10, 8)},
      {u"B.PNG", Text(11, 9)},
      {u"A/B.PNG", Text(12, 10)},
      {u"empty.txt", {}},
      {u"EmptyDir", {}, 1},
      {u"ソ表/能.txt", Text(300, 11)},
      {u"ア.txt", Text(50, 12)},
      {u"ヂ.txt", Text(60, 13)},
      {u"ａ.txt", Text(70, 14)},
      {u"Texture.bin", Noise(9, 15)},
  };
}

// Removes the saved images when the test process ends.
inline std::vector<std::string>& SavedPaths() {
  static std::vector<std::string>* paths = [] {
    atexit([] {
      for (const std::string& p : SavedPaths()) unlink(p.c_str());
    });
    return new std::vector<std::string>();
  }();
  return *paths;
}

// Writes the image into the working directory under a name of this process
// (the cases of one test file run as processes side by side); answers its
// path.
inline std::u16string Save(const Bytes& image, const std::string& name) {
  std::string path = "reader_fixture_" + name + "_" + std::to_string(getpid()) + ".bin";
  std::vector<std::string>& saved = SavedPaths();
  if (std::find(saved.begin(), saved.end(), path) == saved.end()) saved.push_back(path);
  FILE* f = fopen(path.c_str(), "wb");
  EXPECT_NE(f, nullptr);
  if (f != nullptr) {
    if (!image.empty()) fwrite(image.data(), 1, image.size(), f);
    fclose(f);
  }
  return std::u16string(path.begin(), path.end());
}

// A UTF-16 name in code page 932.
inline std::string Cp932(const std::u16string& name) {
  CharInitCodes();
  std::vector<char> out(name.size() * 4 + 8);
  StrConvert(name.c_str(), -1, WideEncoding, out.data(), (int64_t)out.size(), 932);
  return std::string(out.data());
}

inline const File* FindFile(const std::vector<File>& files, const std::u16string& path) {
  for (const File& f : files)
    if (f.path == path) return &f;
  return nullptr;
}

// The coding of an entry: "plain", "lz", "huffman" or "lz+huffman".
inline std::string Coding(const uint8_t* entryBytes) {
  FileEntry e;
  ReadFileEntry(entryBytes, &e);
  if (e.lzSize == NotCoded) return e.huffmanSize == NotCoded ? "plain" : "huffman";
  return e.huffmanSize == NotCoded ? "lz" : "lz+huffman";
}

}  // namespace fixture
