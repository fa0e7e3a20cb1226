// A script job over a fixed isotherm, for the tests of the host and the script run.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "desktop/python/py_ref.h"
#include "desktop/python/udr_script.h"

class CTestScript : public CUDRScript {
public:
    CTestScript(const std::string& script, const std::string& name = "test script",
                std::shared_ptr<CUDRSubReport> out = std::make_shared<CUDRSubReport>())
        : CUDRScript(out, CStr(u"T : "), CStr::FromUtf8(script), CStr::FromUtf8(name)),
          output(std::move(out)) {}

    CStr GetDataType() const override { return CStr::FromUtf8(dataType); }
    bool FillParameters(PyObject* params) override {
        // Relative pressure, absolute pressure, quantity, adsorption count, warm and cold free
        // space, mass, description.
        CPyRef rel(ToPyList(relative));
        CPyRef abs(ToPyList(absolute));
        CPyRef qty(ToPyList(quantity));
        CPyRef iso(Py_BuildValue("[OOOidddS]", rel.get(), abs.get(), qty.get(),
                                 static_cast<int>(relative.size()), 10.5, 30.25, 0.125,
                                 CPyRef(PyUnicode_FromString("Alumina")).get()));
        if (!iso || PyDict_SetItemString(params, "Isotherm", iso.get()) < 0) return false;
        CPyRef empty(PyDict_New());
        PyDict_SetItemString(params, "Overlay", empty.get());
        for (const auto& [key, value] : extra) {
            CPyRef v(PyRun_String(value.c_str(), Py_eval_input, PyEval_GetBuiltins(),
                                  PyEval_GetBuiltins()));
            if (!v) return false;
            PyDict_SetItemString(params, key.c_str(), v.get());
        }
        return true;
    }

    std::string dataType = "Physisorption";
    std::vector<double> relative{0.05, 0.10, 0.20, 0.30};
    std::vector<double> absolute{38.0, 76.0, 152.0, 228.0};
    std::vector<double> quantity{1.0, 1.5, 2.0, 2.5};
    // Further parameters as Python expressions (evaluated on the worker).
    std::vector<std::pair<std::string, std::string>> extra;
    std::shared_ptr<CUDRSubReport> output;
    bool succeeded = false;

    void OnSucceeded() override {
        succeeded = true;
        SignalDone();
    }
};

// Runs the job on the host within its time limit; true when the run succeeded.
inline bool RunTestScript(const std::shared_ptr<CTestScript>& job) {
    return CUDRScript::RunJob(job) == CPyManager::kFinished && job->succeeded;
}
