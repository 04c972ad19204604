/*
 * Looks through the lines of an INF file for a text and hands the matching ones to an action.
 * Search opens the file, walks its sections through EnumInfSection and tests the text of each
 * line; what becomes of a match is up to the action given to the constructor. CollectFile and
 * CollectHardwareId make such actions, which append to a vector the caller owns and must keep
 * alive as long as the action.
 */
#include "InfLineSearch.h"

#include "DriverResults.h"
#include "InfInformation.h"

namespace Dromund::DriverTools {

namespace {

// 0 with the section's name, or 3 past the last section.
int EnumInfSection(const Platform::Setup::CInfFile& file, size_t index, const Platform::Setup::CInfSection** section)
{
    if (index >= file.SectionCount())
        return kNoMoreSections;
    *section = &file.Section(index);
    return kSuccess;
}

}  // namespace

// The store and the log are held by reference, so both must outlive the search.
InfLineSearch::InfLineSearch(const Platform::Setup::CDriverStore& store, CDriverLog& log, std::wstring identifier,
                             bool findAll, bool anyFileName, Action action)
    : store(store),
      log(log),
      identifier(std::move(identifier)),
      findAll(findAll),
      anyFileName(anyFileName),
      action(std::move(action))
{
}

int InfLineSearch::Search(const std::wstring& fileName)
{
    if (!anyFileName && fileName.find(L"oem") == std::wstring::npos)
        return kSuccess;
    Platform::Setup::COpenedInf inf;
    if (OpenInfFile(store, log, fileName, &inf) != kSuccess)
        return kFailure;
    int result = kSuccess;
    const Platform::Setup::CInfSection* section = nullptr;
    // EnumInfSection sets `section` whenever it does not return kNoMoreSections, so the pointer is
    // valid inside the loop. A file without sections gives 0.
    for (size_t index = 0; EnumInfSection(inf.file, index, &section) != kNoMoreSections; ++index) {
        for (const Platform::Setup::CInfLine& line : section->lines) {
            const std::wstring text = line.Text();
            if (text.find(identifier) == std::wstring::npos)
                continue;
            action(fileName, text, &result);
            if (!findAll)
                return result;
        }
    }
    return result;
}

InfLineSearch::Action InfLineSearch::CollectFile(std::vector<std::wstring>* results)
{
    return [results](const std::wstring& fileName, const std::wstring&, int*) { results->push_back(fileName); };
}

// "a,b,c" gives "c". Blanks after the last comma are kept, and a line that ends in a comma gives
// an empty text.
InfLineSearch::Action InfLineSearch::CollectHardwareId(std::vector<std::wstring>* results)
{
    return [results](const std::wstring&, const std::wstring& line, int*) {
        const size_t comma = line.rfind(L',');
        results->push_back(comma == std::wstring::npos ? line : line.substr(comma + 1));
    };
}

}  // namespace Dromund::DriverTools
