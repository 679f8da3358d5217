// The archive writer (see writer.h). It works in four steps: it gathers the
// tree of names from the entries' paths and lays out the table block (breadth
// first: each directory's children consecutive, the root's first); it codes
// the files on its threads and writes each one's stored data as soon as its
// turn comes; it fills in the files' entries, codes and writes the table
// block after the data; and it writes the header at offset 0 last. The file
// keys are built with the reader's own key builder over the laid-out table
// block, so the two always agree.
#include "archive/writer.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "archive/cipher.h"
#include "archive/huffman.h"
#include "archive/layout.h"
#include "archive/lz.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t DefaultNameCodePage = 932;
constexpr uint64_t MostNameBytes = 1023;
// What the files being coded, or coded and waiting for their turn, may take
// in all by the writer's estimate (CodingMemory). A file larger than that is
// coded alone.
constexpr uint64_t CodingBudget = 256ull << 20;
// The least a file counts for in that estimate, so that no more than
// CodingBudget / LeastCodingMemory files are ever in flight.
constexpr uint64_t LeastCodingMemory = 64ull << 10;

struct Node {
  std::string name;   // as written, in the names' code page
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
  // Files: the key, then what coding made of them.
  uint8_t key[ArchiveKeySize] = {};
  uint64_t size = 0;
  uint64_t lzSize = NotCoded;
  uint64_t huffmanSize = NotCoded;
  uint64_t dataOffset = 0;
};

// The names and the table block laid out from them.
struct Tree {
  std::vector<Node> nodes;  // nodes[0] is the root
  std::vector<int> order;   // every node but the root, in file-table order
  std::vector<int> dirs;    // the directories, the root first, in directory-table order
  std::vector<int> files;   // the files, in file-table order: the order of their data
  std::vector<uint8_t> block;
  uint64_t fileTable = 0;
  uint64_t dirTable = 0;
};

// Where the archive's bytes go: begun once the tables are laid out (begin
// may be null; it answers a WriterResult), then written at offsets, the data
// first, the header last. write answers 0, or -1 with errno at the reason.
struct Sink {
  int (*begin)(void* context);
  int (*write)(void* context, uint64_t offset, const uint8_t* bytes, uint64_t size);
  void* context;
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

// The child of parent with this upper-cased name and kind, or -1. A child
// of the same kind whose exact name differs is a clash.
int FindChild(const Tree& tree, int parent, const Node& probe, int* clash) {
  *clash = 0;
  for (int child : tree.nodes[parent].children) {
    const Node& c = tree.nodes[child];
    if (c.isDirectory != probe.isDirectory || c.upper != probe.upper) continue;
    if (c.name != probe.name || !c.isDirectory) *clash = 1;
    return child;
  }
  return -1;
}

// Adds the entry's path to the tree; on a clash *other is the entry whose
// path made the name it clashes with.
int AddEntry(Tree* tree, const WriterEntry* entries, uint64_t index, uint32_t codePage, int64_t* other) {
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
    int child = FindChild(*tree, at, probe, &clash);
    if (clash) {
      *other = tree->nodes[child].madeBy;
      return WriterDuplicate;
    }
    if (child < 0) {
      probe.parent = at;
      probe.madeBy = (int64_t)index;
      tree->nodes.push_back(std::move(probe));
      child = (int)tree->nodes.size() - 1;
      tree->nodes[at].children.push_back(child);
    }
    if (last) tree->nodes[child].entry = (int64_t)index;
    at = child;
  }
  return WriterOk;
}

