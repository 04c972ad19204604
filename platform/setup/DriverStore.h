#pragma once

#include "InfFile.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Platform::Setup {

// An INF file opened from the store or from a path.
struct COpenedInf {
    std::filesystem::path path;
    CInfFile file;
    std::string syntaxError;  // why a malformed file was refused
};

// The system's driver packages: one directory of INF files. A package added
// here is copied in as the next free oemN.inf, and its original file name is
// kept beside it in oemN.inf.original-name. Every call reports an errno value
// (0 on success).
class CDriverStore {
public:
    explicit CDriverStore(std::filesystem::path directory);

    const std::filesystem::path& Directory() const { return directory; }

    // The absolute, normalised form of a path that names a file; false for
    // an empty path or one that ends in a directory.
    static bool FullPathOf(const std::filesystem::path& path, std::filesystem::path* fullPath);

    // The *.inf names in the store, sorted. A store that does not exist yet
    // holds none. `opened` tells whether a failure came from opening the
    // directory or from reading it.
    int ListInfFiles(std::vector<std::wstring>* names, bool* opened) const;

    // A bare name ("oem3.inf") lies in the store; anything with a slash is a
    // path of its own.
    std::filesystem::path ResolveInfPath(std::wstring_view nameOrPath) const;

    // EINVAL with `syntaxError` set when the file is not a valid INF file;
    // EFBIG when it is larger than any INF file has reason to be.
    int OpenInf(std::wstring_view nameOrPath, COpenedInf* inf) const;

    // The name the file had before the store copied it in; a file the store
    // did not copy keeps its own name.
    int QueryOriginalFileName(const std::filesystem::path& infPath, std::wstring* name) const;

    // Copies the package's INF in. Adding the same file again gives the copy
    // already there.
    int AddPackage(const std::filesystem::path& infPath, std::wstring* destinationName,
                   std::filesystem::path* destinationPath);

    // Removes oemN.inf and its original name. Only plain file names inside
    // the store are accepted (EINVAL otherwise).
    int UninstallOemInf(std::wstring_view fileName);

private:
    int FindSamePackage(const std::string& bytes, const std::wstring& originalName, std::wstring* name) const;

    std::filesystem::path directory;
};

}  // namespace Platform::Setup
