#pragma once

// What a failed update's outcome says for the simulator's fault that caused
// it, shared by the tables that inject one fault after another.

#include "engine/UpdateObserver.h"
#include "protocol/port/PortError.h"
#include "session/SessionOutcome.h"
#include "session/UserTexts.h"

#include <gtest/gtest.h>

#include <string>

// The outcome of an update that met the fault named by its item ("unplug",
// "drop", "crc", "erase-nak", "stay-in-os", "version-after"): its kind and
// cause fit the fault, and it says why and what to do, which is to finish
// the update once the flash was touched.
inline void ExpectAFailureWithItsReason(const std::string& fault, const SessionOutcome& outcome)
{
    EXPECT_TRUE(outcome.IsFailure());
    EXPECT_FALSE(outcome.reason.empty()) << "no reason";
    EXPECT_FALSE(outcome.nextStep.empty()) << "no next step";
    if (fault == "unplug") {
        // Unplugged during a restart, it is the one that does not come back.
        EXPECT_TRUE(outcome.cause == FailureCause::LostContact || outcome.kind == SessionOutcome::Kind::NotBack)
            << outcome.reason;
        if (outcome.cause == FailureCause::LostContact) {
            EXPECT_EQ("ERROR: Lost contact with Tessaly.", outcome.reason);
        }
    } else if (fault == "drop") {
        EXPECT_TRUE(outcome.cause == FailureCause::NoReply || outcome.kind == SessionOutcome::Kind::NotBack)
            << outcome.reason;
    } else if (fault == "crc") {
        EXPECT_EQ(FailureCause::PortError, outcome.cause) << outcome.reason;
        if (outcome.portError) {
            EXPECT_EQ(Kappel::Port::CPortError::MessageCrcError, outcome.portError->code);
        } else {
            ADD_FAILURE() << "no port error";
        }
    } else if (fault == "erase-nak") {
        EXPECT_EQ(FailureCause::Refused, outcome.cause) << outcome.reason;
        EXPECT_EQ(RefusalReplyName(RefusedRequest::Erase), outcome.reply);
    } else if (fault == "stay-in-os") {
        EXPECT_EQ(FailureCause::NotInUpdateMode, outcome.cause) << outcome.reason;
        EXPECT_FALSE(outcome.osIncomplete) << "nothing was written";
    } else if (fault == "version-after") {
        EXPECT_EQ(FailureCause::WrongVersion, outcome.cause) << outcome.reason;
        EXPECT_TRUE(outcome.versionAfter) << "the version it reports";
    } else {
        ADD_FAILURE() << "no expectation for fault " << fault;
    }
    EXPECT_EQ(outcome.osIncomplete, outcome.nextStep == UserTexts::FinishInterruptedUpdate().utf8_string())
        << outcome.nextStep;
}
