// What a request to end the program (SIGTERM, Ctrl-C) does in a run without dialogs, where the
// question about unsaved changes has only the safe answer (Cancel): each unsaved document is kept
// as a recovery copy, so the close sequence can go on without losing the changes, and its own
// file stays as it was on disk.
#pragma once

#include <QString>
#include <QStringList>

class CMainFrameBase;

struct SUnsavedOutcome {
    QStringList kept;     // the recovery copies written
    QStringList notKept;  // documents whose copy could not be written (still modified)
    QStringList dropped;  // documents whose changes were given up
};

// Writes the record of every modified top-level container of the frame into `folder` under its
// own file name (made unique) and marks it saved. A container whose copy fails stays modified, so
// the close is refused, unless `dropUnkept`: then its changes are given up (the second request to
// end).
SUnsavedOutcome KeepUnsavedDocuments(CMainFrameBase& frame, const QString& folder, bool dropUnkept);

// A free name for `fileName` in `folder`: the name itself, else "stem-N.ext".
QString RecoveryPath(const QString& folder, const QString& fileName);
