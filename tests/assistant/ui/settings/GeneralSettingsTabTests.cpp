/*
 * Drives the general settings tab of a SettingsView through its widgets, found by object name, and
 * checks what lands in the settings manager, the in-memory keychain and defaults stores, and the
 * held model-list fetcher. The fixture builds the stores, then the fetcher, then a view on both.
 * Tests type into the key and base URL fields, open the model library sheet, and complete or
 * abandon held fetches by hand. They wait with qWaitFor wherever saving or loading the key
 * finishes later. The other suites build their own stores to start from a failing keyring, a
 * broken settings file or a shown window.
 */
#include "assistant/ui/settings/GeneralSettingsTab.h"

#include "assistant/settings/KeychainHelper.h"
#include "assistant/ui/settings/ModelLibrarySheet.h"
#include "assistant/ui/settings/PromptEditorSheet.h"
#include "assistant/ui/settings/SettingsView.h"
#include "assistant/ui/settings/SettingsWindow.h"
#include "assistant/ui/widgets/ElidedLabel.h"
#include "assistant/ui/widgets/ReorderableListWidget.h"
#include "assistant/ui/widgets/SelectableTextView.h"
#include "assistant/ui/widgets/TextStyles.h"
#include "platform/JsonFileDefaultsStore.h"
#include "tests/assistant/ui/settings/SettingsTestSupport.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace ui {
namespace {

using settingstest::generalTab;
using settingstest::HeldFetcher;
using settingstest::listedModels;
using settingstest::openSheet;
using settingstest::part;
using settingstest::rowChild;
using settingstest::rowWidget;

class GeneralSettingsTabTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so stores and held already exist when the view takes
    // the settings and the fetcher.
    GeneralSettingsTabTest() : view(settings(), held.fetcher()) {}

    assistant::SettingsManager& settings() { return stores.settings; }
    GeneralSettingsTab& tab() { return generalTab(view); }
    ReorderableListWidget* favoriteList() { return part<ReorderableListWidget>(tab(), "favoriteList"); }
    QString storedKey() {
        const std::optional<QByteArray> secret =
            stores.keychain.item(QString::fromLatin1(assistant::KeychainHelper::kServiceIdentifier), "apiKey");
        return secret ? QString::fromUtf8(*secret) : QString("<none>");
    }

    // Declared before view on purpose: moving view above these fields would hand it unconstructed
    // objects.
    settingstest::TestSettings stores;
    HeldFetcher held;
    SettingsView view;
};

TEST_F(GeneralSettingsTabTest, WindowHasTwoTabsAtItsFixedSize) {
    // The window keeps this fixed size; the wrapping test below relies on the same width of 520.
    EXPECT_EQ(view.size(), QSize(520, 460));
    ASSERT_EQ(part<QTabWidget>(view, "tabs")->count(), 2);
    EXPECT_EQ(part<QTabWidget>(view, "tabs")->tabText(0), "通用");
    EXPECT_EQ(part<QTabWidget>(view, "tabs")->tabText(1), "提示词");
    EXPECT_EQ(part<QTabWidget>(view, "tabs")->currentIndex(), 0);
    EXPECT_EQ(part<QLabel>(tab(), "hotkeyKeyCap")->text(), "Super+E");
    EXPECT_GE(part<QLabel>(tab(), "hotkeyKeyCap")->minimumWidth(), 100);
    // A fresh view opens with neither sheet shown.
    EXPECT_EQ(openSheet<ModelLibrarySheet>(view), nullptr);
    EXPECT_EQ(openSheet<PromptEditorSheet>(view), nullptr);
}

