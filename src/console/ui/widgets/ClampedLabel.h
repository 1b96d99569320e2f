#pragma once
// A wrapping label of at most a few lines; text beyond them is cut and the
// last line ends in "…". Measuring and painting lay out only the start of
// the text that those lines can hold, so a label of a very long text (the
// names of thousands of channels) costs no more than a short one.

#include "kit/Text.h"

#include <QHash>
#include <QList>

#include <utility>

namespace quillane {

class ClampedLabel : public VelmoraLabel {
public:
    ClampedLabel(int maxLines, VelmoraTextRecipe recipe, QWidget* parent = nullptr);

    // The most characters of its text that a label of `maxLines` lines
    // shows at any width: a text built from many parts may stop past them.
    static qsizetype mostShown(int maxLines);
    int maxLines() const { return m_maxLines; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The start of the text that `maxLines` lines of `width` can show, with
    // line breaks as the layout reads them.
    QString shownPart(int width) const;
    // Where each line starts in shownPart(width) and how long it is.
    using Lines = QList<std::pair<int, int>>;
    // The lines the text takes at `width` (contents), at most maxLines.
    const Lines& linesAt(int width) const;
    Lines layOutLines(int width) const;
    Lines layOutLines(const QString& text, int width) const;

    int m_maxLines;
    // Layouts ask for the height at the same few widths many times over
    // while the text stays, and painting needs the lines at one of them;
    // each answer lays out text, so they are kept for the text they were
    // found for, until it or the font changes.
    mutable QString m_countedText;
    mutable QHash<int, Lines> m_lines;
};

} // namespace quillane
