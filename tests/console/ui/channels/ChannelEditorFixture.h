#pragma once
// A channel editor in a themed window on a fake console: the catalogue
// store loaded with one channel, a command registry, rights the test
// chooses and a file chooser the test answers.

#include "console/state/AppCommands.h"
#include "console/ui/bundles/BundleUiFixture.h"
#include "console/ui/channels/ChannelEditor.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace quillane::test {

// Answers pickFile with whatever the test set, and keeps the request.
class FakeFileChooser : public FileChooserPlugin {
public:
    void pickFile(const QString& filterLabel, const QStringList& extensions, qint64 byteLimit,
                  std::function<void(std::optional<PickedFile>)> done) override
    {
        label = filterLabel;
        this->extensions = extensions;
        limit = byteLimit;
        done(answer);
    }

    std::optional<PickedFile> answer;
    QString label;
    QStringList extensions;
    qint64 limit = 0;
};

inline cv1::Channel editableChannel(qint64 version = 3)
{
    cv1::Channel c = channelAt("ch1", 101, "b1", version, "One");
    c.mutable_profile()->mutable_description_short()->set_en("Short");
    return c;
}

class ChannelEditorTest : public BundleUiTest {
protected:
    void SetUp() override
    {
        BundleUiTest::SetUp();
        load({editableChannel()}, {bundleOf("b1", "News", 100, 199)});
    }

    void TearDown() override
    {
        delete editor.data();
        BundleUiTest::TearDown();
    }

    ChannelEditor* open(std::initializer_list<cv1::Role> roles = {cv1::ROLE_OWNER})
    {
        rights = Permissions(roles);
        editor = new ChannelEditor(*store.channelById("ch1"),
                                   {.catalog = &store,
                                    .commands = &commands,
                                    .permissions = [this] { return rights; },
                                    .assets = [this]() -> ConsoleClient* { return withAssets ? &api : nullptr; },
                                    .chooser = &chooser});
        auto* column = window.home()->layout() ? static_cast<QVBoxLayout*>(window.home()->layout())
                                               : new QVBoxLayout(window.home());
        column->addWidget(editor);
        editor->show();
        pumpEvents();
        return editor;
    }

    // The channel as the server would return it after a save.
    cv1::Channel savedAs(qint64 version, const char* name) const
    {
        cv1::Channel c = editableChannel(version);
        c.mutable_profile()->set_display_name(name);
        return c;
    }

    bool saveEnabled() const { return find<VelmoraButton>("channel-save")->config().onPressed != nullptr; }

    FakeFileChooser chooser;
    AppCommands commands;
    Permissions rights;
    bool withAssets = true;
    QPointer<ChannelEditor> editor;
};

} // namespace quillane::test
