#pragma once
// Wire enumerations are open. In C++ proto3 a number that the enumeration
// does not list stays in the field as it came (it is not moved to the unknown
// fields), and encoding writes it back. Code that compares or labels a value
// reads it through these helpers, which treat an unlisted number as the
// enumeration's unspecified value (0); editors pass the field through
// unchanged so that the number survives a save.

#include "wire/Wire.h"

#include <google/protobuf/generated_enum_reflection.h>
#include <google/protobuf/repeated_field.h>

#include <vector>

namespace quillane {

template <class E>
concept WireEnum = google::protobuf::is_proto_enum<E>::value;

template <WireEnum E>
bool isListed(E value)
{
    return google::protobuf::GetEnumDescriptor<E>()->FindValueByNumber(static_cast<int>(value))
        != nullptr;
}

// The value itself when the enumeration lists it, else the unspecified value.
template <WireEnum E>
E listedOr(E value)
{
    return isListed(value) ? value : static_cast<E>(0);
}

// A repeated enumeration field holds plain numbers.
template <WireEnum E>
bool hasUnlisted(const google::protobuf::RepeatedField<int>& numbers)
{
    for (const int number : numbers) {
        if (!isListed(static_cast<E>(number)))
            return true;
    }
    return false;
}

// The listed values of a repeated enumeration field, in order.
template <WireEnum E>
std::vector<E> listedValues(const google::protobuf::RepeatedField<int>& numbers)
{
    std::vector<E> values;
    values.reserve(numbers.size());
    for (const int number : numbers) {
        if (isListed(static_cast<E>(number)))
            values.push_back(static_cast<E>(number));
    }
    return values;
}

// A user that holds a role this console does not know must not have its
// roles edited as if the list were complete.
bool hasUnlistedRole(const google::protobuf::RepeatedField<int>& roles);
bool hasUnlistedRole(const cv1::User& user);

std::vector<cv1::Role> listedRoles(const google::protobuf::RepeatedField<int>& roles);
std::vector<cv1::Role> listedRoles(const cv1::User& user);

} // namespace quillane
