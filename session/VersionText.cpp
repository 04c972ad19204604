#include "VersionText.h"

#include "EmbeddedImage.h"
#include "ProgramInfo.h"
#include "UserTexts.h"
#include "osimage/ImageCheck.h"

#include <wx/string.h>

std::string VersionText()
{
    wxString text = UserTexts::Title() + "\n" + wxString::Format("build %d\n", ProgramInfo::kBuildNumber);
    const auto image = FindEmbeddedImage();
    const Kappel::ImageCheckResult check =
        image ? Kappel::CheckOsImage(image->data, image->size) : Kappel::ImageCheckResult{};
    if (!image)
        text += "OS image: none\n";
    else if (!check.IsValid())
        text += wxString::Format("OS image: invalid (%s)\n", Kappel::ImageFaultText(check.fault));
    else
        text += wxString::Format("OS image: v%d.%02d, build %d\n", check.version / 100, check.version % 100,
                                 static_cast<int>(check.build));
    return text.utf8_string();
}

std::string VersionWithBuild(const OsVersion& os)
{
    const std::string build = os.build == kUnknownVersion ? "unknown" : std::to_string(os.build);
    return wxString::Format("v%d.%02d, build ", static_cast<int>(os.version / 100), static_cast<int>(os.version % 100))
               .utf8_string() +
           build;
}
