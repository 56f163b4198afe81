#pragma once
// Folders that stand in for the Windows profile variables where the system
// does not set them. Windows always sets APPDATA and USERPROFILE; on other
// systems the user's configuration folder and home folder take their place,
// so the program never scatters files into whatever folder it was started in.
#include <QString>

namespace UserFolders {

// The value of the environment variable `name`, or an empty text when it is
// unset or empty.
QString environmentFolder(const char *name);

// The folder used in place of %APPDATA% when it is unset: the user's
// configuration folder ($XDG_CONFIG_HOME, else ~/.config) on Linux; empty on
// Windows.
QString appDataFallback();

// The folder used in place of %USERPROFILE% when it is unset: the home folder
// on Linux; empty on Windows.
QString userProfileFallback();

// The folder used in place of %USERPROFILE%\Documents when USERPROFILE is
// unset: the user's documents folder (XDG_DOCUMENTS_DIR, else ~/Documents) on
// Linux; empty on Windows, where the current folder is the last resort.
QString documentsFallback();

} // namespace UserFolders
