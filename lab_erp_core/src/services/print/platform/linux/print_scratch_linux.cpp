#include "services/print/print_scratch.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

PrintScratchFolder makePrintScratchFolder() {
  // mkdtemp makes the folder with mode 0700 and fails rather than reuse an
  // existing name.
  QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/qor_print_XXXXXX"));
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return {QFile::decodeName(pattern), true};
}
