// The archive-aware file-access table: the fourteen operations through
// which the game library opens, reads and searches every file. The open asks
// the router (manager.h) whether an archive serves the path; if so it opens
// the entry as an entry stream (stream.h), otherwise the plain file. Either
// way the caller gets a routed handle, and every later operation on it goes
// to the stream or the plain file behind it, so the library's loaders read
// "data/texture/titlelogo.png" from data.bin and "Animal/list.txt" from the
// disk alike.
//
// A routed handle is 0xF0000000 plus the index of its record in
// ArchiveManager.handles; 0 means a failed open. Every operation checks a
// handle whole before using it: the top four bits must be 0xF, the index in
// the table and the entry in use; anything else is refused (-1).
//
// Opens and closes run inside the manager's lock; the operations on an open
// handle take none (each handle is used by one thread at a time).
//
// At the library's end, after every archive was closed, archive handles
// still open keep their decoded or own-file streams but hold no slot any
// more, so their close drops no reference of an archive that took the slot
// since. A handle whose stream still needed its archive (a background decode
// not done yet) loses its stream: every operation but the close then answers
// as for an invalid handle, and the close releases it. Archive finds still
// open lose their find, which pointed into a closed archive: their next
// answers -1 and their close frees only the find handle's record and answers
// -1. Disk finds are left as they are.
#pragma once

#include <stdint.h>

#include "archive/archive_find.h"
#include "archive/stream.h"
#include "platform/platform.h"

constexpr uint32_t RoutedHandleTag = 0xF0000000u;

struct FileHandleRecord {
  int32_t inArchive;     // 1: an archive entry serves it; 0: a plain file
  PlainFile* plainFile;  // plain handles
  int32_t slotIndex;     // archive handles: the slot whose reference it holds; -1 once detached
  EntryStream stream;    // archive handles
  int32_t lost;          // 1: its stream needed an archive closed at the library's end
};

struct FindRecord {
  int32_t inArchive;
  int32_t slotIndex;   // archive finds: the slot whose reference it holds; -1 once detached
  intptr_t innerFind;  // the ArchiveFind (0 once detached), or the platform's disk find
  // Open archive finds are linked, under the manager's lock, so that the
  // library's end can detach them.
  FindRecord* previous;
  FindRecord* next;
};

// The file layer's hooks (SysSetFileLayer): the start initialises the
// manager and installs this table; the end closes every archive, detaches
// the handles and finds still open (below) and leaves the manager
// uninitialised. The platform calls the end only after its background
// loaders are joined.
int ArchiveLayerStart(void);
void ArchiveLayerEnd(void);

// Installs the fourteen operations below as the library's table. 0.
int InstallFileAccessTable(void);

uint64_t RoutedOpen(const char16_t* path, int32_t cache, int32_t unused, int32_t background);
int RoutedClose(uint32_t handle);
int64_t RoutedTell(uint32_t handle);
// Origin 0 start, 1 position, 2 end; an archive handle takes any other origin
// as 0, a plain handle refuses it. Clamped to the size; clears the end flag.
int RoutedSeek(uint32_t handle, int64_t offset, int32_t origin);
// Whole items read; an archive handle also copies a trailing part of an item
// (not counted). ~0 for an invalid handle.
uint64_t RoutedRead(void* dst, uint64_t itemSize, uint64_t count, uint32_t handle);
int RoutedEof(uint32_t handle);
int RoutedIdleCheck(uint32_t handle);
int RoutedIsInArchive(uint32_t handle);
// The process's current directory. The set takes the path whole, never cut
// to a buffer: 0, or -1 when the directory cannot be entered. The queries
// answer 0, or -1 when the directory does not fit their buffer; the unsized
// one writes at most RouterPathBytes (3072) bytes.
int RoutedSetCurrentDir(const char16_t* path);
int RoutedGetCurrentDir(char16_t* dst);
int RoutedGetCurrentDirSized(char16_t* dst, int64_t bytes);
intptr_t RoutedFindFirst(const char16_t* pattern, FindInfo* info);
int RoutedFindNext(intptr_t find, FindInfo* info);
// 0, or -1 for -1, 0 or a find detached at the library's end.
int RoutedFindClose(intptr_t find);
