/*
 * Keeps driver packages as files in one directory: each INF under a name such as oem3.inf, and
 * beside it a small file with the name it came with. AddPackage first asks FindSamePackage for an
 * equal copy and otherwise takes the lowest free number; UninstallOemInf removes both files. The
 * lookups read the directory afresh on each call, and it need not exist before the first
 * AddPackage. Failures come back as errno values, or as false from FullPathOf.
 */
#include "DriverStore.h"

#include "FileBytes.h"
#include "WideText.h"

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <system_error>

namespace fs = std::filesystem;

namespace Platform::Setup {

namespace {

constexpr const char* kOriginalNameSuffix = ".original-name";
// Real INF files are kilobytes; anything this large is not one.
constexpr size_t kMaxInfBytes = 16 * 1024 * 1024;
constexpr size_t kMaxOriginalNameBytes = 4096;
constexpr int kMaxOemNumber = 99999;
// Every user may read the store, only root may change it, whatever umask the
// tool that adds a package runs with.
constexpr mode_t kDirectoryMode = 0755;
constexpr mode_t kFileMode = 0644;

bool HasInfExtension(std::wstring_view name)
{
    constexpr std::wstring_view kExtension = L".inf";
    return name.size() > kExtension.size() &&
           EqualsIgnoringCase(name.substr(name.size() - kExtension.size()), kExtension);
}

fs::path ToPath(std::wstring_view wide)
{
    return fs::path(ToUtf8(wide));
}

// oem3.inf gives oem3.inf.original-name, which does not end in .inf, so ListInfFiles passes it
// over.
fs::path OriginalNamePath(const fs::path& infPath)
{
    fs::path sidecar = infPath;
    sidecar += kOriginalNameSuffix;
    return sidecar;
}

}  // namespace

CDriverStore::CDriverStore(fs::path directory) : directory(std::move(directory)) {}

// Makes the path absolute by its text alone, without following links: "/a/b/../c.inf" becomes
// "/a/c.inf". A path that ends in a slash names no file and gives false.
bool CDriverStore::FullPathOf(const fs::path& path, fs::path* fullPath)
{
    if (path.empty())
        return false;
    std::error_code error;
    *fullPath = fs::absolute(path, error).lexically_normal();
    return !error && fullPath->has_filename();
}

int CDriverStore::ListInfFiles(std::vector<std::wstring>* names, bool* opened) const
{
    names->clear();
    std::error_code error;
    fs::directory_iterator entry(directory, error);
    *opened = !error;
    // A store that was never filled is empty, not broken: opened is true and the list has no
    // names.
    if (error == std::errc::no_such_file_or_directory) {
        *opened = true;
        return 0;
    }
    if (error)
        return error.value();
    for (; entry != fs::directory_iterator(); entry.increment(error)) {
        std::error_code typeError;
        const std::wstring name = ToWide(entry->path().filename().string());
        // symlink_status does not follow links, so a link to an INF is left out.
        if (HasInfExtension(name) && entry->symlink_status(typeError).type() == fs::file_type::regular)
            names->push_back(name);
    }
    // A failed increment turns entry into the end iterator, so the loop stops as if it were done
    // and the error shows only here.
    if (error)
        return error.value();
    std::sort(names->begin(), names->end());
    return 0;
}

// A bare name means the store; to name a file in the current directory it takes a slash, as in
// "./my.inf".
fs::path CDriverStore::ResolveInfPath(std::wstring_view nameOrPath) const
{
    if (nameOrPath.find(L'/') == std::wstring_view::npos)
        return directory / ToPath(nameOrPath);
    return ToPath(nameOrPath);
}

int CDriverStore::OpenInf(std::wstring_view nameOrPath, COpenedInf* inf) const
{
    if (nameOrPath.empty())
        return ENOENT;
    inf->path = ResolveInfPath(nameOrPath);
    const Links links = inf->path.parent_path() == directory ? Links::Refuse : Links::Follow;
    std::string bytes;
    if (const int error = ReadFileBytes(inf->path, &bytes, kMaxInfBytes, links))
        return error;
    if (!CInfFile::Load(bytes, &inf->file, &inf->syntaxError))
        return EINVAL;
    return 0;
}

int CDriverStore::QueryOriginalFileName(const fs::path& infPath, std::wstring* name) const
{
    std::string bytes;
    const int error = ReadFileBytes(OriginalNamePath(infPath), &bytes, kMaxOriginalNameBytes, Links::Refuse);
    if (error == ENOENT) {
        *name = ToWide(infPath.filename().string());
        return 0;
    }
    if (error)
        return error;
    // AddPackage ends the name with a newline, which is not part of it.
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r'))
        bytes.pop_back();
    if (bytes.empty() || bytes.find('/') != std::string::npos)
        return EINVAL;
    *name = ToWide(bytes);
    return 0;
}

// The original name has to match as well as the bytes, so the same INF under two names makes two
// packages. A candidate that cannot be read is passed over.
int CDriverStore::FindSamePackage(const std::string& bytes, const std::wstring& originalName, std::wstring* name) const
{
    std::vector<std::wstring> names;
    bool opened = false;
    if (const int error = ListInfFiles(&names, &opened))
        return error;
    for (const std::wstring& candidate : names) {
        const fs::path path = directory / ToPath(candidate);
        std::string candidateBytes;
        std::wstring candidateOriginal;
        if (ReadFileBytes(path, &candidateBytes, kMaxInfBytes, Links::Refuse) == 0 && candidateBytes == bytes &&
            QueryOriginalFileName(path, &candidateOriginal) == 0 && candidateOriginal == originalName) {
            *name = candidate;
            return 0;
        }
    }
    return ENOENT;
}

int CDriverStore::AddPackage(const fs::path& infPath, std::wstring* destinationName, fs::path* destinationPath)
{
    std::string bytes;
    if (const int error = ReadFileBytes(infPath, &bytes, kMaxInfBytes))
        return error;
    const std::wstring originalName = ToWide(infPath.filename().string());
    if (FindSamePackage(bytes, originalName, destinationName) == 0) {
        *destinationPath = directory / ToPath(*destinationName);
        return 0;
    }
    if (const int error = MakeDirectories(directory, kDirectoryMode))
        return error;
    if (::chmod(directory.c_str(), kDirectoryMode) != 0)
        return errno;
    // Creating the file is what claims the number. With oem0.inf and oem2.inf in the store, 0
    // gives EEXIST and 1 is taken.
    for (int number = 0; number <= kMaxOemNumber; ++number) {
        const std::wstring name = L"oem" + std::to_wstring(number) + L".inf";
        const fs::path path = directory / ToPath(name);
        const int error = WriteNewFile(path, bytes, kFileMode);
        if (error == EEXIST)
            continue;
        if (error) {
            ::unlink(path.c_str());
            return error;
        }
        // A leftover name file from a copy removed by hand would otherwise
        // block this number for good.
        ::unlink(OriginalNamePath(path).c_str());
        // Without its name file the INF would pass for one that was called oem1.inf, say, from the
        // start, so it is removed again.
        if (const int nameError = WriteNewFile(OriginalNamePath(path), ToUtf8(originalName) + "\n", kFileMode)) {
            ::unlink(path.c_str());
            return nameError;
        }
        *destinationName = name;
        *destinationPath = path;
        return 0;
    }
    return ENOSPC;
}

int CDriverStore::UninstallOemInf(std::wstring_view fileName)
{
    if (fileName.empty() || fileName == L"." || fileName == L".." || fileName.find(L'/') != std::wstring_view::npos)
        return EINVAL;
    const fs::path path = directory / ToPath(fileName);
    if (::unlink(path.c_str()) != 0)
        return errno;
    // An INF may have no name file, so ENOENT is fine. The INF goes first: a name file left behind
    // by a failure here is cleared when AddPackage next takes the number.
    if (::unlink(OriginalNamePath(path).c_str()) != 0 && errno != ENOENT)
        return errno;
    return 0;
}

}  // namespace Platform::Setup
