#pragma once
// What a change means for subscribers: the access changes and, package by
// package, the channels gained and lost, the devices and the revenue at
// risk. Shown by the diff tab, the export tab and each approval card.

#include "console/api/ConsoleApi.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>

class QVBoxLayout;

namespace quillane {

class ImpactView : public QWidget {
    Q_OBJECT
public:
    using AccessChanges = google::protobuf::RepeatedPtrField<cv1::AccessChange>;

    // Every identifier inside starts with `keyPrefix`.
    ImpactView(const AccessChanges& accessChanges, const cv1::Impact* impact, const QString& keyPrefix,
               QWidget* parent = nullptr);

    // Shows `accessChanges` and `impact` (none: no impact). The same
    // content as shown leaves every line as it is.
    void configure(const AccessChanges& accessChanges, const cv1::Impact* impact);

    static QString channelList(const QStringList& names);

private:
    QWidget* accessSection(const AccessChanges& accessChanges) const;
    QWidget* header(const cv1::Impact& impact) const;
    QWidget* packageSection(const cv1::PackageImpact& package, bool usageKnown) const;
    QWidget* devices(const cv1::PackageImpact& package, const QString& id) const;
    QWidget* revenue(const cv1::PackageImpact& package, const QString& id) const;

    QString m_prefix;
    QVBoxLayout* m_layout;
    QList<QPointer<QWidget>> m_parts;
    std::optional<std::string> m_shown; // the content shown, serialized
};

} // namespace quillane
