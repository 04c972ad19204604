#pragma once

#include "session/UpdateDecision.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

// The version of the JSON the program prints for scripts: raised when a
// field goes or changes its meaning, kept when fields are added. The
// schema the package ships (terminal/schema/tessaly-os-update.schema.json)
// describes this version.
constexpr int kJsonSchemaVersion = 1;

// What every JSON stream and document of the program starts with:
// {"schemaVersion":1,"program":"tessaly-os-update","version":"1.0.245"}.
nlohmann::ordered_json ProgramFields();

// {"version":108,"build":362}; null when the version is unknown, and a null
// build when only the build is.
nlohmann::ordered_json OsVersionJson(const std::optional<OsVersion>& os);

// --version --json: the program fields, the build and the carried image
// ("image" null, with "imageFault" the reason when it is invalid).
std::string VersionDocument();
