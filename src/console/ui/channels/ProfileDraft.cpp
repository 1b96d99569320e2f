/*
 * Holds the editable copy of one channel profile. The constructor fills eighteen text controllers
 * and seven choice values from the channel, connects every controller's textChanged to changed(),
 * and records a signature snapshot last. dirty() compares the current signature() with that
 * snapshot. problems() checks the controllers' text into an ordered DraftProblems. toProfile()
 * starts from the stored profile and overwrites only the edited fields, so fields the draft does
 * not hold pass through unchanged. splitList parses the language and territory lists both when
 * checking and when building the profile, so both read the same items.
 */
#include "console/ui/channels/ProfileDraft.h"

#include "console/ui/widgets/Format.h"

#include <QRegularExpression>

#include <algorithm>

namespace quillane {

namespace {

// One notion of white space for splitting and trimming: QChar::isSpace,
// the same test QString::trimmed uses.
bool isSeparator(QChar c)
{
    // Commas and semicolons count as separators as well, so "a, b;c" splits into a, b and c, and
    // list fields accept either style.
    return c.isSpace() || c == u',' || c == u';';
}

// ASCII digits only: \d would also take other scripts' digits.
bool isPsgc(const QString& item)
{
    // Static, so the expression is compiled once. anchoredPattern makes it match the whole item,
    // so an 8-digit or an 11-digit item fails instead of matching a part of it.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(u"[0-9]{9,10}"_qs));
    return pattern.match(item).hasMatch();
}

bool isDateShape(const QString& text)
{
    // Only the shape is tested: four digits, a hyphen, two digits, a hyphen, two digits, matched
    // against the whole trimmed text.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(u"[0-9]{4}-[0-9]{2}-[0-9]{2}"_qs));
    return pattern.match(text).hasMatch();
}

QString fromStd(const std::string& text) { return QString::fromStdString(text); }
// Trimmed before conversion, so spaces typed around a value never reach the profile a save sends.
std::string trimmedStd(const TextController& controller)
{
    return controller.text().trimmed().toStdString();
}

} // namespace

QStringList splitList(const QString& text)
{
    QStringList items;
    // begin holds the start of the item being read, or -1 between items.
    qsizetype begin = -1;
    // i runs one past the end on purpose: the end is treated as a separator and closes the last
    // item. For "en,tl" (size 5), the comma at 2 appends "en", begin becomes 3, and i = 5 appends
    // "tl".
    for (qsizetype i = 0; i <= text.size(); ++i) {
        // The i == size test comes first, so text.at(i) is never read past the end.
        const bool separator = i == text.size() || isSeparator(text.at(i));
        if (!separator && begin < 0)
            begin = i;
        else if (separator && begin >= 0) {
            items.append(text.mid(begin, i - begin));
            begin = -1;
        }
    }
    return items;
}

void DraftProblems::set(const QString& key, const QString& message)
{
    // Linear search over a vector: problems() files under seven keys at most, and the vector keeps
    // the insertion order that first() relies on.
    auto found = std::find_if(m_items.begin(), m_items.end(), [&](const auto& item) { return item.first == key; });
    if (found != m_items.end())
        found->second = message;
    else
        m_items.emplace_back(key, message);
}

QString DraftProblems::value(const QString& key) const
{
    for (const auto& [itemKey, message] : m_items)
        if (itemKey == key)
            return message;
    // A default-constructed QString when no item has the key.
    return {};
}

bool DraftProblems::contains(const QString& key) const
{
    return std::any_of(m_items.begin(), m_items.end(), [&](const auto& item) { return item.first == key; });
}

QStringList DraftProblems::keys() const
{
    QStringList list;
    for (const auto& item : m_items)
        list.append(item.first);
    // Keys come out in the order they were first set.
    return list;
}

ProfileDraft::ProfileDraft(cv1::Channel channel, QObject* parent)
    : QObject(parent), m_channel(std::move(channel))
{
    // Reading absent sub-messages through the const accessors gives their
    // defaults and marks nothing present.
    const cv1::ChannelProfile& p = m_channel.profile();
    displayName.setText(fromStd(p.display_name()));
    shortName.setText(fromStd(p.short_name()));
    shortEn.setText(fromStd(p.description_short().en()));
    shortTl.setText(fromStd(p.description_short().tl()));
    shortCeb.setText(fromStd(p.description_short().ceb()));
    longEn.setText(fromStd(p.description_long().en()));
    longTl.setText(fromStd(p.description_long().tl()));
    longCeb.setText(fromStd(p.description_long().ceb()));
    QStringList languageList;
    for (const std::string& language : p.languages())
        languageList.append(fromStd(language));
    // Joined with ", ", which splitList reads back into the same items.
    languages.setText(languageList.join(u", "));
    rating.setText(fromStd(p.content_rating()));
    epg.setText(fromStd(p.epg_source_id()));
    const cv1::ContentCost& cost = p.content_cost();
    licensor.setText(fromStd(cost.licensor()));
    contract.setText(fromStd(cost.contract_ref()));
    start.setText(fromStd(cost.start_date()));
    end.setText(fromStd(cost.end_date()));
    // A zero amount shows as an empty field rather than a formatted zero.
    amount.setText(cost.amount_centavos() == 0 ? QString() : editPhp(cost.amount_centavos()));
    QStringList includeList, excludeList;
    for (const std::string& code : p.territory().include_psgc())
        includeList.append(fromStd(code));
    for (const std::string& code : p.territory().exclude_psgc())
        excludeList.append(fromStd(code));
    // Territory codes are shown one per line; splitList treats the newlines as white space when
    // reading them back.
    include.setText(includeList.join(u'\n'));
    exclude.setText(excludeList.join(u'\n'));

    m_genre = fromStd(p.genre());
    m_carriage = p.carriage_class();
    m_status = p.status();
    m_fee = cost.fee_model();
    m_dvr = p.rights().dvr();
    m_startOver = p.rights().start_over();
    m_catchUp = p.rights().catch_up();

    // Every controller edit re-emits changed(), the same signal set() emits, so listeners watch
    // one signal for both kinds of edit.
    for (TextController* controller : controllers())
        connect(controller, &TextController::textChanged, this, &ProfileDraft::changed);
    // Taken last, after every field and choice is filled, so a freshly made draft is not dirty.
    m_snapshot = signature();
}

std::array<TextController*, ProfileDraft::controllerCount> ProfileDraft::controllers()
{
    // This order must match controllerKeys() index by index, and signature() reads the texts in
    // this order.
    return {&displayName, &shortName, &shortEn, &shortTl, &shortCeb, &longEn, &longTl, &longCeb, &languages,
            &rating, &epg, &licensor, &contract, &start, &end, &amount, &include, &exclude};
}

const std::array<const char*, ProfileDraft::controllerCount>& ProfileDraft::controllerKeys()
{
    static const std::array<const char*, controllerCount> keys{
        "displayName", "shortName", "shortEn", "shortTl", "shortCeb", "longEn", "longTl", "longCeb", "languages",
        "rating", "epg", "licensor", "contract", "start", "end", "amount", "include", "exclude"};
    return keys;
}

void ProfileDraft::set(const ChoiceChange& change)
{
    if (change.genre)
        m_genre = *change.genre;
    if (change.carriage)
        m_carriage = *change.carriage;
    if (change.status)
        m_status = *change.status;
    if (change.fee)
        m_fee = *change.fee;
    if (change.dvr)
        m_dvr = *change.dvr;
    if (change.startOver)
        m_startOver = *change.startOver;
    if (change.catchUp)
        m_catchUp = *change.catchUp;
    // Old and new values are not compared, so changed() fires even when a choice is set to the
    // value it already had.
    Q_EMIT changed();
}

// The texts exactly as typed, then the choices; compared as a list, so no
// text can run into its neighbour.
QStringList ProfileDraft::signature() const
{
    QStringList parts;
    // 25 = 18 controller texts + 7 choice parts.
    parts.reserve(25);
    // const_cast because controllers() is non-const; the texts are only read here.
    for (TextController* controller : const_cast<ProfileDraft*>(this)->controllers())
        parts.append(controller->text());
    const auto flag = [](bool value) { return value ? u"true"_qs : u"false"_qs; };
    parts << m_genre << QString::number(m_carriage) << QString::number(m_status) << QString::number(m_fee)
          << flag(m_dvr) << flag(m_startOver) << flag(m_catchUp);
    return parts;
}

DraftProblems ProfileDraft::problems() const
{
    // Checks run in a fixed order, so problems are filed as displayName, shortEn, include,
    // exclude, amount, start, end, and first() gives the earliest one found.
    DraftProblems found;
    if (displayName.text().trimmed().isEmpty())
        found.set(u"displayName"_qs, u"A display name is required."_qs);
    if (shortEn.text().trimmed().isEmpty())
        found.set(u"shortEn"_qs, u"The English short description is required."_qs);

    const QStringList included = splitList(include.text());
    const QStringList excluded = splitList(exclude.text());
    // Only the first bad code of a list is reported; the return stops at it.
    const auto checkCodes = [&](const QString& key, const QStringList& items) {
        for (const QString& item : items)
            if (!isPsgc(item)) {
                found.set(key, u"Not a PSGC code (9 or 10 digits): "_qs + item);
                return;
            }
    };
    checkCodes(u"include"_qs, included);
    checkCodes(u"exclude"_qs, excluded);
    // Runs after the code checks. With include "abc" and exclude "abc", exclude first gets the
    // bad-code message; this then replaces it with the overlap message, keeping its place in the
    // order.
    for (const QString& item : included)
        if (excluded.contains(item)) {
            found.set(u"exclude"_qs, u"Included and excluded: "_qs + item);
            break;
        }

    // The raw text is passed to parsePhp here, exactly as toProfile does, so the check and the
    // saved amount read the same input.
    if (!parsePhp(amount.text()))
        found.set(u"amount"_qs, u"Enter an amount like 1250.00"_qs);
    const auto checkDate = [&](const QString& key, const TextController& controller) {
        const QString text = controller.text().trimmed();
        // An empty date is allowed; only non-empty text must have the date shape.
        if (!text.isEmpty() && !isDateShape(text))
            found.set(key, u"Use YYYY-MM-DD."_qs);
    };
    checkDate(u"start"_qs, start);
    checkDate(u"end"_qs, end);
    return found;
}

cv1::ChannelProfile ProfileDraft::toProfile() const
{
    // Starts from the stored profile, so fields the draft does not edit keep their stored values.
    cv1::ChannelProfile profile = m_channel.profile();
    profile.set_display_name(trimmedStd(displayName));
    profile.set_short_name(trimmedStd(shortName));

    // A fresh message assigned whole replaces whatever the stored one held, not only en, tl and
    // ceb.
    cv1::LocalisedText shortText;
    shortText.set_en(trimmedStd(shortEn));
    shortText.set_tl(trimmedStd(shortTl));
    shortText.set_ceb(trimmedStd(shortCeb));
    *profile.mutable_description_short() = std::move(shortText);
    cv1::LocalisedText longText;
    longText.set_en(trimmedStd(longEn));
    longText.set_tl(trimmedStd(longTl));
    longText.set_ceb(trimmedStd(longCeb));
    *profile.mutable_description_long() = std::move(longText);

    profile.set_genre(m_genre.toStdString());
    // Cleared first, so the typed list replaces the stored one instead of being appended to it.
    profile.clear_languages();
    for (const QString& language : splitList(languages.text()))
        profile.add_languages(language.toStdString());
    profile.set_content_rating(trimmedStd(rating));
    // The raw number is cast back unchanged, so a value outside the listed enumerators is written
    // as it came.
    profile.set_carriage_class(static_cast<cv1::CarriageClass>(m_carriage));
    profile.set_status(static_cast<cv1::ChannelStatus>(m_status));
    profile.set_epg_source_id(trimmedStd(epg));

    cv1::ContentCost cost;
    cost.set_licensor(trimmedStd(licensor));
    cost.set_contract_ref(trimmedStd(contract));
    cost.set_start_date(trimmedStd(start));
    cost.set_end_date(trimmedStd(end));
    cost.set_fee_model(static_cast<cv1::FeeModel>(m_fee));
    // An amount that parsePhp rejects (which problems() reports under "amount") would be written
    // as 0.
    cost.set_amount_centavos(parsePhp(amount.text()).value_or(0));
    *profile.mutable_content_cost() = std::move(cost);

    cv1::Territory territory;
    // Built from splitList, so repeated codes stay and blank lines are dropped.
    for (const QString& code : splitList(include.text()))
        territory.add_include_psgc(code.toStdString());
    for (const QString& code : splitList(exclude.text()))
        territory.add_exclude_psgc(code.toStdString());
    *profile.mutable_territory() = std::move(territory);

    // A fresh Rights message: only the three flags the draft holds are written.
    cv1::Rights rights;
    rights.set_dvr(m_dvr);
    rights.set_start_over(m_startOver);
    rights.set_catch_up(m_catchUp);
    *profile.mutable_rights() = std::move(rights);
    return profile;
}

} // namespace quillane
