#pragma once

#include <QByteArray>

#include <optional>

// While it lives, an environment variable has the given value, or is unset
// when the value is absent; when it goes, the variable is as it was before,
// unset again if it was unset.
class EnvironmentOverride {
public:
    EnvironmentOverride(const char* name, std::optional<QByteArray> value);
    ~EnvironmentOverride();

    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

    // Changes the value while the override lives; absent unsets the variable.
    void set(const std::optional<QByteArray>& value);

private:
    QByteArray m_name;
    std::optional<QByteArray> m_saved;
};
