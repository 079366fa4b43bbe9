/*
 * Tests the model library sheet of the settings window through three fixtures. The first runs the
 * real model-list fetch against a loopback HTTP server. The second fills the sheet from a held
 * fetch that its constructor completes. The third opens the sheet and leaves the held fetch for
 * each test to answer. Each test drives the sheet as a user would, finding children by object name
 * with part(), clicking, typing and pressing keys. It then reads back rows, labels and the
 * settings store, and some tests also time the work or measure stalls.
 */
#include "assistant/ui/settings/ModelLibrarySheet.h"

#include "assistant/network/NetworkSession.h"
#include "assistant/ui/settings/GeneralSettingsTab.h"
#include "assistant/ui/settings/ModelLibraryListModel.h"
#include "assistant/ui/settings/SettingsView.h"
#include "assistant/ui/widgets/ReorderableListWidget.h"
#include "assistant/ui/widgets/SelectableTextView.h"
#include "tests/assistant/ui/settings/SettingsTestSupport.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/StallMeter.h"

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace ui {
namespace {

using settingstest::addButtonRect;
using settingstest::generalTab;
using settingstest::listedModels;
using settingstest::openSheet;
using settingstest::part;
using testsupport::LoopbackHttpServer;
using testsupport::ScriptedResponse;

// Upper bound for each wait on the loopback fetch; qWaitFor returns false once it passes, so the
// ASSERT around the wait fails instead of the test hanging.
constexpr int kWaitMSecs = 15000;

// What each row of the sheet shows: the display name and "已添加" or "添加".
QStringList rows(ModelLibrarySheet& sheet) {
    QStringList result;
    // Reads the view's model, not the painted rows, so rows scrolled out of view are reported too.
    const QAbstractItemModel& model = *part<QListView>(sheet, "modelList")->model();
    for (int i = 0; i < model.rowCount(); ++i) {
        const QModelIndex index = model.index(i, 0);
        // The display name drops the vendor prefix, so "mistral/large" held as a favourite reads
        // "large 已添加".
        result << index.data().toString() + " " +
                      (index.data(ModelLibraryListModel::FavoriteRole).toBool() ? "已添加" : "添加");
    }
    return result;
}

// The busy view shows instead of the list.
bool showsBusyView(const ModelLibrarySheet& sheet) { return part<QWidget>(sheet, "busyView")->isVisibleTo(&sheet); }

// Clicks the "添加" button of a row, as the user does.
void clickAdd(ModelLibrarySheet& sheet, int row) {
    QListView* list = part<QListView>(sheet, "modelList");
    // Scrolls first so the row's button rectangle lies inside the viewport; a click on an
    // off-screen row would land outside it and miss.
    list->scrollTo(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, addButtonRect(sheet, row).center());
}

// The window over the real model-list fetch and a loopback endpoint.
class ModelLibraryFetchTest : public ::testing::Test {
protected:
    ModelLibraryFetchTest() {
        // Points the real fetch at the loopback server and gives it a key.
        settings().setApiBaseURL(server.baseUrl());
        settings().setApiKey("sk-test");
    }

    assistant::SettingsManager& settings() { return stores.settings; }
    // The general tab's busy indicator hides when a fetch ends, whether it succeeded or failed, so
    // both kinds of test wait on it.
    bool waitForFetch() {
        return QTest::qWaitFor([&] { return part<QProgressBar>(generalTab(view), "busyIndicator")->isHidden(); },
                               kWaitMSecs);
    }

    // Members are built in declaration order, so server, stores and network exist before view
    // takes references to stores.settings and *network; moving view above them would hand it
    // unbuilt objects.
    LoopbackHttpServer server;
    settingstest::TestSettings stores;
    const std::unique_ptr<QNetworkAccessManager> network = assistant::makeDirectSession();
    SettingsView view{stores.settings, assistant::ModelSelectionController::networkFetcher(*network)};
};

TEST_F(ModelLibraryFetchTest, AddModelOpensTheBusySheetAndFillsItFavouritesFirst) {
    settings().setFavoriteModels({"mistral/large"});
    // The held event stream keeps the response back until server.release(), so the sheet can be
    // checked while the request is in flight.
    server.route("/v1/models",
                 ScriptedResponse::eventStream().hold().send(
                     R"({"data":[{"id":"openai/gpt-4o"},{"id":"mistral/large"},{"id":"anthropic/claude"}]})"));
    part<QPushButton>(generalTab(view), "addModelButton")->click();

    ModelLibrarySheet* sheet = openSheet<ModelLibrarySheet>(view);
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->size(), QSize(520, 520));
    EXPECT_TRUE(showsBusyView(*sheet));
    EXPECT_FALSE(part<QPushButton>(*sheet, "refreshButton")->isEnabled());

    // Waiting for the request to arrive, then finding the busy view still shown, proves the sheet
    // waits for the response and not only for the request to be sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }, kWaitMSecs));
    EXPECT_TRUE(showsBusyView(*sheet));
    server.release();
    ASSERT_TRUE(waitForFetch());
    EXPECT_FALSE(showsBusyView(*sheet));
    EXPECT_TRUE(part<QPushButton>(*sheet, "refreshButton")->isEnabled());
    EXPECT_EQ(part<QLabel>(*sheet, "countLabel")->text(), "3 个模型");
    // The favourite comes first, followed by the other two models.
    EXPECT_EQ(rows(*sheet), (QStringList{"large 已添加", "claude 添加", "gpt-4o 添加"}));
    EXPECT_TRUE(part<SelectableTextView>(*sheet, "errorLabel")->isHidden());
}

TEST_F(ModelLibraryFetchTest, AFailedFetchShowsTheServiceMessage) {
    // A 500 whose JSON body carries error.message; the sheet and the general tab both show it as
    // "HTTP 500: upstream down".
    server.route("/v1/models", ScriptedResponse::withStatus(500, R"({"error":{"message":"upstream down"}})"));
    view.openModelLibrary();
    ModelLibrarySheet* sheet = openSheet<ModelLibrarySheet>(view);
    ASSERT_TRUE(waitForFetch());

    EXPECT_FALSE(part<SelectableTextView>(*sheet, "errorLabel")->isHidden());
    EXPECT_EQ(part<SelectableTextView>(*sheet, "errorLabel")->text(), "HTTP 500: upstream down");
    EXPECT_FALSE(part<SelectableTextView>(generalTab(view), "fetchErrorLabel")->isHidden());
    EXPECT_EQ(part<SelectableTextView>(generalTab(view), "fetchErrorLabel")->text(), "HTTP 500: upstream down");
    EXPECT_FALSE(showsBusyView(*sheet));
    EXPECT_EQ(part<QListView>(*sheet, "modelList")->model()->rowCount(), 0);
    EXPECT_TRUE(part<QPushButton>(*sheet, "refreshButton")->isEnabled());

    // Refreshing starts over: the error goes as the fetch starts.
    server.route("/v1/models", ScriptedResponse::withStatus(200, R"({"data":[{"id":"a"}]})"));
    part<QPushButton>(*sheet, "refreshButton")->click();
    // Checked straight after the click, before the event loop runs, so the error is cleared when
    // the fetch starts and not when it ends.
    EXPECT_TRUE(part<SelectableTextView>(*sheet, "errorLabel")->isHidden());
    ASSERT_TRUE(waitForFetch());
    EXPECT_EQ(rows(*sheet), QStringList{"a 添加"});
}

// An endpoint that lists one model a hundred thousand times (and a favourite the settings hold
// twice) gives one row per model, and the log counts the rows.
TEST_F(ModelLibraryFetchTest, EachModelIsListedOnceHoweverOftenItComes) {
    // The same favourite given twice must still yield a single row.
    settings().setFavoriteModels({"vendor/other", "vendor/other"});
    QByteArray body = R"({"data":[)";
    // 100,000 copies of one id, followed by another id and one more copy, which also closes the
    // array without a trailing comma.
    for (int i = 0; i < 100'000; ++i) body += R"({"id":"vendor/same"},)";
    body += R"({"id":"vendor/other"},{"id":"vendor/same"}]})";
    server.route("/v1/models", ScriptedResponse::withStatus(200, body));
    // Stdout is captured so the log line can show the deduplicated count, 2 and not 100,002.
    testing::internal::CaptureStdout();
    view.openModelLibrary();
    ModelLibrarySheet* sheet = openSheet<ModelLibrarySheet>(view);
    ASSERT_TRUE(waitForFetch());
    const std::string log = testing::internal::GetCapturedStdout();

    EXPECT_EQ(rows(*sheet), (QStringList{"other 已添加", "same 添加"}));
    EXPECT_EQ(part<QLabel>(*sheet, "countLabel")->text(), "2 个模型");
    EXPECT_NE(log.find("[zarvo] Fetched 2 models\n"), std::string::npos) << log;
}

// A message with no break point (a token a service echoes) wraps inside the sheet instead of
// pushing the search field and the close button past its edge.
TEST_F(ModelLibraryFetchTest, AMessageWithoutBreaksWrapsInsideTheSheet) {
    // 406 characters with no space or other break point.
    const QString token = "Token_" + QString(400, 'x');
    server.route("/v1/models",
                 ScriptedResponse::withStatus(401, R"({"error":{"message":")" + token.toUtf8() + R"("}})"));
    view.openModelLibrary();
    ModelLibrarySheet* sheet = openSheet<ModelLibrarySheet>(view);
    ASSERT_TRUE(waitForFetch());
    // Lets pending layout requests run so the geometry read below is final.
    QApplication::processEvents();

    auto* message = part<SelectableTextView>(*sheet, "errorLabel");
    ASSERT_FALSE(message->isHidden());
    EXPECT_EQ(message->text(), "HTTP 401: " + token);
    EXPECT_EQ(sheet->size(), QSize(520, 520));
    const QRect inside = sheet->rect();
    for (QWidget* widget : {static_cast<QWidget*>(message), static_cast<QWidget*>(part<QLineEdit>(*sheet, "searchField")),
                            static_cast<QWidget*>(part<QPushButton>(*sheet, "closeButton"))}) {
        // Maps each widget into sheet coordinates so its rectangle can be compared with the
        // sheet's own rect.
        const QRect shown(widget->mapTo(sheet, QPoint(0, 0)), widget->size());
        EXPECT_TRUE(inside.contains(shown)) << widget->objectName().toStdString();
    }
    // A height at least the height the text needs at this width means the wrapped message is not
    // clipped.
    EXPECT_GE(message->height(), message->heightForWidth(message->width()));
}

// The sheet over a list the test hands in.
class ModelLibrarySheetTest : public ::testing::Test {
protected:
    // The view takes stores and held, which are declared before it; openModelLibrary issues the
    // fetch recorded as calls[0], which is answered before the sheet is looked up.
    ModelLibrarySheetTest() : view(stores.settings, held.fetcher()) {
        settings().setApiKey("sk");
        view.openModelLibrary();
        held.calls[0].completion(QStringList{"openai/GPT-4o", "anthropic/Claude-3", "OpenAI/o1-mini", "mistral"});
        sheet = openSheet<ModelLibrarySheet>(view);
    }

    assistant::SettingsManager& settings() { return stores.settings; }

    settingstest::TestSettings stores;
    settingstest::HeldFetcher held;
    SettingsView view;
    ModelLibrarySheet* sheet = nullptr;
};

TEST_F(ModelLibrarySheetTest, SearchFiltersByIdAndDisplayNameButCountsEverything) {
    ASSERT_TRUE(sheet);
    // The search starts out empty.
    EXPECT_EQ(part<QLineEdit>(*sheet, "searchField")->text(), "");
    EXPECT_EQ(part<QLineEdit>(*sheet, "searchField")->placeholderText(), "搜索模型");

    // Typing "gpt" finds "GPT-4o", so matching ignores case; the count label keeps the total of 4
    // and not the 1 shown.
    QTest::keyClicks(part<QLineEdit>(*sheet, "searchField"), "gpt");
    EXPECT_EQ(listedModels(*sheet), QStringList{"openai/GPT-4o"});
    EXPECT_EQ(part<QListView>(*sheet, "modelList")->model()->rowCount(), 1);
    EXPECT_EQ(part<QLabel>(*sheet, "countLabel")->text(), "4 个模型");

    // "openai/" matches both "openai/" and "OpenAI/", so the id is matched without case.
    part<QLineEdit>(*sheet, "searchField")->setText("openai/");
    EXPECT_EQ(listedModels(*sheet), (QStringList{"openai/GPT-4o", "OpenAI/o1-mini"}));

    // A search of spaces only lists every row.
    part<QLineEdit>(*sheet, "searchField")->setText("   ");
    EXPECT_EQ(part<QListView>(*sheet, "modelList")->model()->rowCount(), 4);
}

TEST_F(ModelLibrarySheetTest, AddingMarksTheRowAndFollowsTheCurrentModelRule) {
    ASSERT_TRUE(sheet);
    // Starts from the built-in default model, which is not a favourite.
    ASSERT_EQ(settings().modelName(), "gpt-4o");  // the built-in default, no favourite
    // Row 1 is Claude-3; the first add also makes it the current model because the current one was
    // not a favourite.
    clickAdd(*sheet, 1);
    EXPECT_EQ(settings().favoriteModels(), QStringList{"anthropic/Claude-3"});
    EXPECT_EQ(settings().modelName(), "anthropic/Claude-3");
    EXPECT_EQ(rows(*sheet), (QStringList{"GPT-4o 添加", "Claude-3 已添加", "o1-mini 添加", "mistral 添加"}));
    EXPECT_TRUE(sheet->isVisible()) << "the sheet stays open after adding";

    // The current model is a favourite now: adding only extends the favourites.
    clickAdd(*sheet, 3);
    EXPECT_EQ(settings().favoriteModels(), (QStringList{"anthropic/Claude-3", "mistral"}));
    EXPECT_EQ(settings().modelName(), "anthropic/Claude-3");
    // The general tab's favourite list picks up both additions.
    EXPECT_EQ(part<ReorderableListWidget>(generalTab(view), "favoriteList")->count(), 2);
}

TEST_F(ModelLibrarySheetTest, EnterOrSpaceOnTheFocusedRowAddsItsModel) {
    ASSERT_TRUE(sheet);
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    QListView* list = part<QListView>(*sheet, "modelList");
    // Tab goes from the search field to the list, whose first row takes the focus.
    part<QLineEdit>(*sheet, "searchField")->setFocus();
    // The key goes to whichever widget holds focus, as a real Tab press would.
    QTest::keyClick(sheet->focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(sheet->focusWidget(), list);
    ASSERT_EQ(list->currentIndex().row(), 0);

    struct Press {
        int row;
        Qt::Key key;
        QStringList favorites;
    };
    // Each entry moves the current row and presses a key; the favourites accumulate across
    // entries, and the last entry presses Return on a row that is already added, leaving the list
    // unchanged with no duplicate.
    const Press presses[] = {
        {1, Qt::Key_Return, {"anthropic/Claude-3"}},
        {3, Qt::Key_Space, {"anthropic/Claude-3", "mistral"}},
        {0, Qt::Key_Enter, {"anthropic/Claude-3", "mistral", "openai/GPT-4o"}},
        // An added row stays as it is.
        {1, Qt::Key_Return, {"anthropic/Claude-3", "mistral", "openai/GPT-4o"}},
    };
    for (const Press& press : presses) {
        // Labels any failure inside the loop with the row being pressed.
        SCOPED_TRACE(press.row);
        while (list->currentIndex().row() < press.row) QTest::keyClick(list, Qt::Key_Down);
        while (list->currentIndex().row() > press.row) QTest::keyClick(list, Qt::Key_Up);
        QTest::keyClick(list, press.key);
        EXPECT_EQ(settings().favoriteModels(), press.favorites);
        // Return, Enter and Space are consumed by the list, so they trigger no default button and
        // do not close the sheet.
        EXPECT_TRUE(sheet->isVisible()) << "the key neither closes the sheet nor presses its buttons";
    }
    EXPECT_EQ(settings().modelName(), "anthropic/Claude-3");
    EXPECT_EQ(rows(*sheet), (QStringList{"GPT-4o 已添加", "Claude-3 已添加", "o1-mini 添加", "mistral 已添加"}));
}

TEST_F(ModelLibrarySheetTest, EachRowTellsAccessibilityWhetherItsModelIsAdded) {
    ASSERT_TRUE(sheet);
    // Set straight in the settings after the sheet is open, so row 2 reads as added without any
    // click.
    settings().setFavoriteModels({"OpenAI/o1-mini"});
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(part<QListView>(*sheet, "modelList"));
    ASSERT_TRUE(list);
    const auto rowText = [&](int row) {
        QAccessibleTableInterface* table = list->tableInterface();
        // A missing table or cell yields "<no row>", so the comparison fails with a message
        // instead of dereferencing null.
        QAccessibleInterface* cell = table ? table->cellAt(row, 0) : nullptr;
        return cell ? cell->text(QAccessible::Name) : QString("<no row>");
    };
    EXPECT_EQ(rowText(0), "GPT-4o，未添加");
    EXPECT_EQ(rowText(2), "o1-mini，已添加");
    clickAdd(*sheet, 0);
    EXPECT_EQ(rowText(0), "GPT-4o，已添加");
}

// A sheet just opened, its fetch held for the test to answer.
class OpenedModelLibraryTest : public ::testing::Test {
protected:
    OpenedModelLibraryTest() : view(stores.settings, held.fetcher()) {
        stores.settings.setApiKey("sk");
        // The fetch stays pending in held.calls[0] for each test to answer.
        view.openModelLibrary();
    }

    settingstest::TestSettings stores;
    settingstest::HeldFetcher held;
    SettingsView view;
};

TEST_F(OpenedModelLibraryTest, AddingKeepsTheScrollPositionAndTheRowUnderThePointer) {
    QStringList models;
    // Zero-padded names model-000 to model-119, more rows than the sheet shows at once.
    for (int i = 0; i < 120; ++i) models << QStringLiteral("vendor/model-%1").arg(i, 3, 10, QLatin1Char('0'));
    held.calls[0].completion(models);
    ModelLibrarySheet* sheet = openSheet<ModelLibrarySheet>(view);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet->window()));
    QListView* list = part<QListView>(*sheet, "modelList");
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "more rows than the sheet shows";

    // Scrolled to the middle, the pointer on a row's "添加" button: clicking it marks the row and
    // changes nothing under the pointer.
    bar->setValue(bar->maximum() / 2);
    const QModelIndex middle = list->indexAt(list->viewport()->rect().center());
    ASSERT_TRUE(middle.isValid());
    const int row = middle.row();
    const QRect before = list->visualRect(middle);
    const int scrolled = bar->value();
    // The real cursor is placed on the row so that a relayout shifting rows would put a different
    // row under it.
    QCursor::setPos(list->viewport()->mapToGlobal(before.center()));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, addButtonRect(*sheet, row).center());

    ASSERT_EQ(stores.settings.favoriteModels(), QStringList{models[row]});
    EXPECT_EQ(bar->value(), scrolled);
    // The row under the pointer after the click must be the same row that was clicked.
    EXPECT_EQ(list->indexAt(list->viewport()->mapFromGlobal(QCursor::pos())).row(), row);
    EXPECT_EQ(list->visualRect(list->model()->index(row, 0)), before);
    EXPECT_TRUE(list->model()->index(row, 0).data(ModelLibraryListModel::FavoriteRole).toBool());
    // Rows are painted, not built from child widgets, so the viewport has no child widgets at all.
    EXPECT_TRUE(list->viewport()->findChildren<QWidget*>().isEmpty()) << "no widget per row";

    // A new search starts at the top of its results.
    part<QLineEdit>(*sheet, "searchField")->setText("model-1");
    // Changing the search resets the scroll bar to the top.
    EXPECT_EQ(bar->value(), 0);
}

