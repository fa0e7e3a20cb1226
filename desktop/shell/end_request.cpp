#include "desktop/shell/end_request.h"

#include <QDir>
#include <QFileInfo>

#include "desktop/shell/main_frame.h"
#include "desktop/shell/shell_document.h"

QString RecoveryPath(const QString& folder, const QString& fileName) {
    const QFileInfo info(fileName.isEmpty() ? QStringLiteral("Untitled") : fileName);
    const QString stem = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : '.' + info.suffix();
    QString path = folder + '/' + stem + suffix;
    for (int n = 1; QFileInfo::exists(path); ++n) {
        path = QStringLiteral("%1/%2-%3%4").arg(folder, stem).arg(n).arg(suffix);
    }
    return path;
}

SUnsavedOutcome KeepUnsavedDocuments(CMainFrameBase& frame, const QString& folder,
                                     bool dropUnkept) {
    SUnsavedOutcome outcome;
    for (CDocumentWindow* w : frame.OpenContainers()) {
        CShellDocument* document = w->Document();
        if (!document || !document->IsModified()) {
            continue;
        }
        const QString own = document->GetFilePath().ToQString();
        const QString copy = RecoveryPath(folder, QFileInfo(own).fileName());
        if (QDir().mkpath(folder) && document->SaveAs(CStr::FromQString(copy))) {
            document->SetModified(false);
            w->UpdateTitle();
            outcome.kept << copy;
        } else if (dropUnkept) {
            document->SetModified(false);
            outcome.dropped << own;
        } else {
            outcome.notKept << own;
        }
    }
    return outcome;
}
