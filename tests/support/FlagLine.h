#pragma once
// The names of the flags that are set, in the order given, as one line
// ("structure save"): a table of cases states a set of flags in one string.

#include <initializer_list>
#include <string>
#include <utility>

namespace quillane::test {

inline std::string flagLine(std::initializer_list<std::pair<bool, const char*>> flags)
{
    std::string out;
    for (const auto& [held, name] : flags) {
        if (held)
            out += out.empty() ? name : std::string(" ") + name;
    }
    return out;
}

} // namespace quillane::test
