#pragma once

namespace Platform {

// Told when the system is about to sleep and when it woke up by itself.
// Called on any thread: implementations hand the notice on and return.
class IPowerNoticeSink {
public:
    virtual ~IPowerNoticeSink() = default;
    virtual void OnSystemSuspending() = 0;
    virtual void OnSystemResumed() = 0;
};

// The source of the power notices.
class IPowerNotices {
public:
    virtual ~IPowerNotices() = default;
    // The sink to tell, or null to stop; once this returns with null, the old
    // sink is no longer called.
    virtual void SetPowerNoticeSink(IPowerNoticeSink* sink) = 0;
};

}  // namespace Platform
