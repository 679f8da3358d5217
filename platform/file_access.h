// The file-access module's calls by a folder's descriptor and a name in
// bytes (platform/core/file_access.cpp states the rules they keep): for the
// platform core and for the tools that walk folders by descriptor. The game
// and the archive layer reach the module through platform.h alone, by paths
// in the platform's UTF-16 form.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

// Creates name in folder (a descriptor, or AT_FDCWD) as a new file for
// writing: exclusively, never through a link, with the mode 0666 less the
// umask. The descriptor, or -1 with errno set (EEXIST when anything of that
// name is there, a link included).
int FileCreateNewAt(int folder, const char* name);
// Reads up to size bytes at offset of the open file fd, going on after
// short reads and interrupts, until size or the end. The bytes read, or -1
// (errno set) when a read fails before any byte.
int64_t FileReadAllAt(int fd, void* dst, uint64_t size, int64_t offset);
// The length of the folder part of a byte path with its trailing '/': 0 for
// a name in the working folder, 1 for one in the root folder.
int64_t FileFolderLength(const char* path);
