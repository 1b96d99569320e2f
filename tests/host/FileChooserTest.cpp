/*
 * Tests two helpers of the file-chooser plugin: readPickedFile, which reads a chosen file up to a
 * byte limit into a result holding the file's name, its bytes and an error text, and
 * caseFreeNameFilter, which builds a dialog name filter from a label and extensions. Files are
 * made in a temporary directory, sized without writing content, then read back. The filter test
 * takes the filter string apart again and matches names against its wildcard patterns,
 * case-sensitively, so the mixed-case names can match only through the patterns themselves.
 */
#include "host/FileChooserPlugin.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillane::test {
namespace {

// 2 MiB, so the expected lengths are 2097152 for a file of exactly the limit and 2097153 for
// anything larger.
constexpr qint64 limit = 2 * 1024 * 1024;

// Reading stops one byte past the limit: an exact-size file comes back whole, while 2097153 bytes
// tells the caller the file is over without reading the rest.
TEST(FileChooserTest, readsAtMostTheLimitAndOneByte)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        qint64 size;
        qint64 expected;
    } cases[] = {
        {"exact.png", limit, limit},
        {"over.png", limit + 1, limit + 1},
        // Sparse: takes no disk, and must never be read whole.
        {"huge.png", qint64(6) * 1024 * 1024 * 1024, limit + 1},
        {"empty.png", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // resize sets the length without writing any content; closing before the read leaves that
        // length on disk.
        ASSERT_TRUE(file.resize(c.size));
        file.close();
        const PickedFile picked = readPickedFile(path, limit);
        EXPECT_EQ(picked.name, QString::fromLatin1(c.name));
        EXPECT_EQ(picked.bytes.size(), c.expected);
        // Being over the limit is not an error; only the length of the bytes shows it.
        EXPECT_TRUE(picked.error.isEmpty());
    }
}

TEST(FileChooserTest, anUnreadableFileSaysWhy)
{
    QTemporaryDir dir;
    // "gone" is never created, so the open fails.
    const PickedFile missing = readPickedFile(dir.filePath("gone/logo.png"), limit);
    // The name comes from the last part of the path even when nothing could be read.
    EXPECT_EQ(missing.name, "logo.png");
    EXPECT_FALSE(missing.error.isEmpty());
    EXPECT_TRUE(missing.bytes.isEmpty());
}

TEST(FileChooserTest, theFilterMatchesEitherCase)
{
    const QString filter = caseFreeNameFilter("Logo (PNG or SVG)", {"png", "svg"});
    EXPECT_TRUE(filter.startsWith("Logo (PNG or SVG) ("));
    // The label holds a '(' of its own, so the patterns start after the second one: "Logo (PNG or
    // SVG) (…)" splits into "Logo ", "PNG or SVG) " and the patterns, and chopped(1) drops the
    // closing ')'.
    const QString patterns = filter.section('(', 2).chopped(1);
    for (const char* name : {"logo.png", "LOGO.PNG", "a.Svg"}) {
        bool matched = false;
        // A name passes if any space-separated pattern matches it.
        for (const QString& pattern : patterns.split(' '))
            matched |= QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern))
                           .match(QString::fromLatin1(name))
                           .hasMatch();
        EXPECT_TRUE(matched) << name;
    }
    // The first pattern alone must not match another extension, so it cannot be a bare "*".
    EXPECT_FALSE(QRegularExpression(QRegularExpression::wildcardToRegularExpression(patterns.split(' ').first()))
                     .match("logo.jpeg")
                     .hasMatch());
}

} // namespace
} // namespace quillane::test
