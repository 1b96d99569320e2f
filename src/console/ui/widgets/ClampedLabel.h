#pragma once
// A wrapping label of at most a few lines; text beyond them is cut and the
// last line ends in "…". Measuring and painting lay out only the start of
// the text that those lines can hold, so a label of a very long text (the
// names of thousands of channels) costs no more than a short one.

#include "kit/Text.h"

namespace quillane {

class ClampedLabel : public VelmoraLabel {
public:
    ClampedLabel(int maxLines, VelmoraTextRecipe recipe, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The start of the text that `maxLines` lines of `width` can show, with
    // line breaks as the layout reads them.
    QString shownPart(int width) const;
    // The lines the text takes at `width` (contents), at most maxLines.
    int lineCount(int width) const;

    int m_maxLines;
};

} // namespace quillane