// Step one: the tree of the entries' names, each directory's children sorted
// by upper-cased name (a file before a directory of the same name), and the
// order of the tables: breadth first, each directory's children consecutive.
int GatherTree(const WriterEntry* entries, uint64_t count, uint32_t codePage, Tree* tree,
               WriterFault* fault) {
  tree->nodes.emplace_back();
  tree->nodes[0].isDirectory = 1;
  for (uint64_t i = 0; i < count; i++) {
    int64_t other = -1;
    int result = AddEntry(tree, entries, i, codePage, &other);
    if (result != WriterOk) {
      fault->entry = (int64_t)i;
      fault->otherEntry = other;
      return result;
    }
  }
  for (Node& node : tree->nodes) {
    std::sort(node.children.begin(), node.children.end(), [&](int x, int y) {
      const Node& a = tree->nodes[x];
      const Node& c = tree->nodes[y];
      return a.upper != c.upper ? a.upper < c.upper : a.isDirectory < c.isDirectory;
    });
  }
  tree->dirs = {0};
  for (size_t i = 0; i < tree->dirs.size(); i++) {
    for (int child : tree->nodes[tree->dirs[i]].children) {
      tree->order.push_back(child);
      if (tree->nodes[child].isDirectory) {
        tree->dirs.push_back(child);
      } else {
        tree->files.push_back(child);
      }
    }
  }
  return WriterOk;
}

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

// Writes the node's FileEntry into the table block: a file's data fields as
// coding has left them so far.
void PutFileEntry(Tree* tree, const WriterEntry* entries, const Node& node) {
  const WriterEntry* e = node.entry >= 0 ? &entries[node.entry] : nullptr;
  FileEntry fe = {node.nameOffset,
                  node.isDirectory ? DirectoryAttribute : PlainFileAttribute,
                  e ? e->createTime : 0,
                  e ? e->accessTime : 0,
                  e ? e->writeTime : 0,
                  node.isDirectory ? node.dirOffset : node.dataOffset,
                  node.isDirectory ? 0 : node.size,
                  node.lzSize,
                  node.huffmanSize};
  WriteFileEntry(&fe, tree->block.data() + tree->fileTable + node.entryOffset);
}

// The key string as the reader keeps it: up to its terminator, at most 63
// bytes.
const char* KeyString(const WriterOptions* options, uint64_t* length) {
  const char* keyString = options->keyString != nullptr ? options->keyString : DefaultKeyString;
  *length = strnlen(keyString, 63);
  return keyString;
}

// The rest of step one: the table block with the names, every directory's
// record and entry and the files' entries as far as they are known before
// coding; then each file's key, built from the names as the reader builds
// it.
int LayOutTables(Tree* tree, const WriterEntry* entries, const WriterOptions* options, uint32_t codePage) {
  std::vector<uint8_t>& block = tree->block;
  for (int index : tree->order) {
    tree->nodes[index].nameOffset = block.size();
    AppendName(&block, tree->nodes[index]);
  }
  while (block.size() % 8 != 0) block.push_back(0);
  tree->fileTable = block.size();
  tree->dirTable = tree->fileTable + FileEntrySize * tree->order.size();
  uint64_t tableSize = tree->dirTable + DirRecordSize * tree->dirs.size();
  if (tableSize > UINT32_MAX) return WriterTooLarge;
  for (size_t i = 0; i < tree->order.size(); i++) tree->nodes[tree->order[i]].entryOffset = FileEntrySize * i;
  for (size_t i = 0; i < tree->dirs.size(); i++) tree->nodes[tree->dirs[i]].dirOffset = DirRecordSize * i;
  block.resize(tableSize, 0);
  for (int index : tree->order) PutFileEntry(tree, entries, tree->nodes[index]);
  for (int index : tree->dirs) {
    const Node& node = tree->nodes[index];
    DirRecord d = {index == 0 ? 0 : node.entryOffset,
                   index == 0 ? NoParent : tree->nodes[node.parent].dirOffset, node.children.size(),
                   node.children.empty() ? 0 : tree->nodes[node.children[0]].entryOffset};
    WriteDirRecord(&d, block.data() + tree->dirTable + node.dirOffset);
  }
  if (options->flags & ArchiveFlagNoKey) return WriterOk;
  uint64_t keyLength;
  const char* keyString = KeyString(options, &keyLength);
  FileKeySource source = {(const uint8_t*)keyString, keyLength,     codePage, block.data(), tableSize,
                          tree->fileTable,           tree->dirTable};
  for (int index : tree->files) {
    Node& node = tree->nodes[index];
    uint8_t keyText[FileKeyStringBufferSize];
    int64_t n =
        BuildFileKeyString(&source, block.data() + tree->dirTable + tree->nodes[node.parent].dirOffset,
                           block.data() + tree->fileTable + node.entryOffset, keyText);
    if (n < 0) return WriterKeyStringFailed;
    DeriveArchiveKey(keyText, (uint64_t)n, node.key);
  }
  return WriterOk;
}