TEST_F(GeneralSettingsTabTest, EveryKeystrokeChangesTheKeyAndOneSaveFollowsThePause) {
    QLineEdit* field = part<QLineEdit>(tab(), "apiKeyField");
    // The key is masked while typed.
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    // Each keystroke ("\b" erases) and the key after it.
    const std::pair<const char*, const char*> keystrokes[] = {
        {"s", "s"}, {"k", "sk"}, {"-", "sk-"}, {"1", "sk-1"}, {"\b", "sk-"},
    };
    // Each pair is a keystroke and the key the settings must hold right after it, so the in-memory
    // value follows every key press.
    for (auto [keystroke, key] : keystrokes) {
        // A backspace needs keyClick with a key code; every other keystroke is typed as text.
        if (std::string_view(keystroke) == "\b") {
            QTest::keyClick(field, Qt::Key_Backspace);
        } else {
            QTest::keyClicks(field, keystroke);
        }
        EXPECT_EQ(settings().apiKey(), key);
    }
    // Typing changes only the in-memory key; nothing reaches the keychain until typing pauses.
    EXPECT_EQ(stores.keychain.saveCount(), 0) << "no keyring call per keystroke";
    // qWaitFor polls until the pending save has been written, so five keystrokes end in exactly
    // one save of the last value.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !settings().hasUnsavedApiKey(); }));
    EXPECT_EQ(stores.keychain.saveCount(), 1);
    EXPECT_EQ(storedKey(), "sk-");
}

TEST_F(GeneralSettingsTabTest, ClosingTheWindowSavesTheKeyJustTyped) {
    view.show();
    QTest::keyClicks(part<QLineEdit>(tab(), "apiKeyField"), "sk-9");
    view.hide();
    // Hiding starts the save at once, without waiting out the pause.
    EXPECT_EQ(stores.keychain.saveCount(), 1);
    // The save itself finishes later, so the stored key is read only after nothing is left
    // unsaved.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !settings().hasUnsavedApiKey(); }));
    EXPECT_EQ(storedKey(), "sk-9");
}

TEST_F(GeneralSettingsTabTest, AKeyringFailureIsShownInTheWindowOnceUntilResolved) {
    // Every keychain write fails with this text until the failure is cleared.
    stores.keychain.setFailure(QString("no answer from the Secret Service"));
    QTest::keyClicks(part<QLineEdit>(tab(), "apiKeyField"), "sk-1");
    // Flushing saves now instead of after the pause, which keeps the test short.
    settings().flushApiKey();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !settings().hasUnsavedApiKey(); }));
    const QString message = QString::fromUtf8(
        "API 密钥未能保存到钥匙串：no answer from the Secret Service。API 密钥只在本次会话中有效，退出 zarvo "
        "后需要重新填写。");
    EXPECT_FALSE(part<SelectableTextView>(tab(), "problemsLabel")->isHidden());
    EXPECT_EQ(part<SelectableTextView>(tab(), "problemsLabel")->text(), message);

    // A second window does not say it again.
    SettingsView second(settings(), held.fetcher());
    // The failure was already reported in the first window, so a window opened afterwards on the
    // same settings keeps its label hidden.
    EXPECT_TRUE(part<SelectableTextView>(generalTab(second), "problemsLabel")->isHidden());

    stores.keychain.setFailure(std::nullopt);
    // Typing "2" after "sk-1" gives "sk-12"; this save succeeds and clears the message.
    QTest::keyClicks(part<QLineEdit>(tab(), "apiKeyField"), "2");
    settings().flushApiKey();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !settings().hasUnsavedApiKey(); }));
    EXPECT_TRUE(part<SelectableTextView>(tab(), "problemsLabel")->isHidden());
    EXPECT_EQ(storedKey(), "sk-12");
}

