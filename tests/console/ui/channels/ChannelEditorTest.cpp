/*
 * Drives a ChannelEditor opened with chosen roles, edits through its widgets and answers the fake
 * server's updateChannelProfile and getChannel calls by hand. The checks cover which fields each
 * role may change and how a save sends the draft's version and stays read-only until the reply.
 * They also cover the Keep editing and Reload answers to an ABORTED conflict, other failures and
 * problems in the banner, and newer stored versions replacing a clean draft or marking a dirty one
 * stale. Deleting the editor during a save or the conflict dialog must leave nothing pending that
 * acts later.
 */
#include "ChannelEditorFixture.h"

namespace quillane::test {
namespace {

// Profile covers the name, short description, territory, genre and colour logo upload; cost covers
// the amount and fee. The viewer alone gets the read-only banner.
TEST_F(ChannelEditorTest, rightsDecideWhatMayChange)
{
    const struct {
        const char* name;
        std::initializer_list<cv1::Role> roles;
        bool readOnlyBanner;
        bool profile;  // profile, descriptions, territory
        bool cost;
    } cases[] = {
        {"viewer", {cv1::ROLE_VIEWER}, true, false, false},
        {"commercial", {cv1::ROLE_COMMERCIAL}, false, false, true},
        {"catalogue", {cv1::ROLE_CATALOGUE}, false, true, false},
        {"owner", {cv1::ROLE_OWNER}, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // open() overwrites the QPointer, and TearDown deletes only the last editor, so the
        // previous case's editor is deleted here. On the first pass the pointer is null and the
        // delete does nothing.
        delete editor.data();
        open(c.roles);
        EXPECT_EQ(!banner("channel-read-only").isEmpty(), c.readOnlyBanner);
        EXPECT_EQ(enabled("f-displayName"), c.profile);
        EXPECT_EQ(enabled("f-shortEn"), c.profile);
        EXPECT_EQ(enabled("f-include"), c.profile);
        EXPECT_EQ(enabled("f-amount"), c.cost);
        EXPECT_EQ(find<VelmoraSelectControl>("f-genre")->isSelectEnabled(), c.profile);
        EXPECT_EQ(find<VelmoraSelectControl>("f-fee")->isSelectEnabled(), c.cost);
        EXPECT_EQ(editor->logos()->uploadButton(cv1::LOGO_VARIANT_COLOUR)->config().onPressed != nullptr, c.profile);
        // The draft starts clean, so Save is off for every role.
        EXPECT_FALSE(saveEnabled());
        // An edit the user could not make, as a way to make the draft dirty.
        editor->draft()->epg.setText("x");
        // Once the draft is dirty, Save turns on for every role but the viewer, even for an edit
        // the role could not have made.
        EXPECT_EQ(saveEnabled(), !c.readOnlyBanner);
        const int before = api.count("updateChannelProfile");
        // Running Save reports success for every role, but only roles without the banner send
        // updateChannelProfile: one call more than before, or none.
        EXPECT_TRUE(commands.run(Cmd::save));
        EXPECT_EQ(api.count("updateChannelProfile"), before + (c.readOnlyBanner ? 0 : 1));
        // The pending save is answered so no call is left waiting when the next case replaces this
        // editor.
        if (!c.readOnlyBanner)
            api.next("updateChannelProfile").reply(savedAs(4, "One"));
        pumpEvents();
    }
}

TEST_F(ChannelEditorTest, saveSendsTheDraftsVersionAndFollowsTheReply)
{
    open();
    type("f-displayName", "Two");
    EXPECT_TRUE(find<VelmoraButton>("channel-revert")->isVisibleTo(editor));
    click("channel-save");
    ASSERT_EQ(api.count("updateChannelProfile"), 1);
    const auto& sent = api.last("updateChannelProfile").requestAs<cv1::UpdateChannelProfileRequest>();
    // 3 is the version editableChannel gives the stored channel, the one the draft was made from.
    EXPECT_EQ(sent.expected_version(), 3);
    EXPECT_EQ(sent.profile().display_name(), "Two");
    // Read-only while saving, so that nothing typed meanwhile is lost.
    EXPECT_TRUE(editor->isBusy());
    EXPECT_FALSE(enabled("f-displayName"));
    EXPECT_TRUE(find<VelmoraButton>("channel-save")->config().busy);
    // The menu's Save during the save makes no second call.
    EXPECT_TRUE(commands.run(Cmd::save));
    click("channel-save");
    EXPECT_EQ(api.count("updateChannelProfile"), 1);

    // With version 4 in the reply, the editor leaves busy, takes the reply as its clean draft and
    // shows the new version in the subtitle.
    api.next("updateChannelProfile").reply(savedAs(4, "Two"));
    pumpEvents();
    EXPECT_FALSE(editor->isBusy());
    EXPECT_FALSE(editor->draft()->dirty());
    EXPECT_FALSE(editor->isStale());
    EXPECT_TRUE(enabled("f-displayName"));
    EXPECT_EQ(editor->findChild<VelmoraNavBar*>()->config().subtitle, QString::fromUtf8("ch1  ·  version 4"));
}

TEST_F(ChannelEditorTest, conflictKeepEditingAndReload)
{
    // Both answers to the conflict dialog are tried, each in a new editor; ABORTED is the failure
    // that brings that dialog up.
    for (const bool reload : {false, true}) {
        SCOPED_TRACE(reload ? "reload" : "keep editing");
        delete editor.data();
        open();
        type("f-displayName", "Mine");
        click("channel-save");
        api.next("updateChannelProfile").fail(grpc::StatusCode::ABORTED);
        VelmoraDialogPanel* panel = dialog();
        ASSERT_NE(panel, nullptr);
        pressDialogButton(panel, reload ? "Reload" : "Keep editing");
        if (reload) {
            // Reload fetches the channel again. Answered with version 7, "Theirs" replaces the
            // typed name and the draft is clean, while Keep editing keeps "Mine" and the draft
            // dirty.
            ASSERT_TRUE(waitUntil([&] { return api.count("getChannel") > 0; }));
            api.next("getChannel").reply(savedAs(7, "Theirs"));
        }
        ASSERT_TRUE(waitUntil([&] { return !editor->isBusy(); }));
        EXPECT_EQ(editor->draft()->displayName.text(), reload ? "Theirs" : "Mine");
        EXPECT_EQ(editor->draft()->dirty(), !reload);
        // In neither branch does the conflict end in the error banner.
        EXPECT_TRUE(banner("channel-error").isEmpty());
    }
}

TEST_F(ChannelEditorTest, aFailedReloadIsSilentAndKeepsTheDraft)
{
    open();
    type("f-displayName", "Mine");
    click("channel-save");
    api.next("updateChannelProfile").fail(grpc::StatusCode::ABORTED);
    pressDialogButton(dialog(), "Reload");
    ASSERT_TRUE(waitUntil([&] { return api.count("getChannel") > 0; }));
    // A failed fetch after Reload keeps the typed name and shows no banner and no second dialog.
    api.next("getChannel").fail(grpc::StatusCode::UNAVAILABLE);
    ASSERT_TRUE(waitUntil([&] { return !editor->isBusy(); }));
    EXPECT_EQ(editor->draft()->displayName.text(), "Mine");
    EXPECT_TRUE(banner("channel-error").isEmpty());
    pumpEvents();
    EXPECT_EQ(topDialog(navigator()), nullptr);
}

TEST_F(ChannelEditorTest, otherFailuresAndProblemsShowInTheBanner)
{
    open();
    type("f-displayName", "Mine");
    click("channel-save");
    // A failure other than ABORTED puts the server's message in the banner and keeps the draft.
    api.next("updateChannelProfile").fail(grpc::StatusCode::PERMISSION_DENIED, "Not allowed.");
    ASSERT_TRUE(waitUntil([&] { return !editor->isBusy(); }));
    EXPECT_EQ(banner("channel-error"), "Not allowed.");
    EXPECT_EQ(editor->draft()->displayName.text(), "Mine");

    // An empty name is refused before any call: the banner and the field carry the problem, and
    // the count stays at the one earlier save.
    type("f-displayName", "");
    click("channel-save");
    EXPECT_EQ(banner("channel-error"), "A display name is required.");
    EXPECT_EQ(find<VelmoraTextField>("f-displayName")->config().error, "A display name is required.");
    EXPECT_EQ(api.count("updateChannelProfile"), 1);
}

TEST_F(ChannelEditorTest, aStoredEmptyNameShowsItsProblemAtOnce)
{
    cv1::Channel blank = editableChannel(5);
    blank.mutable_profile()->clear_display_name();
    open();
    // Version 5 is newer than 3, so the nameless channel becomes the draft. Its problem shows
    // without typing, the title falls back to the id, and Save stays off because the draft is
    // clean.
    editor->setChannel(blank);
    EXPECT_EQ(find<VelmoraTextField>("f-displayName")->config().error, "A display name is required.");
    EXPECT_EQ(editor->findChild<VelmoraNavBar*>()->config().title, "ch1");
    EXPECT_FALSE(saveEnabled());
}

TEST_F(ChannelEditorTest, aNewerVersionReplacesACleanDraftAndMakesADirtyOneStale)
{
    open();
    cv1::Channel newer = savedAs(4, "Renamed");
    newer.set_updated_by("ana");
    // A clean draft takes a newer version at once, with no stale banner.
    editor->setChannel(newer);
    EXPECT_EQ(editor->draft()->displayName.text(), "Renamed");
    EXPECT_TRUE(banner("channel-stale").isEmpty());

    type("f-displayName", "Mine");
    // Once the draft is dirty, version 5 does not replace the typed name; it marks the draft stale
    // and names who changed it.
    newer.set_version(5);
    editor->setChannel(newer);
    EXPECT_TRUE(editor->isStale());
    EXPECT_EQ(banner("channel-stale"), "Changed by ana (version 5). Saving will ask you to reload.");
    EXPECT_EQ(editor->draft()->displayName.text(), "Mine");
    click("channel-save");
    // The save still sends 4, the version the draft was based on, not the newer 5.
    EXPECT_EQ(api.last("updateChannelProfile").requestAs<cv1::UpdateChannelProfileRequest>().expected_version(), 4);
    api.next("updateChannelProfile").fail(grpc::StatusCode::ABORTED);
    pressDialogButton(dialog(), "Keep editing");
    ASSERT_TRUE(waitUntil([&] { return !editor->isBusy(); }));

    // Revert drops the typed change and rebases the draft on version 5, which also ends the stale
    // state.
    click("channel-revert");
    EXPECT_FALSE(editor->isStale());
    EXPECT_FALSE(editor->draft()->dirty());
    EXPECT_EQ(editor->draft()->channel().version(), 5);
}

TEST_F(ChannelEditorTest, goingAwayDuringASaveLeavesNothingBehind)
{
    open();
    type("f-displayName", "Mine");
    click("channel-save");
    // The editor is deleted while its call is pending; the reply then arrives for nothing, and the
    // Save command it registered is gone.
    delete editor.data();
    ASSERT_EQ(api.pending().size(), 1u);
    api.next("updateChannelProfile").reply(savedAs(4, "Mine"));
    pumpEvents();
    EXPECT_FALSE(commands.has(Cmd::save));

    // The store took the reply though its editor went away, so the next
    // editor starts clean from version 4 (typing "Mine" again would change
    // nothing and save nothing), and nothing of the first save holds it back.
    ASSERT_EQ(store.channelById("ch1")->version(), 4);
    open();
    EXPECT_EQ(editor->draft()->displayName.text(), "Mine");
    EXPECT_FALSE(editor->draft()->dirty());
    EXPECT_FALSE(editor->isBusy());
    type("f-displayName", "Again");
    EXPECT_TRUE(commands.run(Cmd::save));
    ASSERT_EQ(api.count("updateChannelProfile"), 2);
    // The new editor's save is based on 4, the version the store took from the first reply.
    EXPECT_EQ(api.last("updateChannelProfile").requestAs<cv1::UpdateChannelProfileRequest>().expected_version(), 4);
    api.next("updateChannelProfile").reply(savedAs(5, "Again"));
    EXPECT_FALSE(editor->isBusy());
}

TEST_F(ChannelEditorTest, goingAwayDuringTheConflictDialogIsSafe)
{
    open();
    type("f-displayName", "Mine");
    click("channel-save");
    api.next("updateChannelProfile").fail(grpc::StatusCode::ABORTED);
    VelmoraDialogPanel* panel = dialog();
    // Pressing Reload after the editor is gone starts no fetch.
    delete editor.data();
    pressDialogButton(panel, "Reload");
    pumpEvents();
    EXPECT_EQ(api.count("getChannel"), 0);
}

TEST_F(ChannelEditorTest, anUnknownGenreIsASeventhOptionAndSurvives)
{
    cv1::Channel odd = editableChannel(4);
    odd.mutable_profile()->set_genre("urn:example:odd");
    open();
    editor->setChannel(odd);
    auto* genre = find<VelmoraSelectControl>("f-genre");
    // The stored genre is not among the known choices, so it becomes an extra option, seven in
    // all, shown by its own text. A later edit of another field keeps it in the profile.
    EXPECT_EQ(genre->indexConfig().options.size(), 7);
    EXPECT_EQ(genre->shownText(), "urn:example:odd");
    type("f-displayName", "Two");
    EXPECT_EQ(editor->draft()->toProfile().genre(), "urn:example:odd");
}

TEST_F(ChannelEditorTest, anUndoneEditOfADescriptionLeavesItClean)
{
    cv1::Channel spaced = editableChannel(4);
    // QTextDocument's plain text turns a no-break space (U+00A0) into an ordinary one, so the
    // stored text must still count as unchanged once the typed "c" is undone.
    spaced.mutable_profile()->mutable_description_long()->set_en("a\u00a0b");
    open();
    editor->setChannel(spaced);
    QPlainTextEdit* edit = find<VelmoraTextField>("f-longEn")->textEdit();
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, "c");
    EXPECT_TRUE(editor->draft()->dirty());
    edit->undo();
    EXPECT_FALSE(editor->draft()->dirty());
}

TEST_F(ChannelEditorTest, theTechnicalFacts)
{
    open();
    cv1::Channel c = editableChannel(4);
    c.set_lcn(0);
    editor->setChannel(c);
    auto* technical = editor->findChild<TechnicalSection*>();
    ASSERT_NE(technical, nullptr);
    // An LCN of 0 still appears in the seventh value, beside the bundle's label.
    EXPECT_EQ(technical->values(), (QStringList{"ch1", "-", "-", "-", "-", "0 / 0",
                                                QString::fromUtf8("News  ·  LCN 0"), "-"}));
    c.set_bundle_id("gone");
    // Each later change raises the version so the clean draft takes it. An unknown bundle shows
    // its id, and no bundle shows "None".
    c.set_version(5);
    editor->setChannel(c);
    EXPECT_EQ(technical->values()[6], QString::fromUtf8("gone  ·  LCN 0"));
    c.clear_bundle_id();
    c.set_version(6);
    editor->setChannel(c);
    EXPECT_EQ(technical->values()[6], "None");
}

} // namespace
} // namespace quillane::test