// A buffer whose bytes are not cleared first: the pages of a large one are
// taken from the system only as they are written.
std::unique_ptr<uint8_t[]> Uncleared(uint64_t size) {
  return std::unique_ptr<uint8_t[]>(new uint8_t[size]);
}

// The first size bytes of a buffer made for more, in a buffer of their own,
// so that a coded file waiting for its turn holds no more than its bytes.
std::unique_ptr<uint8_t[]> Exact(std::unique_ptr<uint8_t[]> buffer, uint64_t size) {
  std::unique_ptr<uint8_t[]> exact = Uncleared(size);
  memcpy(exact.get(), buffer.get(), size);
  return exact;
}

// What coding made of one file: its stored bytes (the file's own, or a coded
// stream) and the sizes for its entry.
struct Coded {
  int result = WriterOk;
  int error = 0;                      // errno of a failed read
  std::vector<uint8_t> plain;         // the file's bytes, when stored as they are
  std::unique_ptr<uint8_t[]> stream;  // else the stored bytes
  const uint8_t* stored = nullptr;
  uint64_t storedSize = 0;
  uint64_t size = 0;
  uint64_t lzSize = NotCoded;
  uint64_t huffmanSize = NotCoded;
};

// The Huffman stage over the target (the LZ stream or the file): where it
// makes the stored bytes shorter, *coded takes them, in a buffer that may
// be larger, *codedSize their length and *huffmanSize the Huffman stream's
// (over the first and last K KiB only when the archive says so, the middle
// then stored as it is after the stream). Else nothing changes.
void CodeHuffman(const uint8_t* target, uint64_t t, uint8_t k, std::unique_ptr<uint8_t[]>* coded,
                 uint64_t* codedSize, uint64_t* huffmanSize) {
  if (HuffmanIsPartial(t, k)) {
    uint64_t piece = (uint64_t)k * 1024;
    if (piece == 0) return;
    std::vector<uint8_t> ends(target, target + piece);
    ends.insert(ends.end(), target + t - piece, target + t);
    // Worth it only when the stream is shorter than the ends it codes.
    std::vector<uint8_t> stream(ends.size());
    int64_t h = HuffmanEncode(ends.data(), ends.size(), stream.data(), ends.size() - 1);
    if (h <= 0) return;
    uint64_t middle = t - 2 * piece;
    *coded = Uncleared((uint64_t)h + middle);
    memcpy(coded->get(), stream.data(), (size_t)h);
    memcpy(coded->get() + h, target + piece, middle);
    *codedSize = (uint64_t)h + middle;
    *huffmanSize = (uint64_t)h;
    return;
  }
  std::unique_ptr<uint8_t[]> stream = Uncleared(t);
  int64_t h = HuffmanEncode(target, t, stream.get(), t - 1);
  if (h <= 0) return;
  *coded = std::move(stream);
  *codedSize = (uint64_t)h;
  *huffmanSize = (uint64_t)h;
}

