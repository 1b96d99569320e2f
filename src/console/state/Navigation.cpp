/*
 * Holds the shell's current section, whether the sidebar is shown, and the ids a section screen
 * should reveal when it opens. go, openObject and toggleSidebar each notify observers. The take
 * methods clear one id without notifying, so a screen consumes it only once. Section names convert
 * both ways through one table.
 */
#include "console/state/Navigation.h"

#include <array>
#include <utility>

namespace quillane {

namespace {

// Each section appears once with its text, and both lookups scan the table in order.
constexpr std::array<std::pair<Section, QStringView>, 6> sectionNames{{
    {Section::channels, u"channels"},
    {Section::bundles, u"bundles"},
    {Section::packages, u"packages"},
    {Section::publish, u"publish"},
    {Section::audit, u"audit"},
    {Section::users, u"users"},
}};

} // namespace

QString sectionName(Section section)
{
    for (const auto& [value, name] : sectionNames) {
        if (value == section)
            return name.toString();
    }
    return {};
}

std::optional<Section> sectionFromName(QStringView name)
{
    for (const auto& [value, text] : sectionNames) {
        // Matching is exact: "Channels" gives none.
        if (text == name)
            return value;
    }
    return std::nullopt;
}

Navigation::Navigation(QObject* parent)
    : Observable(parent)
{
}

void Navigation::go(Section section, PendingIds ids)
{
    m_section = section;
    // This replaces the ids rather than merging them: after openObject("channel", id),
    // go(Section::bundles) leaves no channel id pending.
    m_pending = std::move(ids);
    notify();
}

void Navigation::openObject(QStringView objectType, const QString& objectId)
{
    if (objectType == u"channel")
        go(Section::channels, {.channelId = objectId});
    else if (objectType == u"bundle")
        go(Section::bundles, {.bundleId = objectId});
    else if (objectType == u"package")
        go(Section::packages, {.packageId = objectId});
}

void Navigation::toggleSidebar()
{
    m_sidebarShown = !m_sidebarShown;
    notify();
}

std::optional<QString> Navigation::takeChannelId()
{
    return std::exchange(m_pending.channelId, std::nullopt);
}

std::optional<QString> Navigation::takeBundleId()
{
    return std::exchange(m_pending.bundleId, std::nullopt);
}

std::optional<QString> Navigation::takePackageId()
{
    return std::exchange(m_pending.packageId, std::nullopt);
}

} // namespace quillane
