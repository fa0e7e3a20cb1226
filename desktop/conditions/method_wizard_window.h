// The new-method wizard as a window: a frame of two pages (the sample's morphology and material,
// then the degas temperature, the adsorptive and the results wanted) that builds a method file
// from the choices through the wizard's rules.
#pragma once

#include "desktop/conditions/cond_forms.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/conditions/method_wizard.h"
#include "desktop/ui/file_pick_combo.h"
#include "desktop/ui/views.h"

class CMMListBoxField;
class CMMCheckListBoxField;
class CMMStaticField;
template <typename T>
class CMMNumericEditField;

enum EMethodWizardControls : unsigned {
    kWizardPage1Template = CondForm(5581),
    kWizardPage2Template = CondForm(5582),
    kCtlWizardNext = 1,
    kCtlWizardClose = 2,
    kCtlWizardBack = 2602,
    kCtlMorphologyFirst = 16700,
    kCtlMorphologyLast = 16702,
    kCtlMaterialList = 16800,
    kCtlWizardSoakTemperature = 16810,
    kCtlMaterialText = 16813,
    kCtlWizardAdsorptive = 16820,
    kCtlResultChoices = 16830,
};

void RegisterMethodWizardTemplates();

class CMethodWizard;

// One page of the wizard on its form.
class CMethodView : public CMMFormView {
public:
    CMethodView(CMethodWizard* wizard, unsigned templateId);
    ~CMethodView() override;
    // Adds the page's navigation buttons (after the page's own fields).
    void AddButtons();

private:
    CMethodWizard* m_wizard;
};

// The page frame: the pages in order with one current page.
class CMethodWizard : public CMMViewFrame {
public:
    ~CMethodWizard() override;
    virtual bool Initialize() = 0;
    virtual bool Finish() = 0;
    virtual bool Validate() { return true; }

    void OnNext();
    void OnBack();
    void SizeToPage();
    int CurrentPage() const { return m_current; }
    int PageCount() const { return static_cast<int>(m_pages.size()); }
    CMethodView* Page(int i) const { return m_pages[static_cast<size_t>(i)]; }

protected:
    bool CreateViews() override { return Initialize(); }
    void OnDestroying() override;
    // The pages fill the frame at every size it takes.
    void OnSized(int type, int width, int height) override;
    void AddPage(CMethodView* page);
    void ShowPage(int index);

    std::vector<CMethodView*> m_pages;
    int m_current = 0;
};

// The adsorptive files, with the gas filter keeping only nitrogen and krypton.
class CMethodAdsorptiveCombo : public CFileSelectComboField {
public:
    CMethodAdsorptiveCombo(unsigned id, std::vector<QString> folders, QString* boundName,
                           const QString& family, IFilePickSource* source);
    bool AcceptFile(const QString& path) override;
    void SetGasFilter(bool on) { m_gasFilter = on; }
    // Selects the listed file of the path, or the first file when it is not listed.
    void SelectFile(const QString& path);

private:
    IFilePickSource* m_pick;
    bool m_gasFilter = false;
};

// Where the wizard finds its files.
struct SMethodWizardFiles {
    QString adsorptiveFolder;
    QString family;  // the product family whose adsorptive files are offered
};

class CGasMethodWizard : public CMethodWizard {
public:
    // `side` creates the method; `files` says where the adsorptive files are.
    CGasMethodWizard(std::unique_ptr<CMethodFileSide> side, SMethodWizardFiles files,
                     IFilePickSource* source);
    // The same with a source the wizard keeps for its lifetime.
    CGasMethodWizard(std::unique_ptr<CMethodFileSide> side, SMethodWizardFiles files,
                     std::unique_ptr<IFilePickSource> source);
    ~CGasMethodWizard() override;

    bool Initialize() override;
    bool Finish() override;
    bool Validate() override;

    // The first adsorptive file of nitrogen; false (warning 8296) when there is none.
    bool FindDefaultAdsorptive(QString& path, QString& name);
    QString GetSelectedAdsorptiveFile();
    int GetAdsorptiveKind();
    int GetMaterialIndex() const;
    bool IsResultChecked(int n) const;
    int RefreshResultChoices(zEvent* = nullptr);
    int OnMaterialSelected(zEvent* = nullptr);

    const CGasMethodWizardModel& Model() const { return m_model; }
    CMethodFileSide& Side() { return *m_side; }
    CMMListBoxField* MaterialList() const { return m_materials; }
    CMethodAdsorptiveCombo* AdsorptiveCombo() const { return m_combo; }
    CMMCheckListBoxField* ResultList() const { return m_results; }

private:
    void StoreChecks();

    std::unique_ptr<CMethodFileSide> m_side;
    std::unique_ptr<IFilePickSource> m_ownedSource;
    SMethodWizardFiles m_files;
    IFilePickSource* m_source;
    CGasMethodWizardModel m_model;
    int32_t m_morphology = 0;
    QString m_adsorptiveFile;
    QString m_defaultAdsorptive;
    CMMListBoxField* m_materials = nullptr;
    CMMNumericEditField<double>* m_soak = nullptr;
    CMethodAdsorptiveCombo* m_combo = nullptr;
    CMMCheckListBoxField* m_results = nullptr;
};

// The main frame's new-method command: opens the wizard on the program's folders (methods in
// the folder of directory category 1, adsorptive files in the adsorptive folder, the family of
// the default sample). `openInEditor` opens the saved method in its editor marked as new;
// `advanceSampleId` moves the sample-ID sequence on. False when the wizard did not open (no
// file subsystem, no method folder, no nitrogen file, a missing form); it was told why.
bool OpenNewMethodWizard(std::function<bool(CGasAdsSample&)> openInEditor,
                         std::function<void()> advanceSampleId);
