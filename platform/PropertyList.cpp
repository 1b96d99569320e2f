/*
 * Reads XML property lists into nested QVariant values and looks values up by dotted key path.
 * Parser walks a QXmlStreamReader one element at a time: value() guards the nesting depth,
 * element() dispatches on the tag, and dict() and array() recurse back into value(). The first
 * error recorded by fail() is kept and stops every loop, and the reader's own XML errors are
 * reported only when no such error came first. rawText turns a scalar value back into text.
 */
#include "PropertyList.h"

#include <QFile>
#include <QXmlStreamReader>

namespace quillane::platform {

namespace {

// Far deeper than any real Info.plist nests; a document that goes deeper
// is refused instead of exhausting the stack.
constexpr int maxDepth = 64;

class Parser {
public:
    explicit Parser(const QByteArray& data) : m_reader(data) {}

    PropertyList parse()
    {
        PropertyList result;
        // readNextStartElement skips the prolog, so this tests the document's first element.
        if (!m_reader.readNextStartElement() || m_reader.name() != QLatin1String("plist")) {
            result.error = QStringLiteral("not an XML property list");
            return result;
        }
        if (!m_reader.readNextStartElement()) {
            result.error = QStringLiteral("the property list is empty");
            return result;
        }
        // On failure the root may be partial or invalid, so it is meaningful only when error stays
        // empty.
        result.root = value();
        if (m_error.isEmpty())
            requireCleanEnd();
        if (m_error.isEmpty() && m_reader.hasError())
            m_error = m_reader.errorString();
        result.error = m_error;
        return result;
    }

private:
    // After the root value: the end of <plist>, then nothing but white
    // space, comments and processing instructions up to the end of the
    // document.
    void requireCleanEnd()
    {
        // The root value's end has been consumed. Another start element would be a second child of
        // <plist>, and false means </plist> was reached.
        if (m_reader.readNextStartElement()) {
            fail(QStringLiteral("more than one value in <plist>"));
            return;
        }
        while (!m_reader.atEnd()) {
            switch (m_reader.readNext()) {
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction:
            case QXmlStreamReader::EndDocument:
            // Reader errors pass here and are picked up by parse() through hasError().
            case QXmlStreamReader::Invalid:
                break;
            case QXmlStreamReader::Characters:
                if (m_reader.isWhitespace())
                    break;
                [[fallthrough]];
            default:
                fail(QStringLiteral("content after the end of the property list"));
                return;
            }
        }
    }

    // Reads the element the reader stands on; leaves it after its end.
    QVariant value()
    {
        // m_depth counts the value() calls still open, the root included. Up to 64 levels are
        // read, and the 65th is refused with an empty value.
        if (m_depth >= maxDepth) {
            fail(QStringLiteral("the property list nests deeper than %1 levels").arg(maxDepth));
            return {};
        }
        ++m_depth;
        QVariant result = element();
        --m_depth;
        return result;
    }

    QVariant element()
    {
        const QStringView name = m_reader.name();
        if (name == QLatin1String("dict"))
            return dict();
        if (name == QLatin1String("array"))
            return array();
        if (name == QLatin1String("true") || name == QLatin1String("false")) {
            const bool truth = name == QLatin1String("true");
            m_reader.skipCurrentElement();
            return truth;
        }
        // The name is copied first because readElementText moves the reader past this element, and
        // the view refers to the reader's current token.
        const QString elementName = name.toString();
        const QString text = m_reader.readElementText();
        if (elementName == QLatin1String("string") || elementName == QLatin1String("date"))
            return text;
        if (elementName == QLatin1String("integer")) {
            bool ok = false;
            const qint64 number = text.trimmed().toLongLong(&ok);
            if (!ok)
                fail(QStringLiteral("not an integer: ") + text);
            // A bad number still yields 0, but the recorded error fails the whole list.
            return number;
        }
        if (elementName == QLatin1String("real")) {
            bool ok = false;
            const double number = text.trimmed().toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("not a real number: ") + text);
            return number;
        }
        // simplified() turns each run of white space into one space, which remove() then drops, so
        // Base64 spread over indented lines decodes as one string.
        if (elementName == QLatin1String("data"))
            return QByteArray::fromBase64(text.simplified().remove(QLatin1Char(' ')).toLatin1());
        fail(QStringLiteral("unknown element <%1>").arg(elementName));
        return {};
    }

    QVariant dict()
    {
        QVariantMap map;
        // Each round reads a <key>, then the next element as its value, and stops at </dict> or at
        // the first error. A repeated key replaces the earlier value.
        while (m_error.isEmpty() && m_reader.readNextStartElement()) {
            if (m_reader.name() != QLatin1String("key")) {
                fail(QStringLiteral("a dict entry without a key"));
                break;
            }
            const QString key = m_reader.readElementText();
            if (!m_reader.readNextStartElement()) {
                fail(QStringLiteral("the key %1 has no value").arg(key));
                break;
            }
            map.insert(key, value());
        }
        return map;
    }

    QVariant array()
    {
        QVariantList list;
        while (m_error.isEmpty() && m_reader.readNextStartElement())
            list.append(value());
        return list;
    }

    void fail(const QString& error)
    {
        if (m_error.isEmpty())
            m_error = error;
    }

    QXmlStreamReader m_reader;
    QString m_error;
    int m_depth = 0;
};

} // namespace

std::optional<QVariant> PropertyList::value(const QString& keyPath) const
{
    QVariant current = root;
    // "A.0.B" takes key A of the root dict, element 0 of that array, then key B. A key that
    // contains a dot cannot be reached, and any scalar or invalid value met before the path ends
    // yields nullopt.
    for (const QString& key : keyPath.split(QLatin1Char('.'))) {
        if (current.typeId() == QMetaType::QVariantMap) {
            const QVariantMap map = current.toMap();
            const auto found = map.constFind(key);
            if (found == map.constEnd())
                return std::nullopt;
            current = *found;
        } else if (current.typeId() == QMetaType::QVariantList) {
            bool isIndex = false;
            const int index = key.toInt(&isIndex);
            const QVariantList list = current.toList();
            if (!isIndex || index < 0 || index >= list.size())
                return std::nullopt;
            current = list.at(index);
        } else {
            return std::nullopt;
        }
    }
    return current;
}

PropertyList parsePropertyList(const QByteArray& data)
{
    // Binary lists start with this magic and are refused before the XML reader sees them.
    if (data.startsWith("bplist")) {
        PropertyList result;
        result.error = QStringLiteral("a binary property list; only XML property lists can be read here");
        return result;
    }
    return Parser(data).parse();
}

PropertyList readPropertyList(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        PropertyList result;
        result.error = QStringLiteral("cannot read %1 (%2)").arg(path, file.errorString());
        return result;
    }
    return parsePropertyList(file.readAll());
}

std::optional<QString> rawText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
        // 17 significant digits let any double read back as the same value.
        return QString::number(value.toDouble(), 'g', 17);
    case QMetaType::QByteArray:
        // <data> comes back as Base64 text. Dicts, arrays and invalid values have no raw text.
        return QString::fromLatin1(value.toByteArray().toBase64());
    default:
        return std::nullopt;
    }
}

} // namespace quillane::platform
