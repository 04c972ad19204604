#pragma once

// The window known to the desktop by the program's desktop entry's id: its
// Wayland application id and both halves of its X11 class. GUI thread only.
namespace DesktopIdentity {

// Before GTK starts: the program's name, which GTK gives every window as
// its application id and class instance.
void NameTheProgram();

// After a top-level window is made, before it is shown: the toolkit makes
// the class of each new window its application's display name.
void ClaimWindowClass();

}  // namespace DesktopIdentity
