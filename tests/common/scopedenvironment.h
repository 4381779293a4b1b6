#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// Environment variables changed for as long as this lives, each put back as
// it was at the end: its old value, or unset when it was not set before.
class CScopedEnvironment
{
public:
    CScopedEnvironment() = default;
    CScopedEnvironment(const CScopedEnvironment &) = delete;
    CScopedEnvironment &operator=(const CScopedEnvironment &) = delete;

    ~CScopedEnvironment()
    {
        // The earliest saved value of a name is its value before any change.
        for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
            if (it->second.isNull()) {
                qunsetenv(it->first.constData());
            } else {
                qputenv(it->first.constData(), it->second);
            }
        }
    }

    void set(const char *name, const QByteArray &value)
    {
        save(name);
        qputenv(name, value);
    }

    void unset(const char *name)
    {
        save(name);
        qunsetenv(name);
    }

private:
    void save(const char *name)
    {
        m_saved.append({QByteArray(name), qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray()});
    }

    QList<QPair<QByteArray, QByteArray>> m_saved;
};
