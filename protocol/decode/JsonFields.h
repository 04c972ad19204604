#pragma once

#include "DecodedFrame.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace Kappel::Decode {

// Shows the fields a message's Fields lists as one JSON object, each under
// its name, in wire order: only the fields the frame carried. Lists become
// arrays of objects, data blocks hex, texts strings.
class CJsonFields {
public:
    static constexpr bool kReading = false;

    explicit CJsonFields(Json& object) : current(&object) {}

    // Masks only matter on the wire; a received field shows as it came.
    bool IsSevenBit() const { return false; }

    template <typename T>
    void Byte(const char* name, const T& value, uint32_t = 0xFF)
    {
        (*current)[name] = value;
    }
    void DWord(const char* name, uint32_t value) { (*current)[name] = value; }
    template <typename T>
    void CodedWord(const char* name, const T& value)
    {
        (*current)[name] = value;
    }
    template <typename T>
    void CodedDWord(const char* name, const T& value)
    {
        (*current)[name] = value;
    }
    template <size_t N>
    void Bytes(const char* name, const std::array<uint8_t, N>& bytes)
    {
        (*current)[name] = bytes;
    }
    void CodedBlock(const char* name, const uint8_t* data, uint32_t length) { (*current)[name] = Hex(data, length); }
    template <typename Each>
    void List(const char* name, uint32_t count, Each each)
    {
        Json* const outer = current;
        Json list = Json::array();
        for (uint32_t i = 0; i < count; ++i) {
            Json element = Json::object();
            current = &element;
            each(i);
            list.push_back(std::move(element));
        }
        current = outer;
        (*current)[name] = std::move(list);
    }
    void Announced(uint64_t) {}
    template <size_t N>
    void Text(const char* name, const std::array<char, N>& text, uint32_t)
    {
        (*current)[name] = std::string(text.data(), strnlen(text.data(), N));
    }
    template <size_t N>
    void IdPairs(const char* presentName, const std::array<bool, N>& present, const char* valuesName,
                 const std::array<uint32_t, N>& values)
    {
        (*current)[presentName] = present;
        (*current)[valuesName] = values;
    }

private:
    Json* current;
};

// The fields of a received message as JSON. Fields reads the message through
// a copy: callbacks hand messages over as const.
template <typename Msg>
Json FieldsJson(const Msg& message)
{
    Json object = Json::object();
    CJsonFields visitor(object);
    Msg copy = message;
    copy.Fields(visitor);
    return object;
}

}  // namespace Kappel::Decode
