#pragma once

class wxStaticText;

// What only GTK knows about a label: the lines it breaks the text into are
// its own (Pango's), not the toolkit's text wrapper's, so the height a
// label needs is asked of GTK. GUI thread only.
namespace LabelLayout {

// The height label needs to show every line of its text when GTK gives it
// width: at least one line.
int HeightForWidth(wxStaticText& label, int width);

// A path in label: breaks anywhere once no slash or space is left to break
// at, and can be selected (with the mouse, or by Tab, which selects it all)
// and copied.
void ShowAsSelectablePath(wxStaticText& label);

}  // namespace LabelLayout
