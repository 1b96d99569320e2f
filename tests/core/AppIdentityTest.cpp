// The bundle's Info.plist and AppIdentity describe the same build: the
// updater's rollback and wrong-build checks compare one with the other.

#include "core/AppIdentity.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QXmlStreamReader>

#include <utility>

namespace quillane {
namespace {

// The string values of the top-level dictionary of a property list.
QMap<QString, QString> plistStrings(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QXmlStreamReader xml(&file);
    QMap<QString, QString> values;
    QString key;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"key")
            key = xml.readElementText();
        else if (xml.name() == u"string" && !key.isEmpty())
            values.insert(std::exchange(key, QString()), xml.readElementText());
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return values;
}

TEST(AppIdentity, MatchesTheBundleInfoPlist)
{
    const QMap<QString, QString> plist = plistStrings(QStringLiteral(QUILLANE_BUNDLE_DIR "/Contents/Info.plist"));
    EXPECT_EQ(plist.value("CFBundleVersion"), QString::number(AppIdentity::build));
    EXPECT_EQ(plist.value("CFBundleShortVersionString"), QString::fromLatin1(AppIdentity::version));
    EXPECT_EQ(plist.value("CFBundleIdentifier"), QString::fromLatin1(AppIdentity::bundleId));
}

} // namespace
} // namespace quillane
