#include "services/platform/user_folders.h"

// Windows sets APPDATA and USERPROFILE for every user session; when a program
// is started without them, the current folder is the documented last resort,
// so there is no further fallback here.
namespace UserFolders {

QString environmentFolder(const char *name) { return qEnvironmentVariable(name); }
QString appDataFallback() { return {}; }
QString userProfileFallback() { return {}; }
QString documentsFallback() { return {}; }

} // namespace UserFolders
