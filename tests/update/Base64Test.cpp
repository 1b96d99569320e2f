#include "update/Base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using quillane::base64::decode;

namespace {

struct DecodeCase {
    const char* text;
    std::optional<QByteArray> bytes; // none: refused
};

const QByteArray highBytes = QByteArray::fromHex("fbff"); // "+/8=" / "-_8="

const DecodeCase decodeCases[] = {
    {"", QByteArray()},
    {"YQ==", QByteArray("a")},
    {"YWI=", QByteArray("ab")},
    {"YWJj", QByteArray("abc")},
    {"+/8=", highBytes},
    {"-_8=", highBytes},              // the URL-safe alphabet
    // refused
    {"YQ", std::nullopt},             // padding is required
    {"YQ=", std::nullopt},
    {"YQ===", std::nullopt},
    {"Y===", std::nullopt},           // a lone character holds no byte
    {"====", std::nullopt},
    {"YQ==YQ==", std::nullopt},       // padding only at the end
    {"Y=Q=", std::nullopt},
    {"YW\nJj", std::nullopt},         // no line breaks
    {"YWJj\n", std::nullopt},
    {" YWJj", std::nullopt},          // no white space
    {"YW Jj", std::nullopt},
    {"YR==", std::nullopt},           // bits after the last byte must be zero
    {"YWK=", std::nullopt},
    {"+_8=", std::nullopt},           // one alphabet per text
    {"-/8=", std::nullopt},
    {"YW*j", std::nullopt},
    {"YWJj\xc3\xa9", std::nullopt},
};

} // namespace

TEST(Base64, DecodesOnlyStrictPaddedText)
{
    for (const DecodeCase& c : decodeCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(decode(c.text), c.bytes);
    }
}

TEST(Base64, RoundTripsEveryByteInBothAlphabets)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    for (int length : {0, 1, 2, 3, 4, 255, 256}) {
        const QByteArray bytes = all.left(length);
        const auto standard = bytes.toBase64().toStdString();
        const auto urlSafe = bytes.toBase64(QByteArray::Base64UrlEncoding).toStdString();
        EXPECT_EQ(decode(standard), bytes) << standard;
        EXPECT_EQ(decode(urlSafe), bytes) << urlSafe;
    }
}

TEST(Base64, RefusesAnEmbeddedNul)
{
    EXPECT_EQ(decode(std::string("YQ==\0\0\0\0", 8)), std::nullopt);
}
