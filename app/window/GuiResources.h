#pragma once

// The in-memory file names the window's layout and logo are published under.
// The layout names the logo relative to its own location.
constexpr const char* kLayoutMemoryFile = "XRC_resource/gui.cpp$._gui.xrc";
constexpr const char* kLogoMemoryFile = "XRC_resource/gui.cpp$logo.png";

// Puts the embedded layout and logo into the toolkit's in-memory file system
// (installing its handler when nobody has yet) and loads the layout into the
// global XRC resource object. Calling it again replaces both. False when the
// program carries no layout or the toolkit rejects it.
bool LoadGuiResources();
