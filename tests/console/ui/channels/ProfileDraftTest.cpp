/*
 * Tests ProfileDraft, which holds one editable text per field of a channel's profile and rebuilds
 * a profile from them with toProfile. Each test starts from a draft made by savableChannel. It
 * then edits texts or calls set. Afterwards it checks one of four things: dirty against the
 * starting texts, the changed signal, the problems keyed by field name, or the profile built for
 * sending. The last test covers what toProfile keeps: an enum value this build does not name, a
 * flag and an unknown wire field all survive into the sent profile, and the draft's own channel
 * stays as it was.
 */
#include "console/ui/channels/ProfileDraft.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace quillane::test {
namespace {

// The profile here passes every check, as the empty problems at the start of the first test show.
// A case built on it can then expect only the problem its own edit causes. The two include codes
// are 9 and 10 digits long, the two lengths the PSGC check accepts.
cv1::Channel savableChannel()
{
    cv1::Channel c;
    c.set_id("ch1");
    c.set_version(4);
    cv1::ChannelProfile& p = *c.mutable_profile();
    p.set_display_name("One");
    p.mutable_description_short()->set_en("Short");
    p.add_languages("en");
    p.add_languages("tl");
    p.mutable_content_cost()->set_amount_centavos(125000);
    p.mutable_territory()->add_include_psgc("012345678");
    p.mutable_territory()->add_include_psgc("0123456789");
    return c;
}

TEST(ProfileDraftTest, initialTextsFollowTheProfile)
{
    ProfileDraft draft(savableChannel());
    EXPECT_EQ(draft.languages.text(), u"en, tl"_qs);
    // 125000 centavos divided by 100 gives 1250, shown with two decimals.
    EXPECT_EQ(draft.amount.text(), u"1250.00"_qs);
    // Include codes are joined one per line.
    EXPECT_EQ(draft.include.text(), u"012345678\n0123456789"_qs);
    EXPECT_FALSE(draft.dirty());
    EXPECT_TRUE(draft.problems().isEmpty());

    // With no content cost set, the amount text is empty, and an empty amount builds 0 centavos
    // rather than a problem.
    ProfileDraft empty(cv1::Channel{});
    EXPECT_EQ(empty.amount.text(), QString());
    EXPECT_EQ(empty.toProfile().content_cost().amount_centavos(), 0);
}

TEST(ProfileDraftTest, dirtyFollowsTheSignature)
{
    ProfileDraft draft(savableChannel());
    draft.displayName.setText(u"Onex"_qs);
    EXPECT_TRUE(draft.dirty());
    draft.displayName.setText(u"One"_qs);
    EXPECT_FALSE(draft.dirty());

    // White space alone is an edit, although the profile sent is the same.
    draft.include.setText(draft.include.text() + u" "_qs);
    EXPECT_TRUE(draft.dirty());
    // The texts differ but the territory sent is the same, so dirty compares the texts, not the
    // built profile.
    EXPECT_EQ(draft.toProfile().territory().SerializeAsString(),
              draft.channel().profile().territory().SerializeAsString());
    // Restores the include text so the next check starts from a clean draft.
    draft.include.setText(u"012345678\n0123456789"_qs);

    // A text may not run into its neighbour: moving a character across
    // the boundary of two parts is still a change.
    draft.shortName.setText(u"\u0001"_qs);
    draft.displayName.setText(u"One\u0001"_qs);
    draft.shortName.setText(QString());
    EXPECT_TRUE(draft.dirty());
    // Puts the name back so the set checks below start clean.
    draft.displayName.setText(u"One"_qs);

    // The fee model is part of what dirty compares. savableChannel sets no fee, so setting
    // UNSPECIFIED again returns the draft to clean.
    draft.set({.fee = cv1::FEE_MODEL_FLAT});
    EXPECT_TRUE(draft.dirty());
    draft.set({.fee = cv1::FEE_MODEL_UNSPECIFIED});
    EXPECT_FALSE(draft.dirty());
}

TEST(ProfileDraftTest, setNotifiesExactlyOnce)
{
    ProfileDraft draft(savableChannel());
    QSignalSpy spy(&draft, &ProfileDraft::changed);
    // An empty set still emits changed once.
    draft.set({});
    EXPECT_EQ(spy.count(), 1);
    // Two fields in one set still give a single emission.
    draft.set({.genre = QString(), .dvr = false});
    EXPECT_EQ(spy.count(), 2);
    draft.set({.dvr = true, .catchUp = true});
    EXPECT_EQ(spy.count(), 3);
    EXPECT_TRUE(draft.dvr());
    EXPECT_TRUE(draft.catchUp());
    // A field not named in set keeps its value: startOver stays false after dvr and catchUp are
    // set.
    EXPECT_FALSE(draft.startOver());
    // A text edit notifies through the same signal, one emission per edit.
    draft.epg.setText(u"x"_qs);
    EXPECT_EQ(spy.count(), 4);
}

TEST(ProfileDraftTest, splitList)
{
    // Commas, semicolons and runs of white space all separate, empty items are dropped, and
    // duplicates and their order are kept.
    EXPECT_EQ(splitList(u"en; tl,,ceb  en"_qs), (QStringList{u"en"_qs, u"tl"_qs, u"ceb"_qs, u"en"_qs}));
    EXPECT_EQ(splitList(u" \n\t,; "_qs), QStringList());
    // A no-break space separates as it trims.
    EXPECT_EQ(splitList(u"a\u00a0b\u2028c"_qs), (QStringList{u"a"_qs, u"b"_qs, u"c"_qs}));
}

// One problem case: an edit made on a fresh savable draft, and the (field, message) pairs expected
// in order.
struct ProblemCase {
    const char* name;
    std::function<void(ProfileDraft&)> edit;
    std::vector<std::pair<QString, QString>> expected;
};

TEST(ProfileDraftTest, problems)
{
    const std::vector<ProblemCase> cases{
        {"blank display name", [](ProfileDraft& d) { d.displayName.setText(u"  "_qs); },
         {{u"displayName"_qs, u"A display name is required."_qs}}},
        {"short code in include", [](ProfileDraft& d) { d.include.setText(u"012345678, 12345"_qs); },
         {{u"include"_qs, u"Not a PSGC code (9 or 10 digits): 12345"_qs}}},
        {"non-ASCII digits are no code",
         [](ProfileDraft& d) { d.include.setText(u"\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668\u0669"_qs); },
         {{u"include"_qs, u"Not a PSGC code (9 or 10 digits): \u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668\u0669"_qs}}},
        {"overlap replaces the code problem",
         [](ProfileDraft& d) {
             // Exclude holds both a bad code "x" and an include code, yet only the overlap problem
             // is reported for exclude.
             d.include.setText(u"012345678"_qs);
             d.exclude.setText(u"x\n012345678"_qs);
         },
         {{u"exclude"_qs, u"Included and excluded: 012345678"_qs}}},
        {"overlap named in include order",
         [](ProfileDraft& d) {
             // Exclude lists 222222222 first, but the message names 111111111, the first overlap
             // in include order.
             d.include.setText(u"111111111 222222222"_qs);
             d.exclude.setText(u"222222222 111111111"_qs);
         },
         {{u"exclude"_qs, u"Included and excluded: 111111111"_qs}}},
        {"calendar not checked", [](ProfileDraft& d) { d.start.setText(u"2024-02-30"_qs); }, {}},
        {"one-digit month", [](ProfileDraft& d) { d.start.setText(u" 2024-2-3"_qs); },
         {{u"start"_qs, u"Use YYYY-MM-DD."_qs}}},
        {"trailing letter", [](ProfileDraft& d) { d.end.setText(u"2024-02-03x"_qs); },
         {{u"end"_qs, u"Use YYYY-MM-DD."_qs}}},
        {"every field at once",
         [](ProfileDraft& d) {
             d.end.setText(u"soon"_qs);
             d.start.setText(u"now"_qs);
             d.amount.setText(u"abc"_qs);
             d.exclude.setText(u"y"_qs);
             d.include.setText(u"x"_qs);
             d.shortEn.setText(QString());
             d.displayName.setText(QString());
         },
         {{u"displayName"_qs, u"A display name is required."_qs},
          {u"shortEn"_qs, u"The English short description is required."_qs},
          {u"include"_qs, u"Not a PSGC code (9 or 10 digits): x"_qs},
          {u"exclude"_qs, u"Not a PSGC code (9 or 10 digits): y"_qs},
          {u"amount"_qs, u"Enter an amount like 1250.00"_qs},
          {u"start"_qs, u"Use YYYY-MM-DD."_qs},
          {u"end"_qs, u"Use YYYY-MM-DD."_qs}}},
    };
    for (const ProblemCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileDraft draft(savableChannel());
        c.edit(draft);
        // items() is compared as an ordered list. The "every field at once" case edits fields from
        // last to first, yet problems come back in a fixed field order.
        EXPECT_EQ(draft.problems().items(), c.expected);
    }
}

TEST(ProfileDraftTest, amounts)
{
    // A nullopt centavos value means the amount must be reported as a problem.
    const struct {
        const char* text;
        std::optional<qint64> centavos; // none: the amount problem
    } cases[] = {
        {"1,250.5", 125050}, {"\u20b11,250.50", 125050}, {"", 0}, {"12.345", std::nullopt},
        {"abc", std::nullopt}, {"-1", std::nullopt}, {".5", std::nullopt},
        {"12345678901234567890", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ProfileDraft draft(savableChannel());
        draft.amount.setText(QString::fromUtf8(c.text));
        EXPECT_EQ(draft.problems().contains(u"amount"_qs), !c.centavos);
        // A rejected amount is sent as 0 centavos. "1,250.5" takes a comma group and one decimal:
        // 1250 times 100 plus 50 gives 125050. Three decimals, a sign, a missing leading digit, or
        // a value too large to fit are rejected.
        EXPECT_EQ(draft.toProfile().content_cost().amount_centavos(), c.centavos.value_or(0));
    }
}

TEST(ProfileDraftTest, toProfileKeepsWhatItDoesNotEdit)
{
    cv1::Channel channel = savableChannel();
    cv1::ChannelProfile& p = *channel.mutable_profile();
    // 77 is not one of the named enum values, and it must still reach the sent profile.
    p.set_carriage_class(static_cast<cv1::CarriageClass>(77));
    p.mutable_rights()->set_dvr(true);
    // A field this build does not know, as a newer server would send it.
    p.GetReflection()->MutableUnknownFields(&p)->AddVarint(900, 5);
    cv1::Channel wireChannel;
    // A round trip through the wire format, so the draft receives the unknown field as it arrives
    // from a parse.
    ASSERT_TRUE(wireChannel.ParseFromString(channel.SerializeAsString()));

    ProfileDraft draft(wireChannel);
    // The leading and trailing blanks are trimmed, giving "Two".
    draft.displayName.setText(u"  Two "_qs);
    // splitList keeps the duplicate "en", so four languages are sent.
    draft.languages.setText(u"en; tl,,ceb  en"_qs);
    cv1::ChannelProfile sent;
    // Parses the serialized result, so the checks see what would go on the wire.
    ASSERT_TRUE(sent.ParseFromString(draft.toProfile().SerializeAsString()));
    EXPECT_EQ(sent.display_name(), "Two");
    EXPECT_EQ(int(sent.carriage_class()), 77);
    EXPECT_TRUE(sent.rights().dvr());
    EXPECT_EQ(sent.languages_size(), 4);
    ASSERT_EQ(sent.GetReflection()->GetUnknownFields(sent).field_count(), 1);
    EXPECT_EQ(sent.GetReflection()->GetUnknownFields(sent).field(0).number(), 900);
    // The draft's channel is untouched.
    EXPECT_EQ(draft.channel().profile().display_name(), "One");
}

} // namespace
} // namespace quillane::test
