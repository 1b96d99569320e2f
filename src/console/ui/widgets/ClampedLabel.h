#pragma once
// A wrapping label of at most a few lines; text beyond them is cut and the
// last line ends in "…".

#include "kit/Text.h"

namespace quillane {

class ClampedLabel : public VelmoraLabel {
public:
    ClampedLabel(int maxLines, VelmoraTextRecipe recipe, QWidget* parent = nullptr);

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_maxLines;
};

} // namespace quillane
