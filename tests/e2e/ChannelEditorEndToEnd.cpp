// The channel editor in the channels screen of the console's window against
// the development server: an edit saved with Ctrl+S becomes the server's
// next version; a save by someone else makes the open draft stale, and its
// Save meets the conflict dialog whose "Reload" shows their version; a PNG
// logo picked through the host's file chooser is uploaded and shown; leaving
// an edited channel for another row or section asks first.

#include "console/ui/channels/ChannelEditor.h"
#include "console/ui/ConsoleMenuBar.h"
#include "console/ui/channels/ChannelsScreen.h"
#include "console/ui/widgets/DialogProbe.h"
#include "e2e/WindowEndToEnd.h"
#include "host/FileChooserPlugin.h"
#include "kit/Badge.h"
#include "kit/Button.h"
#include "kit/TextField.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace quillane::test {
namespace {

// A seeded channel with a colour logo and no white one.
const QString channelId = QStringLiteral("ch-00004");

class ChannelEditorEndToEnd : public WindowEndToEndTest {
protected:
    // Signs in, opens the channels section and selects the channel; yields
    // its editor in the detail pane.
    ChannelEditor* openEditor(const std::string& user)
    {
        openWindow();
        if (HasFatalFailure())
            return nullptr;
        chooser = std::make_unique<NativeFileChooser>(window.get());
        app->setFileChooser(chooser.get());
        signInThroughTheScreen(user);
        goTo("channels");
        auto* screen = find<ChannelsScreen>("screen-channels");
        if (!screen || HasFatalFailure())
            return nullptr;
        // The search brings the channel into the table's first rows.
        auto* search = screen->findChild<QWidget*>(QStringLiteral("channel-search"))->findChild<QLineEdit*>();
        if (!search) {
            ADD_FAILURE() << "no search field";
            return nullptr;
        }
        search->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(search, channelId);
        clickRow(screen->table(), channelId);
        waitFor([&] { return editor() != nullptr; });
        return editor();
    }

    ChannelEditor* editor() const
    {
        auto* shown = find<ChannelEditor>("channel-editor");
        return shown && shown->channel().id() == channelId.toStdString() ? shown : nullptr;
    }

    template <class W>
    W* inEditor(const char* name) const
    {
        return editor() ? editor()->findChild<W*>(QString::fromLatin1(name)) : nullptr;
    }

    QString bannerText(const char* name) const
    {
        auto* banner = inEditor<VelmoraBanner>(name);
        return banner && banner->isVisibleTo(editor()) ? banner->config().text : QString();
    }

    cv1::Channel onServer(GrpcConsoleApi& api) { return await(api.getChannel(channelId), e2eWaitMs); }

    // The host's own chooser: a file dialog on the window.
    std::unique_ptr<NativeFileChooser> chooser;
};

TEST_F(ChannelEditorEndToEnd, SaveWithCtrlSThenAConflictWithAnotherClientAndReload)
{
    ASSERT_TRUE(openEditor("olivia"));
    std::unique_ptr<GrpcConsoleApi> other = client("carlo");
    const qint64 seeded = onServer(*other).version();
    ASSERT_EQ(editor()->channel().version(), seeded);

    type(inEditor<VelmoraTextField>("f-displayName"), "Edited in the window");
    ASSERT_TRUE(editor()->draft()->dirty());
    press(Qt::CTRL | Qt::Key_S);
    ASSERT_TRUE(waitFor([&] { return editor() && !editor()->isBusy() && editor()->channel().version() == seeded + 1; }));
    EXPECT_FALSE(editor()->draft()->dirty());
    const cv1::Channel saved = onServer(*other);
    EXPECT_EQ(saved.version(), seeded + 1);
    EXPECT_EQ(saved.profile().display_name(), "Edited in the window");
    EXPECT_EQ(saved.updated_by(), "olivia");

    // An edit of ours is open when carlo saves the same channel.
    type(inEditor<VelmoraTextField>("f-displayName"), "Mine, unsaved");
    cv1::ChannelProfile theirs = saved.profile();
    theirs.set_display_name("Carlo's name");
    const cv1::Channel changed = await(other->updateChannelProfile(channelId, saved.version(), theirs), e2eWaitMs);
    ASSERT_EQ(changed.version(), seeded + 2);
    ASSERT_TRUE(waitFor([&] { return editor() && editor()->isStale(); })) << "the change reached the window";
    EXPECT_EQ(bannerText("channel-stale"), QStringLiteral("Changed by carlo (version %1). Saving will ask you to reload.")
                                               .arg(seeded + 2));
    EXPECT_EQ(editor()->draft()->displayName.text(), "Mine, unsaved");

    click(inEditor<VelmoraButton>("channel-save"));
    ASSERT_TRUE(waitFor([&] { return topDialog(navigator()) != nullptr; })) << "the conflict dialog";
    EXPECT_EQ(dialogButtons(topDialog(navigator())), QStringList({"Keep editing", "Reload"}));
    pressDialogButton(topDialog(navigator()), "Reload");
    ASSERT_TRUE(waitFor([&] {
        return editor() && !editor()->isBusy() && editor()->draft()->displayName.text() == "Carlo's name";
    }));
    EXPECT_FALSE(editor()->isStale());
    EXPECT_FALSE(editor()->draft()->dirty());
    EXPECT_TRUE(bannerText("channel-stale").isEmpty());
    EXPECT_EQ(editor()->findChild<VelmoraNavBar*>()->config().subtitle,
              QStringLiteral("%1  \u00b7  version %2  \u00b7  by carlo").arg(channelId).arg(seeded + 2));
    EXPECT_EQ(onServer(*other).profile().display_name(), "Carlo's name") << "our reload sent nothing";
}

TEST_F(ChannelEditorEndToEnd, LeavingAnEditedChannelAsksAndEscapeOrCancelKeepsTheEdits)
{
    ASSERT_TRUE(openEditor("olivia"));
    auto* screen = find<ChannelsScreen>("screen-channels");
    type(inEditor<VelmoraTextField>("f-displayName"), "Not saved yet");
    const auto asked = [&] {
        VelmoraDialogPanel* panel = topDialog(navigator());
        return panel && dialogText(panel, "dialog-title") == "Save changes to this channel?";
    };
    // The question's page has gone, closing animation and all, and the
    // guard has its answer.
    const auto answered = [&] {
        VelmoraRoute* top = navigator()->top();
        return topDialog(navigator()) == nullptr && (!top || !top->isClosing()) && !app->edits()->asking();
    };

    // Another row: asked; Escape stays with the edit and the row.
    auto* search = screen->findChild<QWidget*>(QStringLiteral("channel-search"))->findChild<QLineEdit*>();
    search->selectAll();
    QTest::keyClicks(search, QStringLiteral("ch-0000")); // the first channels listed again
    clickRow(screen->table(), QStringLiteral("ch-00001"));
    ASSERT_TRUE(waitFor(asked)) << "the choice on another row";
    EXPECT_EQ(dialogButtons(topDialog(navigator())), QStringList({"Save", "Don't Save", "Cancel"}));
    press(QKeyCombination(Qt::Key_Escape));
    ASSERT_TRUE(waitFor(answered));
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->draft()->displayName.text(), "Not saved yet");
    EXPECT_EQ(screen->selection().keys(), QStringList({channelId}));

