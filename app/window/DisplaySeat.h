#pragma once

// Whether the display the toolkit opened has a seat (a pointer and a
// keyboard that may come and go). An X display always has one; a Wayland
// compositor without input devices may have none. GUI thread only.
bool DisplayHasSeat();
