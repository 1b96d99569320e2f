// The channel list's search answers from text lower-cased once per list and
// from the answer of the query before when the new one narrows it. Whatever
// the order of queries, each answer must be exactly what matching every
// channel afresh gives.

#include "console/state/CatalogStore.h"
#include "console/state/StoreTestSupport.h"

#include <gtest/gtest.h>

using namespace quillane;
using quillane::test::await;

namespace {

// Each channel built here has version 1, and by default no bundle and free carriage.
cv1::Channel channel(const char* id, const char* name, const char* shortName, const char* bundleId = "",
                     cv1::CarriageClass carriage = cv1::CARRIAGE_CLASS_FREE)
{
    cv1::Channel c;
    c.set_id(id);
    c.set_version(1);
    c.set_bundle_id(bundleId);
    c.mutable_profile()->set_display_name(name);
    c.mutable_profile()->set_short_name(shortName);
    c.mutable_profile()->set_carriage_class(carriage);
    return c;
}

// Capitals, accents (Qt lower-cases them; it does not fold them away),
// letters whose lower case is longer, text that is not valid UTF-8 and
// fields whose ends could join into a match.
std::vector<cv1::Channel> trickyCatalogue()
{
    return {channel("ch-001", "Kapamilya GOLD", "kgold", "b1", cv1::CARRIAGE_CLASS_PAY),
            channel("ch-002", "Ñino TV", "ÑTV"),
            channel("CH-News", "Balita", "BAL", "b2", cv1::CARRIAGE_CLASS_MUST_CARRY),
            channel("ch-004", "École Étoile", "", "b1"),
            channel("ch-005", "Straße Eins", "STRASSE"),
            channel("ch-006", "İstanbul", "IST", "b2", cv1::CARRIAGE_CLASS_PAY),
            channel("ab", "cd", "ef"),
            channel("ch-008", "Bad \xff\xfe bytes", "bad"),
            channel("ch-009", "", "nino"),
            channel("ch-010", "Gold Extra", "GX", "", cv1::CARRIAGE_CLASS_PAY)};
}

// Ids in the order the pointers are given, so any difference in order shows up in a comparison.
QStringList idsOf(const std::vector<const cv1::Channel*>& channels)
{
    QStringList ids;
    for (const cv1::Channel* c : channels)
        ids.append(qs(c->id()));
    return ids;
}

// Every channel of the store's list tested one by one.
QStringList plainFilter(const CatalogStore& store)
{
    // The reference answer: a fresh matcher built from the store's current filters, applied to
    // every channel in list order.
    const ChannelMatcher matcher(store.filters());
    QStringList ids;
    for (const cv1::Channel& c : *store.channels()) {
        if (matcher.matches(c))
            ids.append(qs(c.id()));
    }
    return ids;
}

class CatalogSearchTest : public test::StoreTest<CatalogStore> {
protected:
    void load(std::vector<cv1::Channel> channels)
    {
        // A full load answers all three lists; only the channels matter to these tests.
        auto running = store.reloadAll();
        api.next("listChannels").reply(test::listReply(&cv1::ListChannelsResponse::add_channels, std::move(channels)));
        api.next("listBundles").reply(cv1::ListBundlesResponse());
        api.next("listPackages").reply(cv1::ListPackagesResponse());
        await(std::move(running));
        ASSERT_TRUE(store.loaded());
        // Clears the finished calls so that later steps start from an empty record.
        api.forgetFinished();
    }