    // Another section (the View menu's "Bundles"): asked; Cancel stays;
    // Don't Save goes there.
    QAction* bundles = app->menuBar()->action(MenuCommand::goBundles);
    bundles->trigger();
    ASSERT_TRUE(waitFor(asked)) << "the choice on another section";
    pressDialogButton(topDialog(navigator()), "Cancel");
    ASSERT_TRUE(waitFor(answered));
    EXPECT_EQ(shell()->screenSection(), Section::channels);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->draft()->displayName.text(), "Not saved yet");

    bundles->trigger();
    ASSERT_TRUE(waitFor(asked));
    pressDialogButton(topDialog(navigator()), "Don't Save");
    ASSERT_TRUE(waitFor([&] { return shell()->screenSection() == Section::bundles; }));
    std::unique_ptr<GrpcConsoleApi> other = client("carlo");
    EXPECT_NE(onServer(*other).profile().display_name(), "Not saved yet");
}

TEST_F(ChannelEditorEndToEnd, UploadAPngLogoThroughTheFileChooser)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("White logo.PNG");
    QImage artwork(64, 36, QImage::Format_ARGB32);
    artwork.fill(Qt::white);
    ASSERT_TRUE(artwork.save(path, "PNG"));
    const qint64 size = QFileInfo(path).size();

    ASSERT_TRUE(openEditor("olivia"));
    LogosSection* logos = editor()->logos();
    // The seeded colour logo comes from the server's asset service.
    ASSERT_TRUE(waitFor([&] { return !logos->preview(cv1::LOGO_VARIANT_COLOUR)->image().isNull(); }));
    EXPECT_EQ(logos->preview(cv1::LOGO_VARIANT_WHITE)->caption(), "None");
    EXPECT_EQ(logos->uploadButton(cv1::LOGO_VARIANT_WHITE)->label(), QString::fromUtf8("Upload…"));

    click(logos->uploadButton(cv1::LOGO_VARIANT_WHITE));
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(waitFor([&] { return (dialog = window->findChild<QFileDialog*>()) != nullptr; }));
    dialog->selectFile(path);
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, as its Open button

    ASSERT_TRUE(waitFor([&] {
        return editor() && !editor()->logos()->isUploading()
               && !editor()->logos()->preview(cv1::LOGO_VARIANT_WHITE)->image().isNull();
    })) << "the new logo is shown";
    logos = editor()->logos();
    EXPECT_EQ(logos->preview(cv1::LOGO_VARIANT_WHITE)->image().size(), QSize(64, 36));
    EXPECT_EQ(logos->uploadButton(cv1::LOGO_VARIANT_WHITE)->label(), QString::fromUtf8("Replace…"));

    std::unique_ptr<GrpcConsoleApi> other = client("carlo");
    const cv1::Channel stored = onServer(*other);
    const cv1::Logo* white = nullptr;
    for (const cv1::Logo& logo : stored.logos())
        if (logo.variant() == cv1::LOGO_VARIANT_WHITE)
            white = &logo;
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(white->mime_type(), "image/png");
    EXPECT_EQ(white->size_bytes(), size);
    EXPECT_EQ(editor()->channel().version(), stored.version());
}

} // namespace
} // namespace quillane::test
