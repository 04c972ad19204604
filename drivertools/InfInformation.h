#pragma once

#include "DriverLog.h"
#include "platform/setup/DriverStore.h"

#include <string>
#include <vector>

namespace Dromund::DriverTools {

// What the system knows about an opened INF file, entry by entry: one entry
// per INF file the record covers.
struct CInfInformation {
    std::vector<Platform::Setup::COpenedInf> infs;

    size_t InfCount() const { return infs.size(); }
};

// Opens an INF file by bare name (from the store) or by path. 0, or 6 after
// logging why it could not be opened.
int OpenInfFile(const Platform::Setup::CDriverStore& store, CDriverLog& log, const std::wstring& name,
                Platform::Setup::COpenedInf* inf);

// The information record of an INF file: 0, or 6 after logging.
int GetInfInformation(const Platform::Setup::CDriverStore& store, CDriverLog& log, const std::wstring& name,
                      CInfInformation* information);

// The name an entry's file had before the store copied it; an errno value on
// failure.
int QueryOriginalFileName(const Platform::Setup::CDriverStore& store, const CInfInformation& information, size_t index,
                          std::wstring* name);

// The text of `key` in an entry's [Version] section; ENODATA when it has none.
int QueryVersionInformation(const CInfInformation& information, size_t index, const std::wstring& key,
                            std::wstring* value);

}  // namespace Dromund::DriverTools
