// The property-list reader stand-in, in the command-line shape the
// installer uses: "plutil -extract KEY raw -o - FILE".

#include "StandIns.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillane::test;

namespace {

const QByteArray document = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>CFBundleIdentifier</key>
	<string>com.velmora.quillane</string>
	<key>CFBundleVersion</key>
	<string>12</string>
	<key>Escaped</key>
	<string>a &lt;b&gt; &amp; "c"</string>
	<key>Count</key>
	<integer>42</integer>
	<key>Enabled</key>
	<true/>
	<key>Nested</key>
	<dict>
		<key>Inner</key>
		<string>deep</string>
		<key>List</key>
		<array>
			<string>first</string>
			<integer>-7</integer>
		</array>
	</dict>
</dict>
</plist>
)";

struct ExtractCase {
    const char* key;
    int exitCode;
    QByteArray output;
};

class PlistStandIn : public ::testing::TestWithParam<ExtractCase> {
protected:
    ToolRunResult extract(const QString& key, const QByteArray& content)
    {
        const QString file = m_dir.path() + QStringLiteral("/Info.plist");
        writeTestFile(file, content);
        return runStandIn(QStringLiteral("plutil"), {QStringLiteral("-extract"), key, QStringLiteral("raw"),
                                                    QStringLiteral("-o"), QStringLiteral("-"), file});
    }

    QTemporaryDir m_dir;
};

TEST_P(PlistStandIn, PrintsTheRawValueAtAKeyPath)
{
    const ExtractCase& c = GetParam();
    const ToolRunResult result = extract(QString::fromLatin1(c.key), document);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.error.toStdString();
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.error.isEmpty(), c.exitCode == 0) << result.error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Keys, PlistStandIn,
                         ::testing::Values(ExtractCase{"CFBundleIdentifier", 0, "com.velmora.quillane\n"},
                                           ExtractCase{"CFBundleVersion", 0, "12\n"},
                                           ExtractCase{"Escaped", 0, "a <b> & \"c\"\n"},
                                           ExtractCase{"Count", 0, "42\n"},
                                           ExtractCase{"Enabled", 0, "true\n"},
                                           ExtractCase{"Nested.Inner", 0, "deep\n"},
                                           ExtractCase{"Nested.List.1", 0, "-7\n"},
                                           ExtractCase{"Missing", 1, ""},
                                           ExtractCase{"Nested.List.2", 1, ""},
                                           ExtractCase{"Nested", 1, ""}));

TEST_F(PlistStandIn, SaysWhatItCannotRead)
{
    const ToolRunResult binary = extract(QStringLiteral("CFBundleVersion"), QByteArray("bplist00\xd1\x01\x02", 11));
    EXPECT_EQ(binary.exitCode, 1);
    EXPECT_TRUE(binary.error.contains("binary property list")) << binary.error.toStdString();

    const ToolRunResult broken = extract(QStringLiteral("CFBundleVersion"), "<plist><dict><key>CFBundleVersion");
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_TRUE(broken.output.isEmpty());

    const ToolRunResult usage = runStandIn(QStringLiteral("plutil"), {QStringLiteral("-lint"), QStringLiteral("x")});
    EXPECT_EQ(usage.exitCode, 64);
}

} // namespace
