// zumbelo-archive list and extract: both read an archive through the
// archive reader, as the game does. Each takes the arguments after its
// command word and answers the program's exit status.
#pragma once

int ListArchiveCommand(int argc, char** argv);
int ExtractArchiveCommand(int argc, char** argv);
