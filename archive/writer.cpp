// The archive writer (see writer.h). It works in four passes: the tree of
// names from the entries' paths, the coding of each file, the table block
// laid out breadth first (each directory's children consecutive, the root's
// first), then the ciphers and the table's coding. The file keys are built
// with the reader's own key builder over the finished table block, so the
// two always agree.
#include "archive/writer.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "archive/cipher.h"
#include "archive/huffman.h"
#include "archive/layout.h"
#include "archive/lz.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t DefaultNameCodePage = 932;
constexpr uint64_t MostNameBytes = 1023;

struct Node {
  std::string name;   // as written, code page 932
  std::string upper;  // 'a'..'z' upper-cased, other characters unchanged
  int isDirectory = 0;
  int64_t entry = -1;   // the WriterEntry, -1 for a directory made by a path
  int64_t madeBy = -1;  // the WriterEntry whose path made the node
  int parent = -1;
  std::vector<int> children;
  // Layout.
  uint64_t nameOffset = 0;
  uint64_t entryOffset = 0;  // in the file table
  uint64_t dirOffset = 0;    // in the directory table (directories)
  // Coding (files).
  std::vector<uint8_t> stored;
  uint64_t lzSize = NotCoded;
  uint64_t huffmanSize = NotCoded;
  uint64_t dataOffset = 0;
};

// Upper-cases the letters a-z, character by character in the code page, so
// a trail byte of a double-byte character is never changed.
std::string UpperName(const std::string& name, uint32_t codePage) {
  std::string upper = name;
  for (size_t p = 0; p < upper.size();) {
    int bytes = 0;
    uint32_t value = CharRead(upper.c_str() + p, codePage, &bytes);
    if (bytes <= 0) break;
    if (value >= 'a' && value <= 'z') CharWrite(value - 32, codePage, &upper[p], bytes);
    p += (size_t)bytes;
  }
  return upper;
}

// The component in the code page, or -1 when that code page cannot hold it.
// The buffers leave room for four bytes a UTF-16 unit and a terminator.
int ConvertName(const std::u16string& component, uint32_t codePage, std::string* name) {
  std::vector<char> narrow(component.size() * 4 + 8);
  int64_t n =
      StrConvert(component.c_str(), -1, WideEncoding, narrow.data(), (int64_t)narrow.size(), codePage);
  if (n < 0) return -1;
  std::vector<char16_t> back(component.size() * 2 + 8);
  if (StrConvert(narrow.data(), n, codePage, back.data(), (int64_t)(back.size() * 2), WideEncoding) < 0)
    return -1;
  if (std::u16string(back.data()) != component) return -1;
  name->assign(narrow.data(), (size_t)n);
  return 0;
}

struct Builder {
  const WriterEntry* entries;
  uint64_t count;
  const WriterOptions* options;
  uint32_t codePage;
  std::vector<Node> nodes;

  // The child of parent with this upper-cased name and kind, or -1. A child
  // of the same kind whose exact name differs is a clash.
  int FindChild(int parent, const Node& probe, int* clash) {
    *clash = 0;
    for (int child : nodes[parent].children) {
      const Node& c = nodes[child];
      if (c.isDirectory != probe.isDirectory || c.upper != probe.upper) continue;
      if (c.name != probe.name || !c.isDirectory) *clash = 1;
      return child;
    }
    return -1;
  }

  // Adds the entry's path to the tree; on a clash *other is the entry whose
  // path made the name it clashes with.
  int AddEntry(uint64_t index, int64_t* other) {
    const WriterEntry& e = entries[index];
    std::vector<std::u16string> components;
    std::u16string current;
    for (const char16_t* p = e.path; p != nullptr; p++) {
      if (*p == u'/' || *p == u'\\' || *p == 0) {
        if (!current.empty()) components.push_back(current);
        current.clear();
        if (*p == 0) break;
      } else {
        current += *p;
      }
    }
    if (components.empty()) return e.isDirectory ? WriterOk : WriterBadName;
    int at = 0;
    for (size_t i = 0; i < components.size(); i++) {
      Node probe;
      if (components[i] == u"." || components[i] == u"..") return WriterBadName;
      if (ConvertName(components[i], codePage, &probe.name) != 0) return WriterBadName;
      if (probe.name.size() > MostNameBytes) return WriterBadName;
      probe.upper = UpperName(probe.name, codePage);
      int last = i + 1 == components.size();
      probe.isDirectory = !last || e.isDirectory;
      int clash;
      int child = FindChild(at, probe, &clash);
      if (clash) {
        *other = nodes[child].madeBy;
        return WriterDuplicate;
      }
      if (child < 0) {
        probe.parent = at;
        probe.madeBy = (int64_t)index;
        nodes.push_back(std::move(probe));
        child = (int)nodes.size() - 1;
        nodes[at].children.push_back(child);
      }
      if (last) nodes[child].entry = (int64_t)index;
      at = child;
    }
    return WriterOk;
  }

