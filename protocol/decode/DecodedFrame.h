#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace Kappel::Decode {

using Json = nlohmann::ordered_json;

// What a JSON family made of one frame: the message's class and fields, or
// the news that the family dropped the frame.
struct CDecodedFrame {
    enum class Outcome { None, Message, Dropped };

    void SetMessage(const char* name, Json messageFields)
    {
        outcome = Outcome::Message;
        className = name;
        fields = std::move(messageFields);
    }
    void SetDropped() { outcome = Outcome::Dropped; }

    Outcome outcome = Outcome::None;
    std::string className;
    Json fields;
};

// A data block as lower-case hex.
std::string Hex(const uint8_t* data, uint32_t length);

}  // namespace Kappel::Decode
