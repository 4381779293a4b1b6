#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

// A machine with neither a browser nor a mail program, for as long as it
// lives: the desktop finds no program on the search path, and the user named
// none.
class CNoDesktopPrograms
{
public:
    CNoDesktopPrograms()
    {
        for (const char *name : kNames) {
            m_saved << (qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
        }
        qputenv("PATH", QFile::encodeName(m_emptyFolder.path()));
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
    }
    ~CNoDesktopPrograms()
    {
        for (int i = 0; i < m_saved.size(); ++i) {
            if (m_saved.at(i).isNull()) {
                qunsetenv(kNames[i]);
            } else {
                qputenv(kNames[i], m_saved.at(i));
            }
        }
    }

private:
    static constexpr const char *kNames[] = {"PATH", "BROWSER", "DEFAULT_BROWSER"};
    QTemporaryDir m_emptyFolder;
    QList<QByteArray> m_saved;
};