// Codes one file's bytes: LZ where it is shorter, then Huffman over the
// result where that is shorter still; then enciphers what is stored. The
// file's bytes are let go as soon as the LZ stream replaces them.
void CodeFile(std::vector<uint8_t>* bytes, int storePlain, uint8_t k, const uint8_t* key, Coded* out) {
  out->size = bytes->size();
  out->plain = std::move(*bytes);
  out->stored = out->plain.data();
  out->storedSize = out->size;
  if (out->size != 0 && !storePlain) {
    uint64_t size = out->size;
    // LzEncode takes no input whose stream its header could not hold.
    if (LzEncodeBound(size) <= UINT32_MAX) {
      std::unique_ptr<uint8_t[]> lz = Uncleared(LzEncodeBound(size));
      int64_t lzBytes = LzEncode(out->plain.data(), size, lz.get(), LzEncodeBound(size));
      // Only its search tables can fail it then: a file left uncoded for want
      // of memory would make other bytes than a run with enough.
      if (lzBytes < 0) {
        out->result = WriterNoMemory;
        return;
      }
      if (lzBytes > 0 && (uint64_t)lzBytes < size) {
        std::vector<uint8_t>().swap(out->plain);
        out->stream = Exact(std::move(lz), (uint64_t)lzBytes);
        out->stored = out->stream.get();
        out->storedSize = (uint64_t)lzBytes;
        out->lzSize = (uint64_t)lzBytes;
      }
    }
    std::unique_ptr<uint8_t[]> huffman;
    uint64_t huffmanBytes = 0;
    CodeHuffman(out->stored, out->storedSize, k, &huffman, &huffmanBytes, &out->huffmanSize);
    if (huffman) {
      std::vector<uint8_t>().swap(out->plain);
      out->stream.reset();
      out->stream = Exact(std::move(huffman), huffmanBytes);
      out->stored = out->stream.get();
      out->storedSize = huffmanBytes;
    }
  }
  if (key != nullptr && out->storedSize != 0) {
    XorWithKey((uint8_t*)out->stored, (int64_t)out->storedSize, (int64_t)out->size, key);
  }
}

// What a file is expected to take in memory while it is coded: its bytes,
// the LZ stream and Huffman stream made of them, and the LZ search's tables
// (four bytes for each position of its window of up to 16 MiB, and a hash
// table of up to 4 MiB).
uint64_t CodingMemory(uint64_t size, int storePlain) {
  if (storePlain || size == 0) return std::max(size, LeastCodingMemory);
  uint64_t window = std::min<uint64_t>(size, LzMaxDistance);
  return std::max(3 * size + 4 * window + std::min<uint64_t>(4 * size, 4ull << 20), LeastCodingMemory);
}

// The coding of the files, in order, on the writer's threads. A file may
// start once fewer than ahead files are started and not yet written, and
// what those take stays within the budget (a file that would pass it alone
// starts once no other is in flight), so the next file to be written can
// always start and no thread waits on another for ever.
struct Coder {
  const Tree* tree;
  const WriterEntry* entries;
  const WriterOptions* options;
  const WriterSource* source;
  uint64_t ahead;
  std::vector<Coded> slots;  // file j codes into slots[j % ahead]
  std::vector<uint64_t> costs;
  std::vector<int> done;
  std::mutex lock;
  std::condition_variable canStart;  // a file was written, or the coding stops
  std::condition_variable finished;  // a file was coded
  uint64_t nextToStart = 0;
  uint64_t nextToWrite = 0;
  uint64_t inFlight = 0;  // the estimates of the files started and not written
  int stop = 0;

  uint64_t Files() const { return tree->files.size(); }

  const WriterEntry& EntryOf(uint64_t file) const { return entries[tree->nodes[tree->files[file]].entry]; }

  // Under the lock: whether the next file may start now.
  int MayStart() const {
    if (nextToStart >= Files() || nextToStart - nextToWrite >= ahead) return 0;
    const WriterEntry& e = EntryOf(nextToStart);
    uint64_t cost = CodingMemory(e.size, e.storePlain);
    return inFlight == 0 || (cost <= CodingBudget && inFlight <= CodingBudget - cost);
  }

  // Loads and codes the file into its slot. Memory that runs short while a
  // file is read or coded is that file's result, so no exception leaves the
  // thread.
  void Code(uint64_t file) {
    const Node& node = tree->nodes[tree->files[file]];
    const WriterEntry& e = entries[node.entry];
    Coded& out = slots[file % ahead];
    out = Coded();
    try {
      std::vector<uint8_t> bytes;
      if (source != nullptr) {
        errno = 0;
        if (source->load(source->context, (uint64_t)node.entry, &bytes) != 0) {
          out.result = WriterReadFailed;
          out.error = errno;
          return;
        }
      } else if (e.size != 0) {
        bytes.assign(e.data, e.data + e.size);
      }
      int enciphered = (options->flags & ArchiveFlagNoKey) == 0;
      CodeFile(&bytes, e.storePlain, options->huffmanKiB, enciphered ? node.key : nullptr, &out);
    } catch (const std::bad_alloc&) {
      out = Coded();
      out.result = WriterNoMemory;
    }
  }