  // Codes one file: LZ where it is shorter, then Huffman over the result
  // where that is shorter still (over the first and last K KiB only when
  // the archive says so).
  void CodeFile(Node* node) {
    const WriterEntry& e = entries[node->entry];
    const uint8_t* data = e.data;
    uint64_t size = e.size;
    if (size == 0) return;
    std::vector<uint8_t> target(data, data + size);
    if (e.storePlain) {
      node->stored = std::move(target);
      return;
    }
    std::vector<uint8_t> lz(LzEncodeBound(size));
    int64_t lzBytes = size <= UINT32_MAX ? LzEncode(data, size, lz.data(), lz.size()) : -1;
    if (lzBytes > 0 && (uint64_t)lzBytes < size) {
      lz.resize((size_t)lzBytes);
      target = std::move(lz);
      node->lzSize = (uint64_t)lzBytes;
    }
    uint64_t t = target.size();
    uint8_t k = options->huffmanKiB;
    if (HuffmanIsPartial(t, k)) {
      uint64_t piece = (uint64_t)k * 1024;
      std::vector<uint8_t> ends(target.begin(), target.begin() + piece);
      ends.insert(ends.end(), target.end() - piece, target.end());
      // Worth it only when the stream is shorter than the ends it codes.
      std::vector<uint8_t> stream(ends.size());
      int64_t h = ends.empty() ? -1 : HuffmanEncode(ends.data(), ends.size(), stream.data(), ends.size() - 1);
      if (h > 0) {
        stream.resize((size_t)h);
        stream.insert(stream.end(), target.begin() + piece, target.end() - piece);
        node->huffmanSize = (uint64_t)h;
        target = std::move(stream);
      }
    } else {
      std::vector<uint8_t> stream(t);
      int64_t h = HuffmanEncode(target.data(), t, stream.data(), t - 1);
      if (h > 0) {
        stream.resize((size_t)h);
        node->huffmanSize = (uint64_t)h;
        target = std::move(stream);
      }
    }
    node->stored = std::move(target);
  }
};

void AppendName(std::vector<uint8_t>* block, const Node& node) {
  uint64_t units = NameUnitCount(node.name.size());
  std::vector<uint8_t> record(NameRecordSize(node.name.size()), 0);
  uint32_t checksum = 0;
  for (unsigned char c : node.upper) checksum += c;
  StoreLe16(record.data(), (uint16_t)units);
  StoreLe16(record.data() + 2, (uint16_t)checksum);
  memcpy(record.data() + NameRecordHeaderSize, node.upper.data(), node.upper.size());
  memcpy(record.data() + NameRecordHeaderSize + 4 * units, node.name.data(), node.name.size());
  block->insert(block->end(), record.begin(), record.end());
}

