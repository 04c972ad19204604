#pragma once

// What the program tells the user about a rejected OS image. One place, so
// the update engine and the image tool print the same words.
namespace Kappel::ImageTexts {

constexpr const char* kCabInvalid = "ERROR: Resource CAB-file does not validate.";
// The engine's message line has always carried this spelling; tools that
// match the program's output rely on it.
constexpr const char* kCabInvalidMessage = "ERROR: Resource CAB-file does note validate.";
constexpr const char* kCabParseError = "ERROR: Resource CAB-file parse error.";
constexpr const char* kBinFileBroken = "ERROR: OS BinFile seems broken. Checksum does not match.";
// Before every update only the container header is checked again.
constexpr const char* kCabHeaderInvalid = "ERROR: CAB-file header is invalid.";

}  // namespace Kappel::ImageTexts