  // Takes the next file that may start and codes it; 0, or -1 when none is
  // left to start or the coding stops.
  int CodeNext(std::unique_lock<std::mutex>* held) {
    canStart.wait(*held, [&] { return stop || nextToStart >= Files() || MayStart(); });
    if (stop || nextToStart >= Files()) return -1;
    uint64_t file = nextToStart++;
    const WriterEntry& e = EntryOf(file);
    costs[file % ahead] = CodingMemory(e.size, e.storePlain);
    inFlight += costs[file % ahead];
    held->unlock();
    Code(file);
    held->lock();
    // Coded, it holds only its stored bytes until it is written.
    const Coded& out = slots[file % ahead];
    uint64_t holds = out.plain.capacity() + (out.stream ? out.storedSize : 0);
    if (holds < costs[file % ahead]) {
      inFlight -= costs[file % ahead] - holds;
      costs[file % ahead] = holds;
    }
    done[file % ahead] = 1;
    finished.notify_all();
    canStart.notify_all();
    return 0;
  }

  void Work() {
    std::unique_lock<std::mutex> held(lock);
    while (CodeNext(&held) == 0) {
    }
  }
};

// The number of threads that code: as the options say, else one a
// processor, and never more than there are files.
uint64_t Workers(const WriterOptions* options, uint64_t files) {
  uint64_t workers = options->workers != 0 ? options->workers : std::thread::hardware_concurrency();
  return std::max<uint64_t>(1, std::min<uint64_t>(workers, files));
}

// Step two: codes every file and writes its stored data after the header,
// in file-table order, each as soon as it and those before it are coded.
// *dataSize is the bytes written. With one thread (or none that could be
// started) the files are coded here, one after another.
int CodeEntries(Tree* tree, const WriterEntry* entries, const WriterOptions* options,
                const WriterSource* source, const Sink* sink, uint64_t* dataSize, WriterFault* fault) {
  *dataSize = 0;
  if (tree->files.empty()) return WriterOk;
  uint64_t workers = Workers(options, tree->files.size());
  Coder coder;
  coder.tree = tree;
  coder.entries = entries;
  coder.options = options;
  coder.source = source;
  coder.ahead = std::min<uint64_t>(CodingBudget / LeastCodingMemory, tree->files.size());
  coder.slots.resize(coder.ahead);
  coder.costs.assign(coder.ahead, 0);
  coder.done.assign(coder.ahead, 0);
  std::vector<std::thread> threads;
  threads.reserve(workers);
  if (workers > 1) {
    try {
      for (uint64_t w = 0; w < workers; w++) threads.emplace_back([&coder] { coder.Work(); });
    } catch (const std::system_error&) {
      // Fewer threads than asked for: those started do the work.
    }
  }
  int result = WriterOk, error = 0;
  std::unique_lock<std::mutex> held(coder.lock);
  for (uint64_t file = 0; file < tree->files.size(); file++) {
    uint64_t slot = file % coder.ahead;
    if (threads.empty()) coder.CodeNext(&held);
    coder.finished.wait(held, [&] { return coder.done[slot] != 0; });
    held.unlock();
    Coded& coded = coder.slots[slot];
    Node& node = tree->nodes[tree->files[file]];
    if (coded.result != WriterOk) {
      result = coded.result;
      error = coded.error;
      if (result == WriterReadFailed) fault->entry = node.entry;
    } else {
      node.size = coded.size;
      node.lzSize = coded.lzSize;
      node.huffmanSize = coded.huffmanSize;
      node.dataOffset = *dataSize;
      // No exception may pass the running threads: memory that a sink in
      // memory runs short of is a result too.
      try {
        if (coded.storedSize != 0 &&
            sink->write(sink->context, ArchiveHeaderSize + *dataSize, coded.stored, coded.storedSize) != 0) {
          result = WriterWriteFailed;
          error = errno;
        }
      } catch (const std::bad_alloc&) {
        result = WriterNoMemory;
      }
      *dataSize += coded.storedSize;
    }
    coded = Coded();
    held.lock();
    coder.done[slot] = 0;
    coder.inFlight -= coder.costs[slot];
    coder.nextToWrite++;
    if (result != WriterOk) coder.stop = 1;
    coder.canStart.notify_all();
    if (result != WriterOk) break;
  }
  held.unlock();
  for (std::thread& t : threads) t.join();
  errno = error;
  return result;
}

