#pragma once
// A reader of XML property lists for the platform stand-ins (Info.plist
// of an application bundle). Binary property lists are not read.

#include <QString>
#include <QVariant>

#include <optional>

namespace quillane::platform {

// The parsed document: dict -> QVariantMap, array -> QVariantList,
// string and date -> QString, integer -> qint64, real -> double,
// true/false -> bool, data -> QByteArray. On failure `error` says why.
struct PropertyList {
    QVariant root;
    QString error;

    bool ok() const { return error.isEmpty(); }

    // The value at a key path ("CFBundleVersion", "Outer.Inner", "List.0").
    std::optional<QVariant> value(const QString& keyPath) const;
};

PropertyList readPropertyList(const QString& path);
PropertyList parsePropertyList(const QByteArray& data);

// The text that "plutil -extract KEY raw" prints for a value; none for a
// dict or an array.
std::optional<QString> rawText(const QVariant& value);

} // namespace quillane::platform
