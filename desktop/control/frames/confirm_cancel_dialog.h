// The question a running function asks before it is cancelled, in the program: a modeless dialog
// with the function's title and question. Yes confirms and presses the function's Finish again,
// which then passes (and logs the cancel); No leaves the function running. The dialog goes with
// its confirmation: a function that ends while it is open takes its question with it.
#pragma once

#include <QDialog>

#include "desktop/control/confirm_monitor.h"

class QLabel;

class CCalibConfirmCancelDlg : public QDialog {
public:
    CCalibConfirmCancelDlg(CCalibConfirmCancel& owner, QWidget* parent);
    ~CCalibConfirmCancelDlg() override;
    CCalibConfirmCancelDlg(const CCalibConfirmCancelDlg&) = delete;
    CCalibConfirmCancelDlg& operator=(const CCalibConfirmCancelDlg&) = delete;

    QLabel* Question() const { return m_pQuestion; }
    // The confirmation closes the dialog: it no longer answers to it.
    void Forget() { m_pOwner = nullptr; }

private:
    CCalibConfirmCancel* m_pOwner;
    QLabel* m_pQuestion = nullptr;
};

// The hooks that show the dialog over the window the confirmation names (the main window when
// none).
CCalibConfirmCancel::SDialogHooks ConfirmCancelDialogHooks();
