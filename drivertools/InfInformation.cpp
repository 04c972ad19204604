/*
 * Opens INF files through the driver store and answers queries about them. GetInfInformation fills
 * a CInfInformation by way of OpenInfFile, and the two query functions then read from it by index.
 */
#include "InfInformation.h"

#include "DriverResults.h"

#include <cerrno>

namespace Dromund::DriverTools {

int OpenInfFile(const Platform::Setup::CDriverStore& store, CDriverLog& log, const std::wstring& name,
                Platform::Setup::COpenedInf* inf)
{
    const int error = store.OpenInf(name, inf);
    if (error == 0)
        return kSuccess;
    // A syntax error gets its own line with the parser's text, and the general line with the error
    // number follows in either case.
    if (!inf->syntaxError.empty())
        log.Write("Invalid INF file %S: %s\n", name, inf->syntaxError);
    log.Write("Invalid handle value. Error %d\n", error);
    return kFailure;
}

int GetInfInformation(const Platform::Setup::CDriverStore& store, CDriverLog& log, const std::wstring& name,
                      CInfInformation* information)
{
    Platform::Setup::COpenedInf inf;
    if (OpenInfFile(store, log, name, &inf) != kSuccess)
        return kFailure;
    // The old entries go only after the new file has opened, so a failure leaves the caller's
    // information as it was. On success index 0 is the only valid one.
    information->infs.clear();
    information->infs.push_back(std::move(inf));
    return kSuccess;
}

int QueryOriginalFileName(const Platform::Setup::CDriverStore& store, const CInfInformation& information, size_t index,
                          std::wstring* name)
{
    return store.QueryOriginalFileName(information.infs.at(index).path, name);
}

int QueryVersionInformation(const CInfInformation& information, size_t index, const std::wstring& key,
                            std::wstring* value)
{
    // An index out of range throws from at(), whereas a missing key returns ENODATA, an errno
    // value and not one of the driver tools' result codes.
    return information.infs.at(index).file.FindValue(L"Version", key, value) ? 0 : ENODATA;
}

}  // namespace Dromund::DriverTools
