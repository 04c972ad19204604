#pragma once

// What the program carries as embedded resources (tessaly_app_resources in
// app/CMakeLists.txt links them in; Platform::FindResource finds them).
namespace ResourceIds {

// The OS image container the update writes.
constexpr const char* kImageType = "BIN";
constexpr int kImageId = 101;

// The installer of the Korvel USB Driver, korvel-driver-installer.
constexpr const char* kDriverInstallerType = "BIN";
constexpr int kDriverInstallerId = 105;

// The window's XRC layout and the logo it names.
constexpr const char* kLayoutType = "XRC";
constexpr int kLayoutId = 1;
constexpr const char* kLogoType = "PNG";
constexpr int kLogoId = 1;
// The logo drawn at twice its size, for screens at double scale.
constexpr int kDoubleLogoId = 2;

// The program icon: one PNG per size, the id is the size in pixels.
constexpr const char* kIconType = "ICON";
constexpr int kIconSizes[] = {256, 48, 32, 16};

}  // namespace ResourceIds
