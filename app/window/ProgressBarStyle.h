#pragma once

class wxGauge;

// Draws gauge as a bar that stands out from the window's red panel in the
// light and the dark theme alike: a white frame as tall as the layout gives
// it, the done part filled white on a dark red. GTK's own bar is a thin line
// in the theme's colours, barely seen on the panel. GUI thread only.
void StyleProgressBar(wxGauge& gauge);