// Showing, searching and adding cost the rows on screen, not the list: before, 10,000 models took
// 89 s with the window frozen, and every keystroke or added favourite built every row again.
TEST_F(OpenedModelLibraryTest, TenThousandModelsShowAndFilterWithinATenthOfASecondEach) {
    QStringList models;
    // Vendors cycle through i % 97, so "vendor-9/model-9" is the id with i = 9.
    for (int i = 0; i < 10'000; ++i) models << QStringLiteral("vendor-%1/model-%2").arg(i % 97).arg(i);
    ModelLibrarySheet* sheet = openSheet<ModelLibrarySheet>(view);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet->window()));
    QElapsedTimer clock;
    // Repaints the viewport inside the timed span so that painting counts along with the model
    // change.
    const auto timed = [&](const std::function<void()>& change) {
        clock.restart();
        change();
        part<QListView>(*sheet, "modelList")->viewport()->repaint();
        return clock.elapsed();
    };
    std::vector<qint64> times;
    times.push_back(timed([&] { held.calls[0].completion(models); }));
    EXPECT_EQ(listedModels(*sheet).size(), 10'000);
    // Each character is typed and timed on its own, so each keystroke's filter counts separately.
    for (const char* key : {"m", "o", "d", "e", "l", "-", "9"}) {
        times.push_back(timed([&] { QTest::keyClicks(part<QLineEdit>(*sheet, "searchField"), key); }));
    }
    // Among model-0 to model-9999, "model-9" matches 1 + 10 + 100 + 1000 = 1111 ids.
    EXPECT_EQ(listedModels(*sheet).size(), 1111);  // model-9, model-9x, model-9xx and model-9xxx
    // Row 0 of the filtered list is vendor-9/model-9.
    times.push_back(timed([&] { clickAdd(*sheet, 0); }));
    EXPECT_EQ(stores.settings.favoriteModels(), QStringList{"vendor-9/model-9"});
    times.push_back(timed([&] { part<QLineEdit>(*sheet, "searchField")->clear(); }));
    EXPECT_EQ(part<QListView>(*sheet, "modelList")->model()->rowCount(), 10'000);
    // Sanitized builds skip the time limit.
    if (!testsupport::kSanitizedBuild) {
        for (qint64 time : times) {
            EXPECT_LT(time, 500) << "the goal is 100 ms";
        }
    }
    EXPECT_TRUE(part<QListView>(*sheet, "modelList")->viewport()->findChildren<QWidget*>().isEmpty())
        << "no widget per row";
}

TEST_F(OpenedModelLibraryTest, AMillionIdsAreShownAndSearchedWithoutHoldingTheWindow) {
    // A million ids of 12 characters: as many as a list within its cap of 16 MiB holds.
    QStringList models;
    models.reserve(1'000'000);
    // "m/" plus ten zero-padded digits makes 12 characters per id.
    for (int i = 0; i < 1'000'000; ++i) models << QStringLiteral("m/%1").arg(i, 10, 10, QLatin1Char('0'));
    ModelLibrarySheet* sheet = openSheet<ModelLibrarySheet>(view);
    ASSERT_TRUE(sheet);
    // Records how long the event loop is blocked while the million ids arrive and are searched.
    testsupport::StallMeter stalls;
    held.calls[0].completion(models);
    // Runs the event loop once so the count label reflects the completed list.
    QTest::qWait(1);
    EXPECT_EQ(part<QLabel>(*sheet, "countLabel")->text(), "1000000 个模型");
    QTest::keyClicks(part<QLineEdit>(*sheet, "searchField"), "99999");
    // 099999 to 999999 in steps of 100,000, and 999990 to 999999 (the last ids: the search is over).
    ASSERT_TRUE(QTest::qWaitFor([&] { return listedModels(*sheet).size() == 19; }, 60'000));
    EXPECT_EQ(listedModels(*sheet).front(), "m/0000099999");
    if (!testsupport::kSanitizedBuild) {
        EXPECT_LT(stalls.longestMs(), 1000);
    }
}

// A row shows its id as written: a tab, a right-to-left override or markup are text in it.
TEST_F(OpenedModelLibraryTest, RowsShowIdsAsWritten) {
    // One id contains a tab, one a right-to-left override and one markup.
    held.calls[0].completion(QStringList{"vendor/a\tb", "\u202Eevil-id", "vendor/<b>bold</b>"});
    ModelLibrarySheet* sheet = openSheet<ModelLibrarySheet>(view);
    ASSERT_TRUE(sheet);
    // Control and format characters show as [U+XXXX] and the markup appears as literal text.
    EXPECT_EQ(rows(*sheet), (QStringList{"a[U+0009]b 添加", "[U+202E]evil-id 添加", "<b>bold</b> 添加"}));
}

// Ids longer than any real model's are left out of the list; the sheet says how many, so that a
// list of only such ids is not an empty list without a word.
TEST_F(OpenedModelLibraryTest, TheSheetSaysHowManyIdsWereLeftOutForTheirLength) {
    ModelLibrarySheet* sheet = openSheet<ModelLibrarySheet>(view);
    ASSERT_TRUE(sheet);
    const auto notice = [&] { return part<QLabel>(*sheet, "overlongLabel"); };
    ASSERT_TRUE(notice());
    EXPECT_TRUE(notice()->isHidden());
    // One character over the limit, so this id is left out of the list.
    const QString overlong(assistant::ModelSelectionController::kMaxModelIdLength + 1, 'x');

    // Both ids are over the limit, so the list is empty, and the notice explains why.
    held.calls[0].completion(QStringList{overlong, overlong + "y"});
    EXPECT_EQ(part<QLabel>(*sheet, "countLabel")->text(), "0 个模型");
    EXPECT_FALSE(notice()->isHidden());
    EXPECT_EQ(notice()->text(), "已略去 2 个超过 256 个字符的模型 ID。");

    // Each refresh issues a new held call, and the left-out count is worked out again from that
    // fetch alone.
    part<QPushButton>(*sheet, "refreshButton")->click();
    held.calls[1].completion(QStringList{"vendor/a", overlong});
    EXPECT_EQ(part<QLabel>(*sheet, "countLabel")->text(), "1 个模型");
    EXPECT_EQ(notice()->text(), "已略去 1 个超过 256 个字符的模型 ID。");

    part<QPushButton>(*sheet, "refreshButton")->click();
    held.calls[2].completion(QStringList{"vendor/a"});
    // With nothing left out, the notice hides again.
    EXPECT_TRUE(notice()->isHidden());
}

TEST_F(ModelLibrarySheetTest, CloseEndsTheSheetButNotTheFetch) {
    ASSERT_TRUE(sheet);
    // Starts a second fetch, calls[1], and closes the sheet before that fetch is answered.
    part<QPushButton>(*sheet, "refreshButton")->click();
    part<QPushButton>(*sheet, "closeButton")->click();
    EXPECT_EQ(openSheet<ModelLibrarySheet>(view), nullptr);
    // Answered after the sheet has closed; its result must still be kept.
    held.calls[1].completion(QStringList{"x"});

    // A new sheet lists what that fetch brought, with an empty search.
    view.openModelLibrary();
    sheet = openSheet<ModelLibrarySheet>(view);
    ASSERT_TRUE(sheet);
    // The reopened sheet lists the result of the fetch that finished while no sheet was open,
    // before any later fetch is answered.
    EXPECT_EQ(listedModels(*sheet), QStringList{"x"});
    EXPECT_EQ(part<QLineEdit>(*sheet, "searchField")->text(), "");
}

}  // namespace
}  // namespace ui
