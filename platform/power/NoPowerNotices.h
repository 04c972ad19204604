#pragma once

#include "PowerNotices.h"

namespace Platform {

// A source that never tells: for a backend that has no way to learn of the
// system's sleep.
class CNoPowerNotices : public IPowerNotices {
public:
    void SetPowerNoticeSink(IPowerNoticeSink*) override {}
};

}  // namespace Platform