// Without a Secret Service the keyring can be neither read nor written: the window says what that
// means for the key, as the log and the README do, not only what failed.
TEST(GeneralSettingsTabKeyringTest, WithoutAKeyringTheWindowSaysTheKeyLastsForThisSessionOnly) {
    const QString noSecretService = "Could not connect: No such file or directory";
    platform::InMemoryDefaultsStore defaults;
    platform::InMemoryKeychainStore keychain;
    // The failure is set before the manager is built, so its very first read of the key fails too.
    keychain.setFailure(noSecretService);
    assistant::SettingsManager settings(defaults, keychain);
    HeldFetcher held;
    SettingsView view(settings, held.fetcher());
    const auto* problems = part<SelectableTextView>(generalTab(view), "problemsLabel");
    // Loading the key finishes asynchronously; the read message appears only once it is done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return settings.isApiKeyLoaded(); }));
    const QString notRead = QString::fromUtf8("无法从钥匙串读取 API 密钥：") + noSecretService +
                            QString::fromUtf8("。钥匙串不可用时，API 密钥只在本次会话中有效。");
    EXPECT_FALSE(problems->isHidden());
    EXPECT_EQ(problems->text(), notRead);

    QTest::keyClicks(part<QLineEdit>(generalTab(view), "apiKeyField"), "sk-1");
    settings.flushApiKey();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !settings.hasUnsavedApiKey(); }));
    // A failed write adds its own message below the read failure, one line each, read failure
    // first.
    EXPECT_EQ(problems->text(), notRead + "\n" + QString::fromUtf8("API 密钥未能保存到钥匙串：") + noSecretService +
                                    QString::fromUtf8("。API 密钥只在本次会话中有效，退出 zarvo 后需要重新填写。"));
}

