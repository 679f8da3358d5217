// The program's built-in resources: the window icon, kept in an archive
// image compiled into the program (see game/CMakeLists.txt), handed to the
// library before it starts so that it never has to draw an icon of its own.
#pragma once

// The resource number of the window icon.
constexpr int IconResource = 101;

// Registers the built-in icon with the library (SysSetResource); without it
// the library draws its own.
void RegisterBuiltinResources(void);
