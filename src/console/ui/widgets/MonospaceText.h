#pragma once
// Read-only selectable text in the monospace font "Menlo" (the system's
// own monospace family where Menlo is missing): secrets to copy and the
// JSON of the audit trail. Like every identifier it wraps at whichever
// character fills the line, not at its hyphens.

#include "kit/FormRow.h"

#include <optional>

namespace quillane {

class MonospaceText : public VelmoraSelectableText {
    Q_OBJECT
public:
    struct Config {
        QString text{};
        VelmoraTextRecipe style{};
    };

    explicit MonospaceText(Config config, QWidget* parent = nullptr);

    void configure(const Config& config);

private:
    void applyFamily();
};

} // namespace quillane