TEST(GeneralSettingsTabFileTest, TheNoticeOfAFileKeptAsideGoesOnceTheFixedBaseURLIsSaved) {
    QTemporaryDir dir;
    const QString path = dir.filePath("zarvo/settings.json");
    QDir().mkpath(dir.filePath("zarvo"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The JSON object is never closed, so the file cannot be parsed.
    file.write(R"({"apiBaseURL":"https://llm.example.org/v1",)");
    file.close();
    platform::JsonFileDefaultsStore defaults(path);
    platform::InMemoryKeychainStore keychain;
    assistant::SettingsManager settings(defaults, keychain);
    HeldFetcher held;
    SettingsView view(settings, held.fetcher());
    const SelectableTextView* problems = part<SelectableTextView>(generalTab(view), "problemsLabel");
    ASSERT_FALSE(problems->isHidden());
    // The notice names the copy the unreadable file was moved aside to.
    EXPECT_TRUE(problems->text().contains("settings.json.unreadable-")) << problems->text().toStdString();

    QTest::keyClicks(part<QLineEdit>(generalTab(view), "baseURLField"), "https://llm.example.org/v1");
    EXPECT_TRUE(problems->isHidden()) << problems->text().toStdString();
    // A new store reads the file again, so this checks what reached the disk rather than what the
    // first store holds in memory.
    EXPECT_EQ(platform::JsonFileDefaultsStore(path).string("apiBaseURL"), "https://llm.example.org/v1");
}

// A message from outside without a place to break (a long token a service echoes) wraps anywhere:
// the tab keeps the window's width, and the fields stay in sight.
TEST(GeneralSettingsTabWindowTest, AMessageWithoutBreaksWrapsInsideTheWindow) {
    // Four hundred letters with no space give the text no place to break.
    const QString token = "Token_" + QString(400, 'x');
    struct Case {
        const char* part;
        std::function<void(settingstest::TestSettings&, HeldFetcher&, SettingsView&)> bringMessage;
        QString message;
        bool selectable;
    };
    const Case cases[] = {
        {"fetchErrorLabel",
         [&](settingstest::TestSettings& stores, HeldFetcher& held, SettingsView& view) {
             stores.settings.setApiKey("sk-1");
             // Opening the library starts the first held fetch; hiding the sheet right away means
             // the failure is looked for in the tab's own label.
             view.openModelLibrary();
             view.setModelLibraryPresented(false);
             // Completing the first fetch with an HTTP 401 carrying the token yields "HTTP 401: "
             // followed by the token.
             held.calls.at(0).completion(assistant::RequestFailure(assistant::AIError::httpError(401, token)));
         },
         "HTTP 401: " + token, false},
        {"problemsLabel",
         [&](settingstest::TestSettings& stores, HeldFetcher&, SettingsView&) {
             stores.keychain.setFailure(token);
             stores.settings.setApiKey("sk-1");
             stores.settings.flushApiKey();
             // Waits for the failed write to finish before the layout is checked.
             ASSERT_TRUE(QTest::qWaitFor([&] { return !stores.settings.hasUnsavedApiKey(); }));
         },
         QString::fromUtf8("API 密钥未能保存到钥匙串：") + token +
             QString::fromUtf8("。API 密钥只在本次会话中有效，退出 zarvo 后需要重新填写。"),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        settingstest::TestSettings stores;
        HeldFetcher held;
        // The view is shown inside a SettingsWindow so the width checks apply to a real top-level
        // window.
        auto* view = new SettingsView(stores.settings, held.fetcher());
        SettingsWindow window(view);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        c.bringMessage(stores, held, *view);
        // Widget geometry is only settled after the event loop has run.
        QTest::qWait(50);  // the layout follows in a turn of the event loop

        const GeneralSettingsTab& tab = generalTab(*view);
        const QWidget* message = part<QWidget>(tab, c.part);
        ASSERT_TRUE(message && message->isVisible());
        // The long token must not widen the window beyond its fixed 520.
        EXPECT_EQ(window.width(), 520);
        EXPECT_LE(tab.width(), 520);
        const QWidget& viewport = *tab.findChild<QScrollArea*>()->viewport();
        for (const char* name : {"apiKeyField", "baseURLField", "addModelButton", "hotkeyKeyCap", c.part}) {
            const QWidget* shown = part<QWidget>(tab, name);
            // Each widget's top-left corner is mapped into viewport coordinates, and its rectangle
            // must then fit between the viewport's left and right edges.
            const QRect inViewport(shown->mapTo(&viewport, QPoint(0, 0)), shown->size());
            EXPECT_GE(inViewport.left(), 0) << name;
            EXPECT_LE(inViewport.right(), viewport.rect().right()) << name;
        }
        // Tall enough for every line at its width.
        EXPECT_GE(message->height(), message->heightForWidth(message->width()));
        // More than two lines tall shows the token really wrapped instead of running off to the
        // side.
        EXPECT_GT(message->height(), 2 * message->fontMetrics().height());

        // Shown as it was, in its style.
        const auto* text = qobject_cast<const SelectableTextView*>(message);
        ASSERT_TRUE(text);
        EXPECT_EQ(text->text(), c.message);
        EXPECT_EQ(text->baseFont(), captionFont());
        EXPECT_EQ(text->textColor(), redColour());
        // Only the keyring message can be selected; the fetch error cannot.
        EXPECT_EQ(text->isSelectable(), c.selectable);
    }
}

TEST_F(GeneralSettingsTabTest, EveryKeystrokeInTheBaseURLFieldIsStored) {
    QLineEdit* field = part<QLineEdit>(tab(), "baseURLField");
    EXPECT_EQ(field->text(), "https://api.openai.com/v1");
    // Moves the cursor to the end without selecting, so Backspace removes the last character.
    field->end(false);
    // Each key press is written to the defaults store at once: "v1" becomes "v", then "/", then
    // "/x" after typing.
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(stores.defaults.string("apiBaseURL"), "https://api.openai.com/v");
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(stores.defaults.string("apiBaseURL"), "https://api.openai.com/");
    QTest::keyClicks(field, "x");
    EXPECT_EQ(stores.defaults.string("apiBaseURL"), "https://api.openai.com/x");
    EXPECT_EQ(settings().apiBaseURL(), "https://api.openai.com/x");
}

TEST_F(GeneralSettingsTabTest, FieldsFollowChangesMadeElsewhere) {
    // Values set on the settings directly must show up in both fields.
    settings().setApiKey("from elsewhere");
    settings().setApiBaseURL("http://other");
    EXPECT_EQ(part<QLineEdit>(tab(), "apiKeyField")->text(), "from elsewhere");
    EXPECT_EQ(part<QLineEdit>(tab(), "baseURLField")->text(), "http://other");
    settings().flushApiKey();
    // The only save comes from setApiKey; filling the field with that key must not mark it unsaved
    // again.
    EXPECT_EQ(stores.keychain.saveCount(), 1) << "showing a value stores nothing";
}

TEST_F(GeneralSettingsTabTest, AKeystrokeDropsTheFetchedListAndStopsTheRunningFetch) {
    settings().setApiKey("sk");
    view.openModelLibrary();
    // The first fetch is completed by hand with two models, which the sheet then lists.
    held.calls[0].completion(QStringList{"a", "b"});
    ModelLibrarySheet* sheet = openSheet<ModelLibrarySheet>(view);
    ASSERT_TRUE(sheet);
    ASSERT_EQ(listedModels(*sheet).size(), 2);

    // Refresh starts a second fetch that is left running; the busy bar shows and the button stays
    // disabled while it runs.
    part<QPushButton>(*sheet, "refreshButton")->click();
    ASSERT_EQ(held.calls.size(), 2u);
    EXPECT_FALSE(part<QProgressBar>(tab(), "busyIndicator")->isHidden());
    EXPECT_FALSE(part<QPushButton>(*sheet, "refreshButton")->isEnabled());

    // A changed key makes the fetched list stale, so it is dropped and the running fetch is
    // cancelled.
    QTest::keyClicks(part<QLineEdit>(tab(), "apiKeyField"), "x");
    EXPECT_EQ(part<QLabel>(*sheet, "countLabel")->text(), "0 个模型");
    EXPECT_TRUE(listedModels(*sheet).isEmpty());
    EXPECT_TRUE(part<QProgressBar>(tab(), "busyIndicator")->isHidden());
    EXPECT_TRUE(part<QPushButton>(*sheet, "refreshButton")->isEnabled());
    // The held call's context reads null once the view has given up on that fetch.
    EXPECT_TRUE(held.calls[1].context.isNull());

    // The cancelled fetch's answer is ignored when it still arrives.
    held.calls[1].completion(QStringList{"stale"});
    EXPECT_TRUE(listedModels(*sheet).isEmpty());
    EXPECT_EQ(part<QLabel>(*sheet, "countLabel")->text(), "0 个模型");
}

TEST_F(GeneralSettingsTabTest, AddModelNeedsAKeyAndABaseURL) {
    // A new tab has the default base URL but no key, so adding a model is not yet possible.
    EXPECT_FALSE(part<QPushButton>(tab(), "addModelButton")->isEnabled());
    QTest::keyClicks(part<QLineEdit>(tab(), "apiKeyField"), " ");  // spaces count as a key
    EXPECT_TRUE(part<QPushButton>(tab(), "addModelButton")->isEnabled());
    part<QLineEdit>(tab(), "baseURLField")->selectAll();
    // Selecting all and deleting empties the base URL, which disables the button again even with a
    // key.
    QTest::keyClick(part<QLineEdit>(tab(), "baseURLField"), Qt::Key_Delete);
    EXPECT_EQ(settings().apiBaseURL(), "");
    EXPECT_FALSE(part<QPushButton>(tab(), "addModelButton")->isEnabled());
    view.openModelLibrary();
    // With the button disabled, opening the library starts no fetch.
    EXPECT_TRUE(held.calls.empty());
}

TEST_F(GeneralSettingsTabTest, FavouriteListHeights) {
    // From 1 row at 36 and 6 rows at 176, each row adds 28 on top of 8, so 6 rows give 8 + 6 × 28
    // = 176; from 7 rows on, 8 + 7 × 28 = 204 is capped at 180.
    const std::pair<int, int> cases[] = {{1, 36}, {6, 176}, {7, 180}, {12, 180}};
    for (auto [count, height] : cases) {
        QStringList favorites;
        for (int i = 0; i < count; ++i) favorites << QString("vendor/model-%1").arg(i);
        settings().setFavoriteModels(favorites);
        EXPECT_EQ(favoriteList()->count(), count);
        EXPECT_EQ(favoriteList()->minimumHeight(), height) << count;
        // Minimum and maximum are equal, so the list keeps exactly that height.
        EXPECT_EQ(favoriteList()->maximumHeight(), height) << count;
        EXPECT_TRUE(part<QLabel>(tab(), "noFavoritesLabel")->isHidden());
    }
    settings().setFavoriteModels({});
    // An empty list is hidden and replaced by the "no models" label.
    EXPECT_TRUE(favoriteList()->isHidden());
    EXPECT_FALSE(part<QLabel>(tab(), "noFavoritesLabel")->isHidden());
    EXPECT_EQ(part<QLabel>(tab(), "noFavoritesLabel")->text(), "还没有添加模型。");
}

TEST_F(GeneralSettingsTabTest, ChoosingAFavouriteKeepsTheListWhereItWas) {
    QStringList favorites;
    // Twenty rows exceed the 180 cap, so the list must scroll.
    for (int i = 0; i < 20; ++i) favorites << QString("vendor/model-%1").arg(i);
    settings().setFavoriteModels(favorites);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QListWidget* list = favoriteList();
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());

    // A click on a row far down makes it the current model; the list rebuilds its rows (the star
    // moves) and stays scrolled as it was, the row still under the pointer.
    const QModelIndex pointed = list->indexAt(list->viewport()->rect().center());
    ASSERT_TRUE(pointed.isValid());
    const QRect before = list->visualRect(pointed);
    const int scrolled = bar->value();
    // Puts the pointer over the row as well, since the check is that the same row stays under it.
    QCursor::setPos(list->viewport()->mapToGlobal(before.center()));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, before.center());
    ASSERT_EQ(settings().modelName(), favorites[pointed.row()]);
    EXPECT_EQ(bar->value(), scrolled);
    // The row keeps the same rectangle after the rows are rebuilt, so neither the scroll position
    // nor the row's place has moved.
    EXPECT_EQ(list->visualRect(list->model()->index(pointed.row(), 0)), before);
}

TEST_F(GeneralSettingsTabTest, FavouriteRowsShowDisplayNamesAndMarkTheCurrentModel) {
    settings().setFavoriteModels({"openai/gpt-4o", "anthropic/claude"});
    settings().setModelName("anthropic/claude");
    QListWidget* list = favoriteList();
    // The row shows the part after the vendor prefix.
    EXPECT_EQ(rowChild<ElidedLabel>(list, 0, "")->fullText(), "gpt-4o");
    EXPECT_EQ(rowChild<QLabel>(list, 0, "currentModelMark"), nullptr);
    // Only the row of the current model carries the mark.
    EXPECT_NE(rowChild<QLabel>(list, 1, "currentModelMark"), nullptr);
    EXPECT_EQ(part<ElidedLabel>(tab(), "currentModelLabel")->fullText(), "claude");
    // Rows are at least 28 tall, the per-row step the height test measures.
    EXPECT_GE(list->visualItemRect(list->item(0)).height(), 28);
}

// A tooltip reads markup in its text: an id cut short in a row or in the current-model label shows
// whole in its tooltip as it is written, no bold, no picture loaded from a file, no link.
TEST_F(GeneralSettingsTabTest, IdsShowAsWrittenInRowsTheCurrentModelAndTheirTooltips) {
    // The text a tooltip shows: rich text when Qt takes it for such (as QToolTip does), else plain.
    const auto asTooltipShowsIt = [](const QString& tip) {
        QTextDocument document;
        // Qt::mightBeRichText decides whether the tip is read as HTML, the same test a tooltip
        // applies.
        if (Qt::mightBeRichText(tip)) {
            document.setHtml(tip);
        } else {
            document.setPlainText(tip);
        }
        // Converting HTML can turn spaces into non-breaking ones, so they are mapped back before
        // comparing.
        return document.toPlainText().replace(QChar::Nbsp, u' ');
    };
    // Six repeats make every id far longer than its row, so every name is elided and needs its
    // tooltip.
    const QString tail = QString(" and-a-name-too-long-for-its-row").repeated(6);
    const std::pair<QString, QString> cases[] = {
        {"vendor/<b>bold</b>" + tail, "<b>bold</b>" + tail},
        {"vendor/<img src=file:///etc/hostname>" + tail, "<img src=file:///etc/hostname>" + tail},
        {"vendor/<a href=https://example.com/>link</a>" + tail, "<a href=https://example.com/>link</a>" + tail},
        {"tab\there" + tail, "tab[U+0009]here" + tail},
    };
    QStringList favorites;
    for (const auto& [id, shown] : cases) favorites << id;
    settings().setFavoriteModels(favorites);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    QListWidget* list = favoriteList();
    for (int row = 0; row < list->count(); ++row) {
        SCOPED_TRACE(row);
        const ElidedLabel* name = rowChild<ElidedLabel>(list, row, "");
        EXPECT_EQ(name->fullText(), cases[row].second);
        ASSERT_TRUE(name->text().endsWith(QChar(0x2026))) << "cut short, so the tooltip tells the rest";
        // The tooltip must show the markup as literal text rather than render it, even when the
        // tip text goes through HTML.
        EXPECT_EQ(asTooltipShowsIt(name->toolTip()), cases[row].second);

        // Making each id the current model checks the current-model label and its tooltip with the
        // same text.
        settings().setModelName(cases[row].first);
        const ElidedLabel* current = part<ElidedLabel>(tab(), "currentModelLabel");
        EXPECT_EQ(current->fullText(), cases[row].second);
        EXPECT_EQ(asTooltipShowsIt(current->toolTip()), cases[row].second);
    }
}

TEST_F(GeneralSettingsTabTest, AFavouriteRowKeepsItsRemoveButtonInViewWhateverItsNameAndTheListsWidth) {
    const QString longId = "vendor/" + QString("very-long-model-name-").repeated(12);
    // The second id is long enough to be elided in its row.
    settings().setFavoriteModels({"a", longId});
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QListWidget* list = favoriteList();
    // Each remove button's rectangle, mapped into the viewport, must lie wholly inside it.
    const auto expectButtonsInView = [&] {
        for (int row = 0; row < list->count(); ++row) {
            SCOPED_TRACE(row);
            const QWidget* button = rowChild<QToolButton>(list, row, "removeButton");
            const QRect shown(button->mapTo(list->viewport(), QPoint(0, 0)), button->size());
            EXPECT_TRUE(list->viewport()->rect().contains(shown)) << "outside the list";
        }
    };
    expectButtonsInView();
    EXPECT_TRUE(rowChild<ElidedLabel>(list, 1, "")->text().endsWith(QChar(0x2026)));

    // More favourites make the tab taller than the window: its scroll bar takes some of the width.
    const int width = list->viewport()->width();
    settings().setFavoriteModels({"a", longId, "c", "d", "e", "f"});
    // Waits for the list's delayed layout to finish before widths are measured.
    QTest::qWait(200);  // past the list's delayed layout
    // Six rows make the tab taller than the window, so its scroll bar narrows the list.
    ASSERT_LT(list->viewport()->width(), width);
    expectButtonsInView();
}

TEST_F(GeneralSettingsTabTest, ClickingARowChoosesItsModel) {
    settings().setFavoriteModels({"a", "b"});
    settings().setModelName("a");
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QListWidget* list = favoriteList();
    QWidget* label = rowChild<ElidedLabel>(list, 1, "");
    // Clicking the name label, not just the row, chooses the model.
    QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
    EXPECT_EQ(settings().modelName(), "b");
    // The choice is also written to the defaults store.
    EXPECT_EQ(stores.defaults.string("modelName"), "b");
}

TEST_F(GeneralSettingsTabTest, RemovingFavouritesFollowsTheCurrentModel) {
    settings().setFavoriteModels({"a", "b"});
    settings().setModelName("a");
    // Removing the current model "a" makes the remaining "b" current and moves the mark to it.
    rowChild<QToolButton>(favoriteList(), 0, "removeButton")->click();
    EXPECT_EQ(settings().favoriteModels(), QStringList{"b"});
    EXPECT_EQ(settings().modelName(), "b");
    EXPECT_NE(rowChild<QLabel>(favoriteList(), 0, "currentModelMark"), nullptr);

    rowChild<QToolButton>(favoriteList(), 0, "removeButton")->click();
    EXPECT_TRUE(settings().favoriteModels().isEmpty());
    // With no favourites left, the model name becomes empty and the label shows its placeholder.
    EXPECT_EQ(settings().modelName(), "");
    EXPECT_EQ(part<ElidedLabel>(tab(), "currentModelLabel")->fullText(), "未选择");
}

TEST_F(GeneralSettingsTabTest, DraggingAFavouriteReordersAndStores) {
    settings().setFavoriteModels({"a", "b", "c"});
    // Moving row 2 to index 0 turns [a, b, c] into [c, a, b].
    emit favoriteList()->moveRequested({2}, 0);
    EXPECT_EQ(settings().favoriteModels(), (QStringList{"c", "a", "b"}));
    EXPECT_EQ(stores.defaults.stringList("favoriteModels"), (QStringList{"c", "a", "b"}));
    // Row 0 is rebuilt to show the moved model.
    EXPECT_EQ(rowWidget(favoriteList(), 0)->findChild<ElidedLabel*>()->fullText(), "c");
}

TEST_F(GeneralSettingsTabTest, AccountSectionIsTheThirdRowOfTheAPISection) {
    auto* section = new QLabel("account");
    // The section is reparented into the API group box.
    view.setAccountSection(section);
    auto* group = qobject_cast<QGroupBox*>(section->parentWidget());
    ASSERT_TRUE(group);
    EXPECT_EQ(group->title(), "API 配置");
    // Positions are only laid out once the view is shown, so the order check comes after showing
    // it.
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_GT(section->y(), part<QLineEdit>(tab(), "baseURLField")->y());
    EXPECT_TRUE(tab().isAncestorOf(section));
}

TEST_F(GeneralSettingsTabTest, ClosingTheWindowCancelsTheFetchAndSaysSo) {
    settings().setApiKey("sk");
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.openModelLibrary();
    // Counts how often the view signals it was hidden.
    QSignalSpy disappeared(&view, &SettingsView::disappeared);

    // Hiding emits disappeared once, cancels the running fetch and closes the sheet.
    view.hide();
    EXPECT_EQ(disappeared.count(), 1);
    EXPECT_TRUE(held.calls[0].context.isNull());
    EXPECT_FALSE(part<QProgressBar>(tab(), "busyIndicator")->isHidden()) << "the busy flag stays as it was";
    EXPECT_EQ(openSheet<ModelLibrarySheet>(view), nullptr);
    // The cancelled fetch answers late; that answer must not reach any list.
    held.calls[0].completion(QStringList{"late"});
    // The late answer fetched nothing: a new sheet has no models to list.
    view.openModelLibrary();
    ModelLibrarySheet* sheet = openSheet<ModelLibrarySheet>(view);
    ASSERT_TRUE(sheet);
    // A sheet opened afterwards starts with zero models, so the late list was dropped.
    EXPECT_EQ(part<QLabel>(*sheet, "countLabel")->text(), "0 个模型");
}

}  // namespace
}  // namespace ui
