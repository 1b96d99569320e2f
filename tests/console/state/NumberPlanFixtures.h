/*
 * Builds cv1::Channel and cv1::Bundle messages with only the fields the number-plan tests set, and
 * turns a QString into std::string so expectations compare plain strings.
 */
#pragma once
// Small builders for catalogue messages in the number-plan tests.

#include "wire/Wire.h"

#include <QString>

#include <string>

namespace quillane::test {

inline cv1::Channel channel(const std::string& id, int lcn, const std::string& bundleId,
                            const std::string& displayName = {})
{
    cv1::Channel c;
    c.set_id(id);
    c.set_lcn(lcn);
    c.set_bundle_id(bundleId);
    // An empty display name leaves the profile submessage untouched.
    if (!displayName.empty())
        c.mutable_profile()->set_display_name(displayName);
    return c;
}

inline cv1::Bundle bundle(const std::string& id, const std::string& label, int start, int end)
{
    cv1::Bundle b;
    b.set_id(id);
    b.set_label(label);
    b.set_lcn_start(start);
    b.set_lcn_end(end);
    return b;
}

inline std::string text(const QString& s)
{
    return s.toStdString();
}

} // namespace quillane::test
