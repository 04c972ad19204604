#pragma once

#include "RecordedView.h"

#include "session/UpdateBatch.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace TestSupport {

// A front end over a batch that remembers what each instrument's session
// showed (a RecordedView per serial number), the batch's own texts and its
// end.
class RecordedBatchView : public IBatchView {
public:
    ISessionView& InstrumentView(const std::string& serialNumber, const std::string& path) override
    {
        paths[serialNumber] = path;
        return views[serialNumber];
    }
    void BatchText(TextKind, const std::string& text) override { texts.push_back(text); }
    void BatchEnded(const BatchOutcome& outcome) override
    {
        ++ends;
        ended = outcome;
    }

    // Keyed by serial number; a map keeps each view where the session has it.
    std::map<std::string, RecordedView> views;
    std::map<std::string, std::string> paths;  // where each was taken
    std::vector<std::string> texts;
    std::optional<BatchOutcome> ended;
    int ends = 0;
};

}  // namespace TestSupport
