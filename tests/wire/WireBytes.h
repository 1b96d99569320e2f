#pragma once
// Hand-written wire bytes for the wire tests, so that decoding is checked
// against the encoding itself and not only against a round trip through the
// same library.

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor_database.h>
#include <google/protobuf/unknown_field_set.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace quillane::test {

inline std::string varint(std::uint64_t value)
{
    std::string out;
    while (value >= 0x80) {
        out += static_cast<char>((value & 0x7f) | 0x80);
        value >>= 7;
    }
    out += static_cast<char>(value);
    return out;
}

enum class WireType { Varint = 0, Fixed64 = 1, Length = 2, Fixed32 = 5 };

inline std::string tag(int number, WireType type)
{
    return varint((static_cast<std::uint64_t>(number) << 3) | static_cast<std::uint64_t>(type));
}

// A varint field; negative values go out as ten-byte two's complement, as
// int64, int32 and enumeration fields do.
inline std::string varintField(int number, std::int64_t value)
{
    return tag(number, WireType::Varint) + varint(static_cast<std::uint64_t>(value));
}

inline std::string lengthField(int number, const std::string& payload)
{
    return tag(number, WireType::Length) + varint(payload.size()) + payload;
}

// Field numbers present in an encoding, read without any schema.
inline std::multiset<int> fieldNumbersOnWire(const std::string& bytes)
{
    google::protobuf::UnknownFieldSet fields;
    std::multiset<int> numbers;
    if (!fields.ParseFromString(bytes))
        return {-1};
    for (int i = 0; i < fields.field_count(); ++i)
        numbers.insert(fields.field(i).number());
    return numbers;
}

// Every message type of a package that the program holds.
inline std::vector<const google::protobuf::Descriptor*> messagesOfPackage(const std::string& package)
{
    using google::protobuf::DescriptorPool;
    std::vector<std::string> names;
    DescriptorPool::internal_generated_database()->FindAllFileNames(&names);
    std::vector<const google::protobuf::Descriptor*> messages;
    for (const auto& name : names) {
        const auto* file = DescriptorPool::generated_pool()->FindFileByName(name);
        if (file == nullptr || file->package() != package)
            continue;
        for (int i = 0; i < file->message_type_count(); ++i)
            messages.push_back(file->message_type(i));
    }
    return messages;
}

} // namespace quillane::test
