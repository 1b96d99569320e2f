#pragma once
// The overlay's button: a rounded label that runs an action. Without an
// action it is disabled: drawn at 45 % opacity, with the ordinary pointer.

#include "update/UpdatePalette.h"

#include <QAbstractButton>

#include <functional>

namespace quillane {

class UpdateButton final : public QAbstractButton {
    Q_OBJECT
public:
    //   ┌─────────────────────────────┐  1 px border, corner radius 6
    //   │ 14 ·      label      · 14   │  6 above and below the label
    //   └─────────────────────────────┘
    static constexpr int paddingX = 14;
    static constexpr int paddingY = 6;
    static constexpr int radius = 6;

    UpdateButton(const QString& objectName, const QString& label, bool primary, QWidget* parent = nullptr);

    // Sets what a click runs; none disables the button.
    void setAction(std::function<void()> action);
    void setUpdatePalette(const UpdatePalette& palette);
    bool isPrimary() const { return m_primary; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool m_primary;
    std::function<void()> m_action;
    UpdatePalette m_palette = UpdatePalette::light();
};

} // namespace quillane
