// The property-list reader stand-in, in the command-line shape the
// installer uses: "plutil -extract KEY raw -o - FILE".

#include "StandIns.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillane::test;

namespace {

// Holds one key of each kind the rows below read: plain and entity-escaped strings, an integer, a
// boolean, and a dict nested with an array inside it.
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

// The key path and the exact exit code and standard output expected for it.
struct ExtractCase {
    const char* key;
    int exitCode;
    QByteArray output;
};

class PlistFile : public ::testing::Test {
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

class PlistStandIn : public PlistFile, public ::testing::WithParamInterface<ExtractCase> {};

TEST_P(PlistStandIn, PrintsTheRawValueAtAKeyPath)
{
    const ExtractCase& c = GetParam();
    const ToolRunResult result = extract(QString::fromLatin1(c.key), document);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.error.toStdString();
    EXPECT_EQ(result.output, c.output);
    // Standard error must be empty exactly when the exit code is 0.
    EXPECT_EQ(result.error.isEmpty(), c.exitCode == 0) << result.error.toStdString();
}

// Key paths are dot-separated, and a number indexes an array from zero. Nested.List.1 is the
// second element, -7, while Nested.List.2 lies past the two-element list and fails. Nested names a
// dict, which raw output does not print.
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

TEST_F(PlistFile, SaysWhatItCannotRead)
{
    const ToolRunResult binary = extract(QStringLiteral("CFBundleVersion"), QByteArray("bplist00\xd1\x01\x02", 11));
    EXPECT_EQ(binary.exitCode, 1);
    EXPECT_TRUE(binary.error.contains("binary property list")) << binary.error.toStdString();

    // A document cut off mid-key fails without printing any partial value.
    const ToolRunResult broken = extract(QStringLiteral("CFBundleVersion"), "<plist><dict><key>CFBundleVersion");
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_TRUE(broken.output.isEmpty());

    // An option outside the extract shape is a usage error, exit code 64.
    const ToolRunResult usage = runStandIn(QStringLiteral("plutil"), {QStringLiteral("-lint"), QStringLiteral("x")});
    EXPECT_EQ(usage.exitCode, 64);
}

struct RefusedDocument {
    const char* name;
    QByteArray content;
    // Substring expected in standard error; an empty reason matches any message.
    const char* reason;
};

class PlistStandInRefuses : public PlistFile, public ::testing::WithParamInterface<RefusedDocument> {};

// A document the reader cannot take whole fails; it never crashes the tool
// and never yields a value read from a part of it.
TEST_P(PlistStandInRefuses, ADocumentThatIsNotOneCleanPropertyList)
{
    const ToolRunResult result = extract(QStringLiteral("CFBundleVersion"), GetParam().content);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.output.isEmpty()) << result.output.toStdString();
    EXPECT_TRUE(result.error.contains(GetParam().reason)) << result.error.toStdString();
}

// Builds `depth` dicts, each holding CFBundleVersion whose value is the next dict, with the string
// 12 innermost. nested(2) gives
// <plist><dict><key>CFBundleVersion</key><dict><key>CFBundleVersion</key><string>12</string></dict></dict></plist>.
QByteArray nested(int depth)
{
    const QByteArray open = "<dict><key>CFBundleVersion</key>";
    const QByteArray leaf = "<string>12</string>";
    return "<plist>" + open.repeated(depth) + leaf + QByteArray("</dict>").repeated(depth) + "</plist>";
}

const QByteArray valid = "<plist><dict><key>CFBundleVersion</key><string>12</string></dict></plist>";

// nested(64) is the first depth refused, since the test below reads nested(63). The 200000-array
// row checks that the limit holds far past that depth. The last two rows carry empty reasons, so
// they check only the exit code and the empty output.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlistStandInRefuses,
    ::testing::Values(
        RefusedDocument{"NestedTooDeep", nested(64), "nests deeper than 64 levels"},
        RefusedDocument{"NestedFarTooDeep", "<plist>" + QByteArray("<array>").repeated(200000)
                                                + QByteArray("</array>").repeated(200000) + "</plist>",
                        "nests deeper than 64 levels"},
        RefusedDocument{"SecondValueInPlist",
                        "<plist><dict><key>CFBundleVersion</key><string>12</string></dict><string>x</string></plist>",
                        "more than one value"},
        RefusedDocument{"ElementAfterTheDocument", valid + "<plist/>", ""},
        RefusedDocument{"TextAfterTheDocument", valid + "junk", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Reaching the string inside 63 dicts takes a key path of 63 CFBundleVersion steps. A comment
// after the root element is accepted, where an element or text after it is refused.
TEST_F(PlistFile, ReadsADocumentNestedAsDeepAsAllowedWithACommentAfterIt)
{
    QStringList path;
    for (int i = 0; i < 63; ++i)
        path.append(QStringLiteral("CFBundleVersion"));
    const ToolRunResult result = extract(path.join(QLatin1Char('.')), nested(63) + "\n<!-- written by hand -->\n");
    EXPECT_EQ(result.exitCode, 0) << result.error.toStdString();
    EXPECT_EQ(result.output, "12\n");
}

} // namespace
