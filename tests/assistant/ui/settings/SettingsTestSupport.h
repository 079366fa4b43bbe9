// What the settings window tests share: settings over in-memory stores, a fetcher the test answers
// by hand, and access to the window's parts by their object names and to the rows of its lists.
#pragma once

#include "assistant/settings/ModelSelectionController.h"
#include "assistant/settings/SettingsManager.h"
#include "assistant/ui/settings/GeneralSettingsTab.h"
#include "assistant/ui/settings/ModelLibraryListModel.h"
#include "assistant/ui/settings/ModelLibraryRowDelegate.h"
#include "assistant/ui/settings/ModelLibrarySheet.h"
#include "assistant/ui/settings/SettingsView.h"
#include "tests/support/HeldModelListFetcher.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WidgetParts.h"
#include "tests/support/platform/InMemoryDefaultsStore.h"
#include "tests/support/platform/InMemoryKeychainStore.h"

#include <QListView>
#include <QListWidget>

namespace ui::settingstest {

/// Settings of their own, starting from the built-in defaults with no key.
struct TestSettings {
    platform::InMemoryDefaultsStore defaults;
    platform::InMemoryKeychainStore keychain;
    assistant::SettingsManager settings{defaults, keychain};
};

using HeldFetcher = testsupport::HeldModelListFetcher;

using testsupport::part;

inline GeneralSettingsTab& generalTab(const SettingsView& view) {
    return *part<GeneralSettingsTab>(view, "generalTab");
}

/// The sheet of type `T` open over `view`, or nullptr (a closed sheet stays hidden until it is deleted).
template <typename T>
T* openSheet(const SettingsView& view) {
    for (T* sheet : view.findChildren<T*>()) {
        if (sheet->isVisible()) return sheet;
    }
    return nullptr;
}

/// The ids the model library lists, in order.
inline QStringList listedModels(const ModelLibrarySheet& sheet) {
    const QAbstractItemModel& model = *part<QListView>(sheet, "modelList")->model();
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row) {
        ids << model.index(row, 0).data(ModelLibraryListModel::IdRole).toString();
    }
    return ids;
}

/// Where the "添加" button of a row of the model library stands in the list's viewport.
inline QRect addButtonRect(const ModelLibrarySheet& sheet, int row) {
    const QListView& list = *part<QListView>(sheet, "modelList");
    const auto& delegate = *qobject_cast<ModelLibraryRowDelegate*>(list.itemDelegate());
    return delegate.addButtonRect(list.visualRect(list.model()->index(row, 0)));
}

/// The widget of row `row`, and a child of it by object name.
inline QWidget* rowWidget(QListWidget* list, int row) { return list->itemWidget(list->item(row)); }

template <typename T>
T* rowChild(QListWidget* list, int row, const char* name) {
    QWidget* widget = rowWidget(list, row);
    return widget ? widget->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

}  // namespace ui::settingstest
