/*
 * Has the toolkit's wrapper break the text, collects the lines and multiplies their count by one
 * line's height.
 */
#include "WrappedText.h"

#include <wx/textwrapper.h>

#include <algorithm>
#include <vector>

namespace {

class CLineCollector : public wxTextWrapper {
public:
    std::vector<wxString> lines;

protected:
    void OnOutputLine(const wxString& line) override { lines.push_back(line); }
};

}  // namespace

int WrappedTextHeight(wxWindow& control, const wxString& text, int width)
{
    CLineCollector wrapped;
    wrapped.Wrap(&control, text, width);
    const int lines = std::max<int>(1, static_cast<int>(wrapped.lines.size()));
    // Three lines at 17 pixels each give 51.
    return lines * control.GetTextExtent("Ag").GetHeight();
}