// Step three: the files' entries as coding left them, then the table block
// coded (LZ, then Huffman over it) unless it is stored raw, enciphered with
// the archive key and written after the data, at *tableOffset.
int WriteTables(Tree* tree, const WriterEntry* entries, const WriterOptions* options, const Sink* sink,
                uint64_t tableOffset) {
  for (int index : tree->files) PutFileEntry(tree, entries, tree->nodes[index]);
  const std::vector<uint8_t>& block = tree->block;
  std::vector<uint8_t> table;
  if (options->flags & ArchiveFlagRawTable) {
    table = block;
  } else {
    std::vector<uint8_t> lz(LzEncodeBound(block.size()));
    int64_t lzBytes = LzEncode(block.data(), block.size(), lz.data(), lz.size());
    if (lzBytes < 0) return WriterNoMemory;
    // Huffman coding can grow incompressible bytes a little; this is room
    // enough for any byte counts.
    table.resize((size_t)lzBytes * 2 + 4096);
    int64_t h = HuffmanEncode(lz.data(), (uint64_t)lzBytes, table.data(), table.size());
    if (h < 0) return WriterTableCodingFailed;
    table.resize((size_t)h);
  }
  if ((options->flags & ArchiveFlagNoKey) == 0) {
    uint64_t keyLength;
    const char* keyString = KeyString(options, &keyLength);
    uint8_t archiveKey[ArchiveKeySize];
    DeriveArchiveKey(keyString, keyLength, archiveKey);
    XorWithKey(table.data(), (int64_t)table.size(), 0, archiveKey);
  }
  if (!table.empty() && sink->write(sink->context, tableOffset, table.data(), table.size()) != 0)
    return WriterWriteFailed;
  return WriterOk;
}

// Step four: the header, at offset 0.
int WriteHeader(const Tree& tree, const WriterOptions* options, uint32_t codePage, uint64_t dataSize,
                const Sink* sink) {
  ArchiveHeader header = {};
  header.magic = ArchiveMagic;
  header.version = ArchiveVersion;
  header.tableSize = (uint32_t)tree.block.size();
  header.dataBase = ArchiveHeaderSize;
  header.tableOffset = ArchiveHeaderSize + dataSize;
  header.fileTableOffset = tree.fileTable;
  header.dirTableOffset = tree.dirTable;
  header.codePage = codePage;
  header.flags = options->flags & (ArchiveFlagNoKey | ArchiveFlagRawTable);
  header.huffmanKiB = options->huffmanKiB;
  uint8_t bytes[ArchiveHeaderSize];
  WriteArchiveHeader(&header, bytes);
  return sink->write(sink->context, 0, bytes, ArchiveHeaderSize) == 0 ? WriterOk : WriterWriteFailed;
}

int Build(const WriterEntry* entries, uint64_t count, const WriterOptions* options,
          const WriterSource* source, const Sink* sink, WriterFault* fault) {
  static const WriterOptions defaults = {nullptr, 0, HuffmanWholeKiB, 0, 0};
  if (options == nullptr) options = &defaults;
  uint32_t codePage = options->codePage != 0 ? options->codePage : DefaultNameCodePage;
  if (ArchiveCodePage(codePage) != codePage) return WriterBadOption;
  Tree tree;
  int result = GatherTree(entries, count, codePage, &tree, fault);
  if (result == WriterOk) result = LayOutTables(&tree, entries, options, codePage);
  if (result == WriterOk && sink->begin != nullptr) result = sink->begin(sink->context);
  uint64_t dataSize = 0;
  if (result == WriterOk) result = CodeEntries(&tree, entries, options, source, sink, &dataSize, fault);
  if (result == WriterOk) result = WriteTables(&tree, entries, options, sink, ArchiveHeaderSize + dataSize);
  if (result == WriterOk) result = WriteHeader(tree, options, codePage, dataSize, sink);
  return result;
}

