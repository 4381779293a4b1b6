#pragma once

#include <QFile>
#include <QTemporaryDir>

#include "scopedenvironment.h"

// A machine with neither a browser nor a mail program, for as long as it
// lives: the desktop finds no program on the search path, and the user named
// none.
class CNoDesktopPrograms
{
public:
    CNoDesktopPrograms()
    {
        m_environment.set("PATH", QFile::encodeName(m_emptyFolder.path()));
        m_environment.unset("BROWSER");
        m_environment.unset("DEFAULT_BROWSER");
    }

private:
    QTemporaryDir m_emptyFolder;
    CScopedEnvironment m_environment;
};
