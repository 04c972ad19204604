/*
 * Tests how sleep and wake-up signals from logind reach a power notice sink, using a mock logind,
 * an address where no bus exists and a socket that stays silent. Each test points
 * DBUS_SYSTEM_BUS_ADDRESS at its bus before it creates the CLogindPowerNotices, then polls its
 * state or the sink, since connecting and signals proceed in the background.
 */
#include "platform/power/LogindPowerNotices.h"

#include "tests/support/MockLogind.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// GIO hands its objects between its worker thread and ours through GLib,
// whose atomics ThreadSanitizer cannot see (the libraries are not
// instrumented). Only calls made from inside them are ignored.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libglib-2.0.so.0\n"
           "called_from_lib:libgobject-2.0.so.0\n"
           "called_from_lib:libgio-2.0.so.0\n";
}

namespace {

using namespace std::chrono_literals;
using Platform::CLogindPowerNotices;
using Notices = std::vector<std::string>;

// Keeps the notices in the order told. The lock lets the test read them while another thread may
// be adding, and Told() hands out a copy for the same reason.
class RecordingSink : public Platform::IPowerNoticeSink {
public:
    void OnSystemSuspending() override { Add("suspending"); }
    void OnSystemResumed() override { Add("resumed"); }
    Notices Told()
    {
        std::lock_guard<std::mutex> guard(lock);
        return told;
    }

private:
    void Add(std::string notice)
    {
        std::lock_guard<std::mutex> guard(lock);
        told.push_back(std::move(notice));
    }
    std::mutex lock;
    Notices told;
};

// Tests the condition before the deadline, so it is asked at least once even with a limit of zero.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

TEST(LogindPowerNotices, TellsLogindsSleepAndWakeUpInOrderAndNothingFromOthers)
{
    TestSupport::MockLogind logind;
    TestSupport::ScopedEnvironment systemBus("DBUS_SYSTEM_BUS_ADDRESS", logind.Address());
    CLogindPowerNotices power;
    RecordingSink sink;
    power.SetPowerNoticeSink(&sink);
    ASSERT_TRUE(WaitUntil([&] { return power.GetState() == CLogindPowerNotices::State::Listening; }));

    logind.EmitPrepareForSleepAsStranger(true);
    logind.EmitPrepareForSleep(true);
    logind.EmitPrepareForSleep(false);
    ASSERT_TRUE(WaitUntil([&] { return sink.Told().size() >= 2; })) << sink.Told().size();
    // Compares the whole list, so a notice caused by the stranger's signal would show up as an
    // extra entry.
    EXPECT_EQ(Notices({"suspending", "resumed"}), sink.Told()) << "another program's signal counts for nothing";

    // Signals arrive in order: once the new sink hears the wake-up, the
    // sleep before it has passed, and the cleared sink must not have heard it.
    power.SetPowerNoticeSink(nullptr);
    logind.EmitPrepareForSleep(true);
    RecordingSink later;
    power.SetPowerNoticeSink(&later);
    logind.EmitPrepareForSleep(false);
    // Only the last notice is checked: the sleep signal may arrive before or after the new sink is
    // set, so later may hold one notice or two.
    ASSERT_TRUE(WaitUntil([&] { return !later.Told().empty() && later.Told().back() == "resumed"; }));
    EXPECT_EQ(2u, sink.Told().size()) << "a cleared sink is told nothing";
    // The sink is declared after power and so destroyed before it; clearing it keeps power from
    // calling a dead object.
    power.SetPowerNoticeSink(nullptr);
}

TEST(LogindPowerNotices, WithoutASystemBusItSaysSoOnceAndCarriesOn)
{
    TestSupport::ScopedEnvironment systemBus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tessaly-test-bus");
    // Starts before the object exists, because the message can come as soon as connecting fails.
    testing::internal::CaptureStderr();
    {
        CLogindPowerNotices power;
        RecordingSink sink;
        power.SetPowerNoticeSink(&sink);
        EXPECT_TRUE(WaitUntil([&] { return power.GetState() == CLogindPowerNotices::State::Unavailable; }));
        power.SetPowerNoticeSink(nullptr);
        EXPECT_TRUE(sink.Told().empty());
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, said.find("cannot learn when the system sleeps")) << said;
    EXPECT_NE(std::string::npos, said.find("unplug the instrument and plug it in again")) << said;
    // The first and last newline being the same means that there is no second line.
    EXPECT_EQ(said.find('\n'), said.rfind('\n')) << "said more than once: " << said;

    // A front end that has a place for warnings gets it there instead.
    std::vector<std::string> warnings;
    testing::internal::CaptureStderr();
    {
        // The vector has no lock, so it is read only after the block has destroyed power.
        CLogindPowerNotices power([&warnings](const std::string& text) { warnings.push_back(text); });
        EXPECT_TRUE(WaitUntil([&] { return power.GetState() == CLogindPowerNotices::State::Unavailable; }));
    }
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    ASSERT_EQ(1u, warnings.size());
    EXPECT_EQ(0u, warnings[0].find("cannot learn when the system sleeps (")) << warnings[0];
}

TEST(LogindPowerNotices, ABusThatNeverAnswersDoesNotKeepTheProgramFromEnding)
{
    // A socket that takes connections and never says a word.
    std::string path = "/tmp/tessaly-silent-bus-" + std::to_string(getpid());
    // Nobody calls accept(): the kernel completes connections into the listen queue by itself, so
    // the client connects and then waits for an answer that never comes.
    int silent = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // bind() fails if the path already exists, for instance as left by an aborted run with the
    // same process id.
    unlink(path.c_str());
    ASSERT_EQ(0, bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address));
    ASSERT_EQ(0, listen(silent, 4));
    TestSupport::ScopedEnvironment systemBus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + path);
    testing::internal::CaptureStderr();
    {
        CLogindPowerNotices power;
        std::this_thread::sleep_for(200ms);
        // The destructor runs at the end of this block, in the middle of connecting. If it waited
        // for the bus, the test would hang here.
        EXPECT_EQ(CLogindPowerNotices::State::Connecting, power.GetState()) << "still waiting for the bus";
    }
    EXPECT_EQ("", testing::internal::GetCapturedStderr()) << "ending is no failure to tell";
    close(silent);
    unlink(path.c_str());
}

}  // namespace
