/*
 * Finds the OS image embedded in the program, checks it and words the result. VersionText relies
 * on FindCarriedImage, which yields a version, a fault or neither, and prints a different line for
 * each. VersionWithBuild formats versions here and for the questions in UserTexts.
 */
#include "VersionText.h"

#include "EmbeddedImage.h"
#include "ProgramInfo.h"
#include "UserTexts.h"
#include "osimage/ImageCheck.h"

#include <wx/string.h>

CarriedImage FindCarriedImage()
{
    CarriedImage carried;
    const auto image = FindEmbeddedImage();
    if (!image)
        return carried;
    // A version is reported only from an image that passed the check; otherwise the fault's text
    // takes its place.
    const Kappel::ImageCheckResult check = Kappel::CheckOsImage(image->data, image->size);
    if (check.IsValid())
        carried.version = OsVersion{check.version, check.build};
    else
        carried.fault = Kappel::ImageFaultText(check.fault);
    return carried;
}

std::string VersionText()
{
    wxString text = wxString::Format("%s %s\n", ProgramInfo::kCommandName, ProgramInfo::kPackageVersion) +
                    UserTexts::Title() + "\n" + wxString::Format("build %d\n", ProgramInfo::kBuildNumber);
    const CarriedImage image = FindCarriedImage();
    if (image.version)
        text += "OS image: " + VersionWithBuild(*image.version) + "\n";
    else if (!image.fault.empty())
        text += wxString::Format("OS image: invalid (%s)\n", image.fault);
    else
        text += "OS image: none\n";
    return text.utf8_string();
}

std::string VersionWithBuild(const OsVersion& os)
{
    const std::string build = os.build == kUnknownVersion ? "unknown" : std::to_string(os.build);
    // The version is held in hundredths: 108 gives 1 and 8, and %02d pads the latter to "v1.08".
    return wxString::Format("v%d.%02d, build ", static_cast<int>(os.version / 100), static_cast<int>(os.version % 100))
               .utf8_string() +
           build;
}
