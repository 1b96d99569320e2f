/*
 * Draws the foot of the sidebar: a dot and a caption for the workspace's watch status, the
 * signed-in user's name, and a line of roles. The constructor keeps the workspace that the
 * controller holds at that moment and refreshes on the watcher's and the controller's change
 * signals. refresh rewrites the three texts and asks the dot to repaint. The dot reads its colour
 * from the footer on each paint.
 */
#include "console/ui/Footer.h"

#include "console/state/WatchStatus.h"
#include "kit/Text.h"
#include "kit/Theme.h"
#include "wire/OpenEnums.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace quillane {

namespace {

constexpr QMargins footerPadding = tokens::screen::card;
constexpr int dotGap = tokens::space::small;

// The status dot, in the colour the footer gives it.
class StatusDot final : public QWidget {
public:
    // Keeps the footer by pointer and asks it for the colour at paint time, so refresh needs only
    // update() to recolour the dot.
    explicit StatusDot(const Footer* footer, QWidget* parent) : QWidget(parent), m_footer(footer)
    {
        setFixedSize(Footer::dotSize, Footer::dotSize);
        setObjectName("watch-dot");
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_footer->dotColor());
        // The fixed 8 by 8 rect makes the ellipse a circle.
        painter.drawEllipse(QRectF(rect()));
    }

private:
    const Footer* m_footer;
};

} // namespace

QString footerRolesText(const cv1::User& user)
{
    QStringList names;
    for (const cv1::Role role : listedRoles(user)) {
        QString name = QString::fromStdString(cv1::Role_Name(role));
        // Only a leading prefix is cut, once: ROLE_OWNER becomes OWNER, then owner after
        // lower-casing.
        if (name.startsWith(QLatin1String("ROLE_")))
            name.remove(0, 5);
        names << name.toLower();
    }
    return names.join(", ");
}

Footer::Footer(SessionController* controller, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_workspace(controller ? controller->workspace() : nullptr)
{
    setObjectName("footer");
    m_dot = new StatusDot(this, this);
    m_status = new VelmoraLabel(QString(), VelmoraTextRecipe(VelmoraTextRole::caption));
    m_status->setObjectName("watch-status");
    m_user = new VelmoraLabel(QString(), VelmoraTextRecipe(VelmoraTextRole::body, std::nullopt, 600));
    m_user->setObjectName("footer-user");
    m_user->setElided(true);
    m_roles = new VelmoraLabel(QString(), VelmoraTextRecipe(VelmoraTextRole::caption));
    m_roles->setObjectName("footer-roles");
    m_roles->setWordWrap(true);

    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(dotGap);
    statusRow->addWidget(m_dot, 0, Qt::AlignVCenter);
    statusRow->addWidget(m_status, 1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(footerPadding);
    column->setSpacing(tokens::space::tight);
    column->addLayout(statusRow);
    column->addWidget(m_user);
    column->addWidget(m_roles);

    // Without a workspace only the controller's signal triggers refresh.
    if (m_workspace)
        connect(&m_workspace->watcher(), &WatchController::changed, this, &Footer::refresh);
    if (controller)
        connect(controller, &SessionController::changed, this, &Footer::refresh);
    VelmoraTheme::follow(this);
    // The texts are filled once before the first show, not only on the first signal.
    refresh();
}

QColor Footer::dotColor() const
{
    const VelmoraPalette& palette = VelmoraTheme::of(this);
    // Any status but live, including having no workspace, gives the warning colour.
    const bool live = m_workspace && m_workspace->status() == WatchStatus::live;
    return live ? palette.success : palette.warning;
}

void Footer::refresh()
{
    m_status->setText(watchStatusText(m_workspace ? m_workspace->status() : WatchStatus::stopped));
    const std::optional<cv1::User>& user = m_controller ? m_controller->user() : std::nullopt;
    // With no controller or no user, the name and roles both clear.
    m_user->setText(user ? QString::fromStdString(user->username()) : QString());
    m_roles->setText(user ? footerRolesText(*user) : QString());
    m_dot->update();
}

void Footer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Paints only the 1 px separator along the top; the child widgets draw everything else.
    painter.fillRect(QRect(0, 0, width(), 1), VelmoraTheme::of(this).separator);
}

} // namespace quillane
