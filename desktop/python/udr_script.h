// One run of a user's script on the Python host: the module "qvx" is compiled afresh, given the
// output lists and the sample's parameters, the script runs in its namespace, and what it left in
// the lists is read back, every value checked for its type, into the run's sub-report and its two
// control sets. A failed run leaves its traceback as the error text and as an error output.
#pragma once

#include <memory>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/python/py_manager.h"
#include "desktop/python/udr_control_set.h"
#include "desktop/python/udr_sub_report.h"

typedef struct _object PyObject;

enum EUDRScriptMessage : unsigned {
    kMsgUDRErrorOutputTitle = 3070,
};

class CUDRScript : public CPyScriptBase {
public:
    // The script's name labels its lines in tracebacks and in the type checks' messages.
    CUDRScript(std::shared_ptr<CUDRSubReport> subReport, const CStr& titlePrefix,
               const CStr& scriptText, const CStr& scriptName = CStr(u"script"));

    bool Run() override;
    void OnSucceeded() override { SignalDone(); }
    void OnFailed() override { SignalDone(); }
    void SignalDone() { m_done.Post(); }

    // Data type handed to the module ("Physisorption" for the gas-adsorption report).
    virtual CStr GetDataType() const = 0;
    // Adds the sample's parameters; false when they are not available (the run then fails with
    // no error text).
    virtual bool FillParameters(PyObject* params) = 0;

    CStr GetErrorText() const;
    NThread::CCountSemaphore& Done() { return m_done; }

    // The controls of the previous run, whose values the script receives under "control" and
    // which the declarations of this run update.
    void SetControlSets(const CUDRControlSet& first, const CUDRControlSet& second);
    const CUDRControlSet& GetFirstControlSet() const { return m_first; }
    const CUDRControlSet& GetSecondControlSet() const { return m_second; }

    // Where the script keeps its control values between runs (its control object's state file:
    // the folder, ending in "/", and the name, followed by ".pyrpt"). The script may write it; with
    // `read` it takes the stored values back, parsed as data.
    void SetStateFile(const CStr& folder, const CStr& name, bool read);

    const CStr& GetScriptName() const { return m_scriptName; }
    const CStr& GetTitlePrefix() const { return m_titlePrefix; }

    // Submits the job to the host and waits within the time limit; a script stopped at the limit
    // or one that would not stop leaves a message as its error text.
    static CPyManager::EWaitResult RunJob(const std::shared_ptr<CUDRScript>& job);

protected:
    std::shared_ptr<CUDRSubReport> m_subReport;
    CStr m_titlePrefix;
    CStr m_script;
    CStr m_scriptName;
    mutable std::recursive_mutex m_textMutex;
    CStr m_errorText;
    NThread::CCountSemaphore m_done{0, 1};
    CUDRControlSet m_first;
    CUDRControlSet m_second;
    bool m_abandoned = false;
    CStr m_stateFolder;
    CStr m_stateName;
    bool m_readState = false;

private:
    void Commit(std::vector<CUDRSubReport::SItem>& items);
    bool RunPython();
    void SetErrorText(const CStr& text);
};

// Python values of the kinds the parameters hold, made on the worker thread.
PyObject* ToPyList(const std::vector<double>& values);
PyObject* ToPyText(const CStr& text);
