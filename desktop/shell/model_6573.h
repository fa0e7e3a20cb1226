// What the model's libraries need from the program before the first document opens: where the
// user's own data lies, the option flags, their document kinds, editor forms and the default
// sample; and what they hold that must go before the program ends.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "desktop/core/str.h"

class CMainFrameBase;
class CShellDocument;
class QString;

// A kind of document the program opens from a file: the family it belongs to, its subset id and
// the pattern of its files. `document` says that the kind opens through the document registry
// (the others are parts that are saved on their own).
struct SModelFileType {
    uint16_t family;
    uint16_t subsetId;
    const char16_t* pattern;
    bool sampleNamed;
    bool secondFlag;
    bool document;
};
const std::vector<SModelFileType>& ModelFileTypes();

// Registers the libraries' document kinds, editor forms and start-up settings. `userData` is the
// folder of the user's own data files. Calling it again registers only missing document kinds.
void RegisterModelServices(const CStr& userData);
// Enters the model's file types into the main window's table.
void RegisterModelFileTypes(CMainFrameBase& frame);
// Drops what the libraries keep for the program's life (at exit, after the documents closed).
void ReleaseModelServices();
// The analyzer's script steps, and with them its service-test files: their types in the main
// window's file-type table and their document kinds. Release undoes the hooks.
void RegisterScriptFileTypes(CMainFrameBase& frame);
void ReleaseScriptFileTypes();

// The new-method command: the wizard over the program's folders; the method it makes opens in
// the frame as a new record once the wizard has let go of it, and the default sample's ID
// sequence moves on. False when the wizard did not open (it said why).
bool RunNewMethodWizard(CMainFrameBase& frame);
// Moves the ID sequence of the general default document (the default sample) on and keeps it in
// its file; false when there is no default sample.
bool AdvanceDefaultSampleId();
// Open's proposal: a file for a new sample in the folder, named by the default sample's name
// template; empty without a default sample or a free name.
QString ProposeNewSampleFile(const QString& folder);
// The generator of new samples' IDs: the default sample's; null without a default sample.
class NewSampleIDControl;
NewSampleIDControl* DefaultSampleIdGenerator();
// What an opened sample does: the proposed new sample (`fresh`) takes the next ID of the default
// sample and its template; every sample but a method has "$" in its descriptions replaced by an
// ID. New analysis conditions of their own (`fresh`) get the default targets. True when the
// document changed.
bool PrepareOpenedSample(CShellDocument& document, bool fresh);
// Open's referenced files: with a sample the active document, a thickness table (".THK") opens
// the surface-area selector that writes it, an alpha-S table (".ALS") is written from the
// sample's adsorption points. False (the file is opened as usual) when no sample is active or
// the file is of neither kind.
bool OpenSampleReferencedFile(CMainFrameBase& frame, const QString& file);
// Open's check of the opened file's family (file attribute 0) against the model identifiers the
// program knows: the older spelling of the sibling's identifier is renamed in the file (the
// window is marked changed: the file is written on the user's save), and a program whose default
// sample belongs to this model or its sibling warns (1400) about a file of the older analyzers
// that it cannot fully read; the file stays open.
class CContainer;
void CheckOpenedModel(CContainer& container);
// Gives the analysis conditions of a sample, or conditions of their own, the default targets
// when their table is empty; true when it did.
class CCoordSubset;
bool GiveDefaultTargets(CCoordSubset& record);
// Gives the sample's analysis adsorptive the properties of the first nitrogen file of the
// adsorptive folder; false when there is none.
class CGasAdsSample;
bool GiveShippedNitrogen(CGasAdsSample& sample);
// The reports of the first default sample: its six points up to p/p° 0.30 measure the BET area,
// so the summary (with the BET area), the isotherm and the BET report are selected.
bool GiveDefaultReports(CGasAdsSample& sample);
// Lets the sample library find a sample already open in one of the frame's windows (a method
// being edited is then used as it stands); null stops it.
void FindOpenSamplesIn(CMainFrameBase* frame);
// The units command (1100) of the frame's menu opens the unit selection dialog over the frame,
// with the standard groups of its form 5375; null takes the dialog's opener away again.
void RegisterUnitsCommand(CMainFrameBase* frame);

// Keeps the control views' service mode in step with option flag 6, which the service prompt sets
// and its timer clears.
class CServiceModeFollower {
public:
    CServiceModeFollower();
    ~CServiceModeFollower();
    CServiceModeFollower(const CServiceModeFollower&) = delete;
    CServiceModeFollower& operator=(const CServiceModeFollower&) = delete;

private:
    struct SObserver;
    std::unique_ptr<SObserver> m_observer;
};
