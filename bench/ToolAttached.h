#pragma once
// An assistive tool in process while this lives, when `on`: the platform's
// accessibility active and every event's interface read as a screen reader
// reads it (see AccessibilityProbe), without the cache's logging. Benches
// run each figure without and with one ("tool:0", "tool:1").

#include "support/AccessibilityProbe.h"

#include <optional>

namespace quillane::bench {

class ToolAttached {
public:
    explicit ToolAttached(bool on)
    {
        if (on)
            m_probe.emplace(false);
    }
    double events() const { return m_probe ? double(m_probe->events()) : 0; }

private:
    std::optional<test::AccessibilityProbe> m_probe;
};

} // namespace quillane::bench
