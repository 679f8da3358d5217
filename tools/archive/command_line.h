// What zumbelo-archive's commands share in reading their command line and
// turning it into the archive layer's terms: the arguments and the --key
// option, the game's key string (every command's default), UTF-8 text to
// UTF-16 refusing what is not UTF-8, and path arguments, which are bytes;
// and the one escaping of names and paths in all that the commands print.
#pragma once

#include <string>
#include <vector>

// The game's key string as the build configured it, NUL-terminated.
extern const char GameKeyString[];

// Splits a command's arguments into its positional ones and the text after
// --key (left as it is when none is given). 0, or -1 for a --key without
// its text.
int ParseArguments(int argc, char** argv, std::vector<std::string>* positional, const char** keyText);

// The UTF-8 text in UTF-16: 0, or -1 when it is not UTF-8.
int Utf8ToWide(const std::string& text, std::u16string* wide);

// Stores the key string (UTF-8) as the archive setting, with the same
// conversion to code page 932 and the same cut as the game's own setting.
// 0, or -1 (reported) when it is not UTF-8 or holds a character that code
// page 932 lacks.
int TakeKeyText(const char* keyText);

// A path argument in the UTF-16 form the archive layer opens: the platform's
// one lossless conversion of path bytes, so any name a folder holds is
// reached. Empty when the path is.
std::u16string PathArgument(const std::string& path);

// The text with a tab written \t, a newline \n, every other byte below 0x20
// and 0x7f (and with highBytes every byte from 0x80) as \xHH, and a
// backslash doubled: one line, which reads back to one text only. The
// listing writes its paths so, and every message writes so the entry names
// and the paths it holds, so that no name can move the terminal or forge a
// line.
std::string Escaped(const std::string& text, int highBytes);
