#pragma once
// Set-up shared by the bundle screen tests: a catalogue store on a fake
// console, loaded with the test's channels and bundles, a themed window
// with a navigator, and driving widgets by object name.

#include "console/state/CatalogStore.h"
#include "console/ui/widgets/DialogProbe.h"
#include "core/Async.h"
#include "kit/Badge.h"
#include "kit/Button.h"
#include "kit/KitTestSupport.h"
#include "kit/Sheet.h"
#include "kit/TextField.h"
#include "support/FakeConsoleApi.h"
#include "support/Wait.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

namespace quillane::test {

inline cv1::Channel channelAt(const char* id, int lcn, const char* bundleId, qint64 version = 1,
                              const char* displayName = "")
{
    cv1::Channel c;
    c.set_id(id);
    c.set_lcn(lcn);
    c.set_bundle_id(bundleId);
    c.set_version(version);
    if (*displayName)
        c.mutable_profile()->set_display_name(displayName);
    return c;
}

inline cv1::Bundle bundleOf(const char* id, const char* label, int start, int end, qint64 version = 1)
{
    cv1::Bundle b;
    b.set_id(id);
    b.set_label(label);
    b.set_lcn_start(start);
    b.set_lcn_end(end);
    b.set_version(version);
    return b;
}

// The outcome of a sheet opened from a test, once it has closed.
template <typename T>
struct SheetOutcome {
    bool done = false;
    std::optional<T> value;
};

template <typename T>
std::shared_ptr<SheetOutcome<T>> track(QCoro::Task<std::optional<T>>&& task)
{
    auto outcome = std::make_shared<SheetOutcome<T>>();
    detach([](QCoro::Task<std::optional<T>> t, std::shared_ptr<SheetOutcome<T>> out) -> QCoro::Task<> {
        out->value = co_await std::move(t);
        out->done = true;
    }(std::move(task), outcome));
    return outcome;
}

inline std::shared_ptr<SheetOutcome<bool>> track(QCoro::Task<>&& task)
{
    auto outcome = std::make_shared<SheetOutcome<bool>>();
    detach([](QCoro::Task<> t, std::shared_ptr<SheetOutcome<bool>> out) -> QCoro::Task<> {
        co_await std::move(t);
        out->done = true;
    }(std::move(task), outcome));
    return outcome;
}

class BundleUiTest : public KitWindowTest {
protected:
    void load(const std::vector<cv1::Channel>& channels, const std::vector<cv1::Bundle>& bundles)
    {
        const ReloadOptions quiet{.quiet = true};
        auto loading = store.reloadAll(quiet);
        cv1::ListChannelsResponse channelReply;
        for (const cv1::Channel& c : channels)
            *channelReply.add_channels() = c;
        cv1::ListBundlesResponse bundleReply;
        for (const cv1::Bundle& b : bundles)
            *bundleReply.add_bundles() = b;
        api.next("listChannels").reply(channelReply);
        api.next("listBundles").reply(bundleReply);
        api.next("listPackages").reply();
        ASSERT_TRUE(store.loaded());
    }

    QWidget* context() const { return window.home(); }
    VelmoraNavigator* navigator() const { return window.navigator; }

    // The widget of that name on the page on top, or in the window when no
    // page is open (pages that are closing still hold theirs).
    template <typename W = QWidget>
    W* find(const QString& name) const
    {
        if (QWidget* page = openPage())
            return page->findChild<W*>(name);
        return window.window ? window.window->findChild<W*>(name) : nullptr;
    }

    // The view of the topmost page that is not closing, or null.
    QWidget* openPage() const
    {
        const QList<VelmoraRoute*> routes = navigator() ? navigator()->routes() : QList<VelmoraRoute*>();
        for (auto it = routes.crbegin(); it != routes.crend(); ++it) {
            if (!(*it)->isClosing())
                return (*it)->view();
        }
        return nullptr;
    }

    // The sheet on top of the navigator, or null.
    QWidget* topSheet() const { return qobject_cast<VelmoraSheet*>(openPage()); }

    QLineEdit* editor(const QString& field) const
    {
        auto* f = find<VelmoraTextField>(field);
        EXPECT_NE(f, nullptr) << "no field " << field.toStdString();
        return f ? f->lineEdit() : nullptr;
    }

    // Replaces the text of a field as the user would: select all, type.
    void type(const QString& field, const QString& text) const
    {
        QLineEdit* line = editor(field);
        if (!line)
            return;
        line->setFocus();
        line->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(line, Qt::Key_Backspace);
            return;
        }
        // Typed as one key press carrying the text, so that any character goes.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(line, &press);
    }

    void key(const QString& field, Qt::Key k) const
    {
        if (QLineEdit* line = editor(field))
            QTest::keyClick(line, k);
    }

    QString text(const QString& field) const
    {
        QLineEdit* line = editor(field);
        return line ? line->text() : QString();
    }

    void click(const QString& button) const
    {
        auto* b = find<VelmoraButton>(button);
        ASSERT_NE(b, nullptr) << "no button " << button.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }

    bool enabled(const QString& name) const
    {
        QWidget* w = find(name);
        EXPECT_NE(w, nullptr) << "no widget " << name.toStdString();
        if (auto* f = qobject_cast<VelmoraTextField*>(w))
            return f->config().enabled;
        return w && w->isEnabled();
    }

    // A banner's text while it shows; empty otherwise.
    QString banner(const QString& name) const
    {
        auto* b = find<VelmoraBanner>(name);
        return b && b->isVisibleTo(b->window()) ? b->config().text : QString();
    }

    VelmoraDialogPanel* dialog() const { return waitForDialog(navigator()); }

    // The changes of the last renumbering sent, as "id->lcn@expected version".
    QStringList sent()
    {
        QStringList changes;
        for (const auto& a : api.last("renumberBundle").requestAs<cv1::RenumberBundleRequest>().assignments())
            changes << QString::fromStdString(a.channel_id()) + "->" + QString::number(a.lcn()) + "@"
                           + QString::number(a.expected_version());
        return changes;
    }

    FakeConsoleApi api;
    CatalogStore store{api};
};

} // namespace quillane::test
