#pragma once

class wxTopLevelWindow;

// The window known to the desktop by the program's desktop entry's name: its
// Wayland application id and both halves of its X11 class. GUI thread only.
namespace DesktopIdentity {

// Before GTK starts: the program's name, which GTK gives every window as
// its application id and the instance half of its class.
void NameTheProgram();

// Before window is first shown: the class half too, which the toolkit would
// make its application's display name.
void ClaimWindowClass(wxTopLevelWindow& window);

}  // namespace DesktopIdentity
