// The loading screen: the Boot frame issues the background loads of every
// texture, music file and sound effect; each Loading frame ends the program
// if one of them failed, and otherwise draws the progress bar with the
// runner and wait picture riding on its end and the percentage. The first
// frame that ends with nothing pending reads the save file, sets the music
// volume and opens the title screen.
#pragma once

// The step of scene Boot.
void BeginAssetLoads(void);
// The step of scene Loading; does not return when a load failed.
void UpdateLoadingScreen(void);