int Build(const WriterEntry* entries, uint64_t count, const WriterOptions* options, std::vector<uint8_t>* out,
          WriterFault* fault) {
  static const WriterOptions defaults = {nullptr, 0, HuffmanWholeKiB, 0};
  if (options == nullptr) options = &defaults;
  uint32_t codePage = options->codePage != 0 ? options->codePage : DefaultNameCodePage;
  if (ArchiveCodePage(codePage) != codePage) return WriterBadOption;
  Builder b = {entries, count, options, codePage, {}};
  b.nodes.emplace_back();
  b.nodes[0].isDirectory = 1;
  for (uint64_t i = 0; i < count; i++) {
    int64_t other = -1;
    int result = b.AddEntry(i, &other);
    if (result != WriterOk) {
      fault->entry = (int64_t)i;
      fault->otherEntry = other;
      return result;
    }
  }
  for (Node& node : b.nodes) {
    std::sort(node.children.begin(), node.children.end(), [&](int x, int y) {
      const Node& a = b.nodes[x];
      const Node& c = b.nodes[y];
      return a.upper != c.upper ? a.upper < c.upper : a.isDirectory < c.isDirectory;
    });
  }

  // Breadth first: the directories in the order their records are laid
  // out, each one's children consecutive in the file table.
  std::vector<int> dirs = {0}, order;
  for (size_t i = 0; i < dirs.size(); i++) {
    for (int child : b.nodes[dirs[i]].children) {
      order.push_back(child);
      if (b.nodes[child].isDirectory) dirs.push_back(child);
    }
  }
  std::vector<uint8_t> block;
  for (int index : order) {
    b.nodes[index].nameOffset = block.size();
    AppendName(&block, b.nodes[index]);
  }
  while (block.size() % 8 != 0) block.push_back(0);
  uint64_t fileTable = block.size();
  uint64_t dirTable = fileTable + FileEntrySize * order.size();
  uint64_t tableSize = dirTable + DirRecordSize * dirs.size();
  if (tableSize > UINT32_MAX) return WriterTooLarge;
  for (size_t i = 0; i < order.size(); i++) b.nodes[order[i]].entryOffset = FileEntrySize * i;
  for (size_t i = 0; i < dirs.size(); i++) b.nodes[dirs[i]].dirOffset = DirRecordSize * i;

  uint64_t dataSize = 0;
  for (int index : order) {
    Node& node = b.nodes[index];
    if (node.isDirectory) continue;
    b.CodeFile(&node);
    node.dataOffset = dataSize;
    dataSize += node.stored.size();
  }

  block.resize(tableSize, 0);
  for (int index : order) {
    const Node& node = b.nodes[index];
    const WriterEntry* e = node.entry >= 0 ? &entries[node.entry] : nullptr;
    FileEntry fe = {node.nameOffset,
                    node.isDirectory ? DirectoryAttribute : PlainFileAttribute,
                    e ? e->createTime : 0,
                    e ? e->accessTime : 0,
                    e ? e->writeTime : 0,
                    node.isDirectory ? node.dirOffset : node.dataOffset,
                    node.isDirectory || !e ? 0 : e->size,
                    node.lzSize,
                    node.huffmanSize};
    WriteFileEntry(&fe, block.data() + fileTable + node.entryOffset);
  }
  for (int index : dirs) {
    const Node& node = b.nodes[index];
    DirRecord d = {index == 0 ? 0 : node.entryOffset, index == 0 ? NoParent : b.nodes[node.parent].dirOffset,
                   node.children.size(), node.children.empty() ? 0 : b.nodes[node.children[0]].entryOffset};
    WriteDirRecord(&d, block.data() + dirTable + node.dirOffset);
  }

  // The key string as the reader keeps it: up to its terminator, at most 63
  // bytes.
  const char* keyString = options->keyString != nullptr ? options->keyString : DefaultKeyString;
  uint64_t keyLength = strnlen(keyString, 63);
  int enciphered = (options->flags & ArchiveFlagNoKey) == 0;
  if (enciphered) {
    FileKeySource source = {
        (const uint8_t*)keyString, keyLength, codePage, block.data(), tableSize, fileTable, dirTable};
    for (int index : order) {
      Node& node = b.nodes[index];
      if (node.isDirectory || node.stored.empty()) continue;
      uint8_t keyText[FileKeyStringBufferSize];
      int64_t n = BuildFileKeyString(&source, block.data() + dirTable + b.nodes[node.parent].dirOffset,
                                     block.data() + fileTable + node.entryOffset, keyText);
      if (n < 0) return WriterKeyStringFailed;
      uint8_t key[ArchiveKeySize];
      DeriveArchiveKey(keyText, (uint64_t)n, key);
      XorWithKey(node.stored.data(), (int64_t)node.stored.size(), (int64_t)entries[node.entry].size, key);
    }
  }

  std::vector<uint8_t> table;
  if (options->flags & ArchiveFlagRawTable) {
    table = block;
  } else {
    std::vector<uint8_t> lz(LzEncodeBound(tableSize));
    int64_t lzBytes = LzEncode(block.data(), tableSize, lz.data(), lz.size());
    if (lzBytes < 0) return WriterNoMemory;
    // Huffman coding can grow incompressible bytes a little; this is room
    // enough for any byte counts.
    table.resize((size_t)lzBytes * 2 + 4096);
    int64_t h = HuffmanEncode(lz.data(), (uint64_t)lzBytes, table.data(), table.size());
    if (h < 0) return WriterTableCodingFailed;
    table.resize((size_t)h);
  }
  uint8_t archiveKey[ArchiveKeySize];
  DeriveArchiveKey(keyString, keyLength, archiveKey);
  if (enciphered) XorWithKey(table.data(), (int64_t)table.size(), 0, archiveKey);

  ArchiveHeader header = {};
  header.magic = ArchiveMagic;
  header.version = ArchiveVersion;
  header.tableSize = (uint32_t)tableSize;
  header.dataBase = ArchiveHeaderSize;
  header.tableOffset = ArchiveHeaderSize + dataSize;
  header.fileTableOffset = fileTable;
  header.dirTableOffset = dirTable;
  header.codePage = codePage;
  header.flags = options->flags & (ArchiveFlagNoKey | ArchiveFlagRawTable);
  header.huffmanKiB = options->huffmanKiB;
  out->assign(ArchiveHeaderSize, 0);
  WriteArchiveHeader(&header, out->data());
  out->reserve(ArchiveHeaderSize + dataSize + table.size());
  for (int index : order) {
    const Node& node = b.nodes[index];
    out->insert(out->end(), node.stored.begin(), node.stored.end());
  }
  out->insert(out->end(), table.begin(), table.end());
  return WriterOk;
}

}  // namespace