    // Applies the changes one after another and compares every answer.
    void expectPlainAnswers(const std::vector<ChannelFilterChange>& changes)
    {
        for (size_t i = 0; i < changes.size(); ++i) {
            // Each change is applied on top of the filters left by the one before, so the store
            // may reuse the previous query's answer.
            store.setFilters(changes[i]);
            // Asked twice: the second answer comes from what the first kept.
            for (int again = 0; again < 2; ++again)
                EXPECT_EQ(idsOf(store.filtered()), plainFilter(store))
                    << "after change " << i << " (text \"" << store.text().toStdString() << "\")";
        }
    }
};

struct SearchSequence {
    const char* name;
    std::vector<ChannelFilterChange> changes;
};

class SearchSequenceTest : public CatalogSearchTest, public ::testing::WithParamInterface<SearchSequence> {};

// Every sequence runs against the same tricky catalogue.
TEST_P(SearchSequenceTest, EveryAnswerIsWhatMatchingEachChannelGives)
{
    load(trickyCatalogue());
    expectPlainAnswers(GetParam().changes);
}

// Sequences that narrow and widen the text, change case and spacing, use letters whose case
// changes are not one to one, and use needles that could only match across fields. The id "ab",
// name "cd" and short name "ef" would match "bc" or "cde" only if the fields were joined. The last
// sequence steps through ten different letters before "a" comes back.
INSTANTIATE_TEST_SUITE_P(
    Sequences, SearchSequenceTest,
    ::testing::Values(
        SearchSequence{"GrowingThenShrinking",
                       {{.text = "g"}, {.text = "go"}, {.text = "gol"}, {.text = "gold"}, {.text = "gol"},
                        {.text = "g"}, {.text = ""}, {.text = "x"}, {.text = "ex"}}},
        SearchSequence{"CapitalsAndSpaces",
                       {{.text = "  GOLD "}, {.text = "GOLD E"}, {.text = "gold e"}, {.text = "Gold Ex"}, {.text = "KGO"},
                        {.text = "ch-n"}, {.text = "CH-NEWS"}}},
        SearchSequence{"AccentsAreNotFoldedAway",
                       {{.text = "ñ"}, {.text = "ÑINO"}, {.text = "nino"}, {.text = "é"}, {.text = "école"},
                        {.text = "ecole"}, {.text = "ÉTOILE"}, {.text = "straße"}, {.text = "strasse"},
                        {.text = "i̇stanbul"}, {.text = "İ"}, {.text = "ist"}}},
        SearchSequence{"NeedlesThatMustNotMatchAcrossFieldsOrBytes",
                       {{.text = "b"}, {.text = "bc"}, {.text = "cde"}, {.text = "abcd"}, {.text = "\xef\xbf\xbd"},
                        {.text = "bad \xef\xbf\xbd"}, {.text = QString(QChar(0xD800))}, {.text = QString(QChar(0))},
                        {.text = "ab"}}},
        SearchSequence{"FlagsChangeWhileTheTextStays",
                       {{.text = "g"}, {.carriage = cv1::CARRIAGE_CLASS_PAY}, {.text = "go"}, {.bundle = "b1"},
                        {.text = "g"}, {.bundle = std::nullopt}, {.unbundledOnly = true}, {.text = "gold"},
                        {.unbundledOnly = false, .carriage = std::nullopt}, {.text = ""}}},
        SearchSequence{"MoreQueriesThanAreKept",
                       {{.text = "a"}, {.text = "b"}, {.text = "c"}, {.text = "d"}, {.text = "e"}, {.text = "f"},
                        {.text = "g"}, {.text = "h"}, {.text = "i"}, {.text = "j"}, {.text = "a"}, {.text = "ab"},
                        {.text = "b"}, {.text = "ba"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CatalogSearchTest, AnswersFollowTheListWhenAChannelChangesOrTheListIsReloaded)
{
    // The same catalogue is first used with two narrowing queries.
    load(trickyCatalogue());
    expectPlainAnswers({{.text = "gol"}, {.text = "gold"}});
    // "gol" and "gold" match "Kapamilya GOLD" and "Gold Extra".
    ASSERT_EQ(idsOf(store.filtered()), (QStringList{"ch-001", "ch-010"}));

    // A saved name takes effect on the very query that was answered before.
    cv1::Channel renamed = (*store.channels())[1];
    cv1::ChannelProfile profile = renamed.profile();
    profile.set_display_name("Golden Ñino");
    auto saving = store.saveProfile(renamed, profile);
    cv1::Channel server = renamed;
    server.set_version(2);
    *server.mutable_profile() = profile;
    api.next("updateChannelProfile").reply(server);
    await(std::move(saving));
    // The answer changes without any new `setFilters`, because the saved name "Golden Ñino"
    // contains "gol".
    EXPECT_EQ(idsOf(store.filtered()), (QStringList{"ch-001", "ch-002", "ch-010"}));
    expectPlainAnswers({{.text = "gol"}, {.text = "gold"}, {.text = "golden"}});

    // A reloaded list: a query answered before, other channels.
    store.setFilters({.text = "gol"});
    ASSERT_EQ(idsOf(store.filtered()), (QStringList{"ch-001", "ch-002", "ch-010"}));
    // The reloaded list holds only new ids, so any answer kept from the old list would name
    // channels that no longer exist.
    auto reloading = store.reloadObjectType("channel");
    api.next("listChannels")
        .reply(test::listReply(&cv1::ListChannelsResponse::add_channels,
                               std::vector<cv1::Channel>{channel("n-1", "Goldfish", ""), channel("n-2", "Silver", "")}));
    await(std::move(reloading));
    // Of the new channels, only "Goldfish" contains "gol".
    EXPECT_EQ(idsOf(store.filtered()), (QStringList{"n-1"}));
    expectPlainAnswers({{.text = "gol"}, {.text = ""}, {.text = "s"}});
}

} // namespace
