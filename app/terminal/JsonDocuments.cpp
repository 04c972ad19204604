/*
 * Builds the JSON pieces that the program's documents and event stream share; VersionDocument
 * starts from ProgramFields and passes the carried image's version through OsVersionJson.
 */
#include "JsonDocuments.h"

#include "session/ProgramInfo.h"
#include "session/VersionText.h"

nlohmann::ordered_json ProgramFields()
{
    return {{"schemaVersion", kJsonSchemaVersion},
            {"program", ProgramInfo::kCommandName},
            {"version", ProgramInfo::kPackageVersion}};
}

nlohmann::ordered_json OsVersionJson(const std::optional<OsVersion>& os)
{
    // Without a version the build is dropped too, even if it is known.
    if (!os || os->version == kUnknownVersion)
        return nullptr;
    nlohmann::ordered_json version = {{"version", os->version}};
    // A default-constructed JSON value is null, so the key stays present when the build is
    // unknown.
    version["build"] = os->build == kUnknownVersion ? nlohmann::ordered_json() : nlohmann::ordered_json(os->build);
    return version;
}

std::string VersionDocument()
{
    const CarriedImage image = FindCarriedImage();
    nlohmann::ordered_json document = ProgramFields();
    document["build"] = ProgramInfo::kBuildNumber;
    document["image"] = OsVersionJson(image.version);
    document["imageFault"] = image.fault.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(image.fault);
    return document.dump(2) + "\n";
}