const char* WriterResultText(int result) {
  switch (result) {
    case WriterOk:
      return "done";
    case WriterBadName:
      return "the name cannot be stored (code page 932, or the one the options name, cannot hold it, or it "
             "is "
             "\".\", \"..\" or over 1023 bytes)";
    case WriterDuplicate:
      return "another name in the same folder differs from it only in the case of a-z";
    case WriterTooLarge:
      return "the archive's tables would pass 4 GiB";
    case WriterNoMemory:
      return "out of memory";
    case WriterWriteFailed:
      return "the archive could not be written";
    case WriterBadOption:
      return "the options name a code page the reader does not accept";
    case WriterKeyStringFailed:
      return "a file's key string could not be built from the tables laid out (a fault in the writer)";
    case WriterTableCodingFailed:
      return "the tables' Huffman stream outgrew the room given to it (a fault in the writer)";
    case WriterNotRegular:
      return "not a regular file (a folder, FIFO, device or socket is never replaced)";
    default:
      return "unknown failure";
  }
}

namespace {

// Build, with the fault cleared first and memory that runs short answered
// as WriterNoMemory.
int BuildArchive(const WriterEntry* entries, uint64_t count, const WriterOptions* options,
                 std::vector<uint8_t>* out, WriterFault* fault) {
  WriterFault ignored;
  if (fault == nullptr) fault = &ignored;
  *fault = {-1, -1};
  try {
    return Build(entries, count, options, out, fault);
  } catch (const std::bad_alloc&) {
    out->clear();
    out->shrink_to_fit();
    return WriterNoMemory;
  }
}

}  // namespace

int WriteArchiveMemory(const WriterEntry* entries, uint64_t count, const WriterOptions* options,
                       uint8_t** image, uint64_t* imageSize, WriterFault* fault) {
  std::vector<uint8_t> bytes;
  int result = BuildArchive(entries, count, options, &bytes, fault);
  if (result != WriterOk) return result;
  uint8_t* copy = (uint8_t*)MemAlloc(bytes.size());
  if (copy == nullptr) return WriterNoMemory;
  memcpy(copy, bytes.data(), bytes.size());
  *image = copy;
  *imageSize = bytes.size();
  return WriterOk;
}

int WriteArchiveFile(const WriterEntry* entries, uint64_t count, const WriterOptions* options,
                     const char* path, WriterFault* fault) {
  std::vector<uint8_t> bytes;
  int result = BuildArchive(entries, count, options, &bytes, fault);
  if (result != WriterOk) return result;
  // Written anew beside the old archive and renamed over it, with the mode
  // of a new file. The path's bytes in the platform's form, which gives them
  // back unchanged: never more units than bytes.
  std::vector<char16_t> wide(strlen(path) + 1);
  FilePathFromBytes(path, wide.data(), static_cast<int64_t>(wide.size() * sizeof(char16_t)));
  result = FileReplaceWhole(wide.data(), bytes.data(), bytes.size(), 0);
  if (result == FileReplaceNotRegular) return WriterNotRegular;
  return result == FileReplaced ? WriterOk : WriterWriteFailed;
}
