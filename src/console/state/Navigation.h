#pragma once
// Which section the shell shows, whether its sidebar is shown, and the object
// a section screen should reveal when it opens.

#include "core/Observable.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace quillane {

// In sidebar order. Each value's name is also its text ("channels" ...).
enum class Section { channels, bundles, packages, publish, audit, users };

QString sectionName(Section section);
std::optional<Section> sectionFromName(QStringView name);

// Objects a section screen should reveal when it opens; none = nothing.
struct PendingIds {
    std::optional<QString> channelId = std::nullopt;
    std::optional<QString> bundleId = std::nullopt;
    std::optional<QString> packageId = std::nullopt;
};

class Navigation : public Observable {
    Q_OBJECT
public:
    explicit Navigation(QObject* parent = nullptr);

    Section section() const { return m_section; }
    bool sidebarShown() const { return m_sidebarShown; }
    const std::optional<QString>& channelId() const { return m_pending.channelId; }
    const std::optional<QString>& bundleId() const { return m_pending.bundleId; }
    const std::optional<QString>& packageId() const { return m_pending.packageId; }

    // Shows `section` and replaces all three pending ids at once (an id not
    // given becomes none).
    void go(Section section, PendingIds ids = {});

    // "channel", "bundle" and "package" go to their section with the id
    // pending; any other type does nothing.
    void openObject(QStringView objectType, const QString& objectId);

    void toggleSidebar();

    // A screen takes its pending id once when it opens: it is cleared without
    // a notification.
    std::optional<QString> takeChannelId();
    std::optional<QString> takeBundleId();
    std::optional<QString> takePackageId();

private:
    Section m_section = Section::channels;
    bool m_sidebarShown = true;
    PendingIds m_pending;
};

} // namespace quillane
