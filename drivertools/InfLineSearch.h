#pragma once

#include "DriverLog.h"
#include "platform/setup/DriverStore.h"

#include <functional>
#include <string>
#include <vector>

namespace Dromund::DriverTools {

// Searches one INF file for lines containing a text (case-sensitive) and runs
// an action on each matching line: (file name, line text, the search's
// result, which the action may raise).
class InfLineSearch {
public:
    using Action = std::function<void(const std::wstring& fileName, const std::wstring& line, int* result)>;

    // `findAll` false: the search ends at the first matching line.
    // `anyFileName` false: only names containing "oem" are searched, others
    // give 0 at once.
    InfLineSearch(const Platform::Setup::CDriverStore& store, CDriverLog& log, std::wstring identifier, bool findAll,
                  bool anyFileName, Action action);

    // 0, or 6 when the file cannot be opened; with `findAll` false, the
    // action's result.
    int Search(const std::wstring& fileName);

    // Appends the file name to `results`.
    static Action CollectFile(std::vector<std::wstring>* results);
    // Appends the line's last field: the text after its last comma, or the
    // whole line when it has none.
    static Action CollectHardwareId(std::vector<std::wstring>* results);

private:
    const Platform::Setup::CDriverStore& store;
    CDriverLog& log;
    std::wstring identifier;
    bool findAll;
    bool anyFileName;
    Action action;
};

}  // namespace Dromund::DriverTools
