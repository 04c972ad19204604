/*
 * Decides whether the installed driver of a generation is older than a packaged one. VersionCheck
 * has FindDriverInfs list the store's INF files and keep those CheckInstalledInf accepts, then
 * ReadNewestDriverDate raises one shared date file by file, and CompareDriverDates turns that date
 * into the result. A step that fails has its code passed up at once, so a single unreadable
 * candidate ends the whole check.
 */
#include "DriverDate.h"
#include "DriverResults.h"
#include "DriverTools.h"
#include "InfInformation.h"
#include "InfLineSearch.h"

namespace Dromund::DriverTools {

CDriverTools::CDriverTools(Platform::Setup::CDriverStore& store, Platform::Setup::IDeviceTree& devices, CDriverLog& log,
                           std::function<bool()> isElevated, std::filesystem::path localRules)
    : store(store), devices(devices), log(log), isElevated(std::move(isElevated)), localRules(std::move(localRules))
{
}

int CDriverTools::VersionCheck(const DriverGeneration& generation, const std::wstring& packagedDate)
{
    std::vector<std::wstring> infs;
    // Success is 0, so the condition is true just for a failure, whose code is returned unchanged.
    if (const int result = FindDriverInfs(generation, &infs)) {
        log.Write("Unable to get device IDs from INF file\n");
        return result;
    }
    // Starting from the oldest date lets the dates read below replace it. When no INF file
    // matches, it stays as it is and stands for "none installed" in the comparison.
    std::tm newest = OldestDriverDate();
    for (const std::wstring& name : infs) {
        if (const int result = ReadNewestDriverDate(name, &newest))
            return result;
    }
    return CompareDriverDates(log, generation.originalInfName, packagedDate, newest);
}

int CDriverTools::ListInfFiles(std::vector<std::wstring>* names)
{
    bool opened = false;
    // `opened` only selects the log text, telling a failure to get the list's size from a failure
    // to read the list; both return 6.
    if (store.ListInfFiles(names, &opened) != 0) {
        log.Write(opened ? "Failed getting INF file list\n" : "Failed getting INF file list size\n");
        return kFailure;
    }
    return kSuccess;
}

int CDriverTools::FindDriverInfs(const DriverGeneration& generation, std::vector<std::wstring>* infs)
{
    std::vector<std::wstring> names;
    if (ListInfFiles(&names) != kSuccess)
        return kFailure;
    for (const std::wstring& name : names) {
        if (const int result = CheckInstalledInf(generation, name, infs))
            return result;
    }
    return kSuccess;
}

// The store names the copies of third-party packages "oem" and a number; the
// others cannot be the maker's.
int CDriverTools::CheckInstalledInf(const DriverGeneration& generation, const std::wstring& name,
                                    std::vector<std::wstring>* infs)
{
    if (name.find(L"oem") == std::wstring::npos)
        return kSuccess;
    CInfInformation information;
    if (const int result = GetInfInformation(store, log, name, &information))
        return result;
    for (size_t index = 0; index < information.InfCount(); ++index) {
        std::wstring originalName;
        if (const int error = QueryOriginalFileName(store, information, index, &originalName)) {
            log.Write("Unable to retreive original file information from %S. Error %d\n", name, error);
            return kFailure;
        }
        // A different original name is no error: the file belongs to another package, so it is
        // left out and the listing goes on with the next name.
        if (originalName != generation.originalInfName)
            return kSuccess;
        std::vector<std::wstring> matches;
        // With `findAll` true the name is collected once per matching line, so three matches give
        // it three times; only whether the list is empty counts.
        InfLineSearch search(store, log, generation.identifier, true, false, InfLineSearch::CollectFile(&matches));
        if (search.Search(name) != kSuccess)
            return kFailure;
        if (matches.empty()) {
            log.Write("Identifier %S not found in INF file %S\n", generation.identifier, name);
            return kSuccess;
        }
    }
    // Reached when no entry ruled the file out, so the name is added once however many entries it
    // has.
    infs->push_back(name);
    return kSuccess;
}

// `newest` is both input and output: it carries the latest date over from the files read before,
// and an earlier date leaves it alone. With 03/01/2015 already held, a file dated 06/21/2012
// changes nothing.
int CDriverTools::ReadNewestDriverDate(const std::wstring& name, std::tm* newest)
{
    CInfInformation information;
    if (const int result = GetInfInformation(store, log, name, &information))
        return result;
    for (size_t index = 0; index < information.InfCount(); ++index) {
        std::wstring driverVer;
        // An INF file without a DriverVer line counts as a failure too, since
        // QueryVersionInformation then returns ENODATA.
        if (const int error = QueryVersionInformation(information, index, L"DriverVer", &driverVer)) {
            log.Write("Unable to call SetupQueryInfVersionInformation. Error %d", error);
            return kFailure;
        }
        std::tm date{};
        if (ParseDriverDate(log, driverVer, &date) != kSuccess)
            return kFailure;
        if (IsLaterDate(date, *newest))
            *newest = date;
    }
    return kSuccess;
}

}  // namespace Dromund::DriverTools