// Build, with the fault cleared first and memory that runs short answered
// as WriterNoMemory. errno is kept from a failed step.
int BuildArchive(const WriterEntry* entries, uint64_t count, const WriterOptions* options,
                 const WriterSource* source, const Sink* sink, WriterFault* fault) {
  WriterFault ignored;
  if (fault == nullptr) fault = &ignored;
  *fault = {-1, -1};
  try {
    return Build(entries, count, options, source, sink, fault);
  } catch (const std::bad_alloc&) {
    return WriterNoMemory;
  }
}

// The sink of an archive built in memory.
int WriteToMemory(void* context, uint64_t offset, const uint8_t* bytes, uint64_t size) {
  std::vector<uint8_t>* image = (std::vector<uint8_t>*)context;
  if (image->size() < offset + size) image->resize(offset + size);
  memcpy(image->data() + offset, bytes, size);
  return 0;
}

// The sink of an archive written to its file: a replacement of the file,
// begun beside it once the names are known to fit, written piece by piece.
struct FileSink {
  const char16_t* target;
  FileReplacement replacement;
  int begun;
};

int BeginFile(void* context) {
  FileSink* file = (FileSink*)context;
  int result = FileReplaceBegin(&file->replacement, file->target, 0);
  file->begun = result == FileReplaced;
  return result == FileReplaced            ? WriterOk
         : result == FileReplaceNotRegular ? WriterNotRegular
                                           : WriterWriteFailed;
}

int WriteToFile(void* context, uint64_t offset, const uint8_t* bytes, uint64_t size) {
  FileSink* file = (FileSink*)context;
  return FileReplaceWrite(&file->replacement, bytes, size, (int64_t)offset) == FileReplaced ? 0 : -1;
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
    case WriterReadFailed:
      return "the file could not be read";
    default:
      return "unknown failure";
  }
}

int WriteArchiveMemory(const WriterEntry* entries, uint64_t count, const WriterOptions* options,
                       uint8_t** image, uint64_t* imageSize, WriterFault* fault) {
  std::vector<uint8_t> bytes;
  Sink sink = {nullptr, WriteToMemory, &bytes};
  int result = BuildArchive(entries, count, options, nullptr, &sink, fault);
  if (result != WriterOk) return result;
  uint8_t* copy = (uint8_t*)MemAlloc(bytes.size());
  if (copy == nullptr) return WriterNoMemory;
  memcpy(copy, bytes.data(), bytes.size());
  *image = copy;
  *imageSize = bytes.size();
  return WriterOk;
}

int WriteArchiveFile(const WriterEntry* entries, uint64_t count, const WriterOptions* options,
                     const WriterSource* source, const char* path, WriterFault* fault) {
  // The path's bytes in the platform's form, which gives them back
  // unchanged: never more units than bytes.
  std::vector<char16_t> wide(strlen(path) + 1);
  FilePathFromBytes(path, wide.data(), static_cast<int64_t>(wide.size() * sizeof(char16_t)));
  // Written anew beside the old archive and renamed over it, with the mode
  // of a new file; a build that fails leaves the old one as it was.
  FileSink file = {wide.data(), {}, 0};
  Sink sink = {BeginFile, WriteToFile, &file};
  int result = BuildArchive(entries, count, options, source, &sink, fault);
  if (!file.begun) return result;
  if (result != WriterOk) {
    int error = errno;
    FileReplaceAbandon(&file.replacement);
    errno = error;
    return result;
  }
  result = FileReplaceCommit(&file.replacement);
  return result == FileReplaced            ? WriterOk
         : result == FileReplaceNotRegular ? WriterNotRegular
                                           : WriterWriteFailed;
}
