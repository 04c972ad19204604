// The window as a screen reader meets it, through AT-SPI
// (accessible-window.py, on the accessibility bus run-on-virtual-display.sh
// gives this binary): every control named, and a failure announced with the
// focus on what there is to do next.
#include "WindowFixture.h"

#include "tests/support/WxEventLoop.h"

#include <wx/button.h>
#include <wx/process.h>
#include <wx/txtstrm.h>
#include <wx/utils.h>
#include <nlohmann/json.hpp>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

// accessible-window.py watching this process, read a line at a time while
// the event loop runs (the window answers its questions from there).
class ScreenReader : public wxProcess {
public:
    ScreenReader()
    {
        Redirect();
        const std::string pid = std::to_string(getpid());
        const char* command[] = {"/usr/bin/python3", TESSALY_ACCESSIBLE_WINDOW, pid.c_str(), nullptr};
        started = wxExecute(command, wxEXEC_ASYNC, this) > 0;
    }
    ~ScreenReader() override
    {
        if (!ended)
            CloseOutput();
        TestSupport::RunEventLoopUntil([&] { return ended; }, std::chrono::milliseconds(10000));
    }

    bool started = false;
    bool ended = false;

    // The next line it prints that satisfies wanted; null after the time
    // limit.
    Json WaitFor(const std::function<bool(const Json&)>& wanted)
    {
        Json found;
        TestSupport::RunEventLoopUntil(
            [&] {
                while (IsInputAvailable()) {
                    const char c = static_cast<char>(GetInputStream()->GetC());
                    if (c != '\n') {
                        line += c;
                        continue;
                    }
                    Json value = Json::parse(line, nullptr, false);
                    line.clear();
                    if (!value.is_discarded() && wanted(value)) {
                        found = value;
                        return true;
                    }
                }
                return false;
            },
            std::chrono::milliseconds(20000));
        return found;
    }

    std::vector<Json> Tree()
    {
        GetOutputStream()->Write("tree\n", 5);
        const Json answer = WaitFor([](const Json& value) { return value.contains("tree"); });
        return answer.is_null() ? std::vector<Json>{} : answer["tree"].get<std::vector<Json>>();
    }

protected:
    void OnTerminate(int, int) override { ended = true; }

private:
    std::string line;
};

bool HasState(const Json& node, const char* state)
{
    const auto& states = node["states"];
    return std::find(states.begin(), states.end(), state) != states.end();
}

// The first node with that role whose name (or text) is text; null if none.
Json Find(const std::vector<Json>& tree, const std::string& role, const std::string& text)
{
    for (const Json& node : tree)
        if (node["role"] == role && (node["name"] == text || (node["text"].is_string() && node["text"] == text)))
            return node;
    return Json();
}

std::string Listing(const std::vector<Json>& tree)
{
    std::string listing;
    for (const Json& node : tree)
        listing += node.dump() + "\n";
    return listing;
}

TEST_F(WindowTest, AScreenReaderHearsEveryControlNamedAndAFailureAnnouncedWithTheFocusOnTheLog)
{
    Open("reboot-ms=300,erase-nak=3");
    ScreenReader reader;
    ASSERT_TRUE(reader.started);
    ASSERT_FALSE(reader.WaitFor([](const Json& value) { return value.contains("ready"); }).is_null());
    ASSERT_TRUE(WaitFor([&] { return Button()->IsEnabled(); }));

    const std::vector<Json> ready = reader.Tree();
    for (const auto& [role, name] :
         std::vector<std::pair<std::string, std::string>>{{"icon", "Tessaly"},
                                                          {"progress bar", "Update progress"},
                                                          {"label", "OS version this program installs: v1.08"},
                                                          {"label", "Build of this program: b245"},
                                                          {"push button", "Update"}})
        EXPECT_FALSE(Find(ready, role, name).is_null()) << role << " \"" << name << "\" in\n" << Listing(ready);
    for (const Json& node : ready)
        EXPECT_NE("alert", node["role"]) << "an alert before anything failed: " << node.dump();

    ClickButton();
    // The status line, shown as an alert: what a screen reader reads out
    // whatever else it was saying.
    const Json announced = reader.WaitFor([](const Json& value) {
        return value.value("event", "") == "object:state-changed:showing" && value.value("detail1", 0) == 1 &&
               value["object"]["role"] == "alert";
    });
    ASSERT_FALSE(announced.is_null()) << "no alert was shown; the status reads " << Status();
    EXPECT_EQ(Status(), announced["object"]["text"].get<std::string>());
    EXPECT_TRUE(Status().StartsWith("Erase sector 3 failed\n")) << Status();

    const std::vector<Json> failed = reader.Tree();
    const Json openFolder = Find(failed, "push button", "Open Log Folder");
    ASSERT_FALSE(openFolder.is_null()) << Listing(failed);
    EXPECT_TRUE(HasState(openFolder, "focused")) << openFolder.dump();
    const Json path = Find(failed, "label", Frame()->GetSession().Log().Path());
    ASSERT_FALSE(path.is_null()) << Listing(failed);
    // A plain label takes no focus; this one does, to be selected and copied.
    EXPECT_TRUE(HasState(path, "focusable")) << path.dump();
}

}  // namespace
