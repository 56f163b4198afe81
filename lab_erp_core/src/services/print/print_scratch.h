#pragma once
// Where a browser print keeps its temporary page and profile folder.
#include <QString>

struct PrintScratchFolder {
  QString path;           // empty when no folder could be had
  bool ownFolder = false; // made for this print alone: removed, with its contents, afterwards
};

// On Linux a fresh folder only the user can enter (mode 0700) inside the
// shared temporary folder, so nobody else can plant or swap the page or the
// profile; on Windows the per-user temporary folder itself.
PrintScratchFolder makePrintScratchFolder();
