/*
 * Turns a settings object into one comma-separated line of name=value items, so that two objects
 * can be compared as text. Small helpers give optional numbers, version pairs and record lists one
 * spelling each, and the function at the end joins them with the plain fields in a fixed order.
 */
#include "SimSettingsText.h"

#include <sstream>

namespace TestSupport {

namespace {

// An unset value becomes '-', which keeps it distinct from a value set to 0, printed as '0'.
template <typename Number>
std::string Optional(const std::optional<Number>& value)
{
    return value ? std::to_string(*value) : "-";
}

std::string Version(const std::optional<std::pair<uint16_t, uint16_t>>& version)
{
    return version ? std::to_string(version->first) + "." + std::to_string(version->second) : "-";
}

// Records 1,2,3 and 4,5,6 give "1.2.3:4.5.6": the colon is added only once the text holds
// something, so none leads or trails. An empty list gives an empty text, not '-'.
std::string Records(const std::vector<Sim::SimDisplayRecord>& records)
{
    std::string text;
    for (const Sim::SimDisplayRecord& record : records)
        text += (text.empty() ? "" : ":") + std::to_string(record.first) + "." + std::to_string(record.second) + "." +
                std::to_string(record.third);
    return text;
}

}  // namespace

std::string SimSettingsText(const Sim::SimSettings& s)
{
    std::ostringstream text;
    text << "erase-nak=" << Optional(s.eraseNakSector) << ",xfr-begin-nak=" << s.xfrBeginNak
         << ",xfr-data-nak=" << s.xfrDataNak << ",xfr-end-nak=" << s.xfrEndNak << ",ui-begin-nak=" << s.uiBeginNak
         << ",ui-end-nak=" << s.uiEndNak << ",drop=" << s.dropRequest << ",crc=" << s.corruptReply
         << ",unplug=" << s.unplugAtRequest << ",stay-in-os=" << s.stayInOs << ",os-version=" << Version(s.osVersion)
         << ",version-after=" << Version(s.versionAfter) << ",busy=" << s.busy << ",identify-fail=" << s.identifyFail
         << ",moved-port=" << s.movedPort << ",no-ui=" << s.noUI << ",no-it=" << s.noIT << ",ui-version=" << s.uiVersion
         << ",it-version=" << s.itVersion << ",ui-records=" << Records(s.uiRecords)
         << ",ui-count=" << Optional(s.uiCount) << ",half-written=" << s.halfWritten << ",no-flash=" << s.noFlash
         << ",sector-size=" << Optional(s.sectorSize) << ",sector-count=" << Optional(s.sectorCount)
         << ",buffer-size=" << Optional(s.bufferSize) << ",erase-ms=" << s.eraseMs << ",write-kbps=" << s.writeKbps
         << ",reboot-ms=" << s.rebootMs << ",link-kbps=" << s.linkKbps;
    return text.str();
}

}  // namespace TestSupport
