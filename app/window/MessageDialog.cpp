#include "MessageDialog.h"

#include "DisplaySeat.h"

#include <wx/evtloop.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>
// After wx/msgdlg.h, which declares its base.
#include <wx/generic/msgdlgg.h>

namespace {

// The generic message dialog in a modal loop of its own: the toolkit's
// ShowModal would release the pointer first, which needs one.
class CSeatlessMessageDialog : public wxGenericMessageDialog {
public:
    using wxGenericMessageDialog::wxGenericMessageDialog;

    int ShowModal() override
    {
        WX_HOOK_MODAL_DIALOG();
        DoCreateMsgdialog();
        // Modal for the user: the other windows take no input meanwhile.
        const wxWindowDisabler others(this);
        Show();
        wxGUIEventLoop loop;
        modalLoop = &loop;
        loop.Run();
        modalLoop = nullptr;
        Hide();
        return GetReturnCode();
    }

    // The buttons, Escape and the close box end the dialog through these.
    void EndModal(int answer) override
    {
        SetReturnCode(answer);
        if (modalLoop != nullptr)
            modalLoop->Exit();
    }
    bool IsModal() const override { return modalLoop != nullptr; }

private:
    wxGUIEventLoop* modalLoop = nullptr;
};

}  // namespace

int ShowMessageDialog(wxWindow* parent, const wxString& message, const wxString& caption, long style)
{
    if (!DisplayHasSeat()) {
        CSeatlessMessageDialog dialog(parent, message, caption, style);
        return dialog.ShowModal();
    }
    wxMessageDialog dialog(parent, message, caption, style);
    return dialog.ShowModal();
}
