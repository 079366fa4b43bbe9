// The defaults store of the running program: one JSON object in one file.
//
// Each value is kept in its plain JSON form: a string, a Boolean, a number, an array of strings, or,
// for raw bytes, an object {"base64": "..."}. Keys the program does not know are kept as they are.
// The file is replaced atomically on every change, so a crash mid-write leaves the old file or the
// new one, never a torn one. A file that cannot be read as a JSON object reads as empty and is left
// untouched until a value is set.
#pragma once

#include "platform/DefaultsStore.h"

#include <memory>

namespace platform {

class JsonFileDefaultsStore final : public DefaultsStore {
public:
    /// Loads the file at `filePath` (which need not exist yet).
    explicit JsonFileDefaultsStore(QString filePath);
    ~JsonFileDefaultsStore() override;

    /// "$XDG_CONFIG_HOME/zarvo/settings.json", or "~/.config/zarvo/settings.json" when that variable
    /// is unset, empty or not an absolute path.
    static QString standardFilePath();

    const QString& filePath() const { return filePath_; }

    std::optional<DefaultsValue> value(const QString& key) const override;
    void setValue(const QString& key, const DefaultsValue& value) override;
    void removeValue(const QString& key) override;
    QStringList keys() const override;

private:
    struct Values;

    void save() const;

    QString filePath_;
    std::unique_ptr<Values> values_;
};

}  // namespace platform
