// The game's archive key string, kept in the program as a table rather than
// as text: the table is generated from the build's key-string setting (the
// packer enciphers data.bin with the same setting), and the start-up builds
// the string from it to hand to the archive settings.
#pragma once

#include <stdint.h>

// The archive key string as stored in the program: each character minus its
// one-based position, then 0 (defined in the generated key_string_table.cpp).
extern const uint16_t ArchiveKeyStringTable[16];
// The key string rebuilt from the table into out (up to 15 units and a NUL).
void BuildArchiveKeyString(char16_t out[16]);
