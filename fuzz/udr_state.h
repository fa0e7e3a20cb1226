// A user report script that keeps its controls' values in a state file beside its report file
// ("<name>.pyrpt"), run on the program's Python host over a small isotherm: it declares a control
// of each kind a state file holds a value for, then takes the stored values back. Shared by the
// state-file target and its seed writer.
#pragma once

#include <memory>
#include <string>

// Qt's "slots" keyword is a macro that Python's headers use as a name.
#pragma push_macro("slots")
#undef slots
#include "desktop/python/py_ref.h"
#pragma pop_macro("slots")
#include "desktop/python/udr_script.h"

namespace qvxfuzz {

inline constexpr const char* kStateScript =
    "control('s')\n"
    "control.add_numeric(id='n', value=1.0, label='Width', units='nm', minval=0, maxval=50)\n"
    "control.add_checkbox(id='b', value=False)\n"
    "control.add_textedit(id='t', value='note')\n"
    "control.add_static(id='st', value='fixed')\n"
    "control.add_checklistbox(id='l', value=[('BET', True), ('t-Plot', False)])\n"
    "control.add_xbars(id='x', value=(0.05, 0.3))\n"
    "control.add_fileselect(id='f', value='')\n"
    "control.done()\n";

class CStateScript : public CUDRScript {
public:
    CStateScript()
        : CUDRScript(std::make_shared<CUDRSubReport>(), CStr(u"S : "), CStr::FromUtf8(kStateScript),
                     CStr(u"state.py")) {}

    CStr GetDataType() const override { return CStr(u"Physisorption"); }
    bool FillParameters(PyObject* params) override {
        CPyRef relative(ToPyList({0.05, 0.1, 0.2, 0.3}));
        CPyRef absolute(ToPyList({38.0, 76.0, 152.0, 228.0}));
        CPyRef quantity(ToPyList({1.0, 1.5, 2.0, 2.5}));
        CPyRef description(ToPyText(CStr(u"Alumina")));
        CPyRef isotherm(Py_BuildValue("[OOOidddO]", relative.get(), absolute.get(), quantity.get(),
                                      4, 10.5, 30.25, 0.125, description.get()));
        CPyRef overlay(PyDict_New());
        return isotherm && overlay &&
               PyDict_SetItemString(params, "Isotherm", isotherm.get()) == 0 &&
               PyDict_SetItemString(params, "Overlay", overlay.get()) == 0;
    }
    void OnSucceeded() override {
        succeeded = true;
        SignalDone();
    }

    bool succeeded = false;
};

// Runs the script with its state file `folder` + `name` + ".pyrpt" (folder ending in "/"),
// reading it first when `read`; the user's values of this session, when given, go in as the
// previous run's controls. True when the run succeeded.
inline bool RunStateScript(const std::string& folder, const std::string& name, bool read,
                           const CUDRControlSet* previous, std::shared_ptr<CStateScript>& job) {
    job = std::make_shared<CStateScript>();
    if (previous) job->SetControlSets(*previous, CUDRControlSet());
    job->SetStateFile(CStr::FromUtf8(folder), CStr::FromUtf8(name), read);
    return CUDRScript::RunJob(job) == CPyManager::kFinished && job->succeeded;
}

}  // namespace qvxfuzz
