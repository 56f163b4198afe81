#include "services/print/print_scratch.h"

#include <QDir>

// The temporary folder on Windows lies in the user's own profile.
PrintScratchFolder makePrintScratchFolder() { return {QDir::tempPath(), false}; }
