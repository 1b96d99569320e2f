#include "update/Base64.h"

#include <array>

namespace quillane::base64 {

namespace {

constexpr int invalid = -1;

// Values of the characters shared by both alphabets; the two differing
// characters (62 and 63) are handled by the caller.
constexpr std::array<int, 256> commonValues = [] {
    std::array<int, 256> values{};
    values.fill(invalid);
    for (int i = 0; i < 26; ++i) {
        values['A' + i] = i;
        values['a' + i] = 26 + i;
    }
    for (int i = 0; i < 10; ++i)
        values['0' + i] = 52 + i;
    return values;
}();

enum class Alphabet { unknown, standard, urlSafe };

// The value of one character, remembering which alphabet the text uses so
// that a text mixing both is refused.
int valueOf(unsigned char c, Alphabet& alphabet)
{
    if (commonValues[c] != invalid)
        return commonValues[c];
    const bool standard = c == '+' || c == '/';
    const bool urlSafe = c == '-' || c == '_';
    if (!standard && !urlSafe)
        return invalid;
    const Alphabet used = standard ? Alphabet::standard : Alphabet::urlSafe;
    if (alphabet != Alphabet::unknown && alphabet != used)
        return invalid;
    alphabet = used;
    return (c == '+' || c == '-') ? 62 : 63;
}

} // namespace

std::optional<QByteArray> decode(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    size_t padding = 0;
    if (!text.empty() && text.back() == '=')
        padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;

    QByteArray bytes;
    bytes.reserve(qsizetype(text.size() / 4 * 3));
    Alphabet alphabet = Alphabet::unknown;
    const size_t dataChars = text.size() - padding;
    quint32 buffer = 0;
    int bits = 0;
    for (size_t i = 0; i < dataChars; ++i) {
        const int value = valueOf(static_cast<unsigned char>(text[i]), alphabet);
        if (value == invalid)
            return std::nullopt; // includes "=" anywhere but at the end
        buffer = (buffer << 6) | quint32(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.append(char((buffer >> bits) & 0xff));
        }
    }
    // With one "=" two bits are left over, with two "=" four; they must be
    // zero so that every byte sequence has exactly one encoding.
    if ((buffer & ((1u << bits) - 1)) != 0)
        return std::nullopt;
    return bytes;
}

} // namespace quillane::base64
