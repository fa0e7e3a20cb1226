/*
 * Lays out and runs three modal forms: the analyzer's configuration, its IP set-up and its board
 * inventory. Each has a function that registers its template, a dialog class that fills the form
 * and a Run function that opens it. The templates are looked up by id, so they must be registered
 * before a dialog is run. The two editing dialogs work on copies of the values, which their Run
 * functions hand to the configuration or the start-up object only after OK; the inventory only
 * displays records gathered before it opens.
 */
#include "desktop/instrument/dialogs/inst_config_dlg.h"

#include <QApplication>
#include <QComboBox>
#include <cstdio>

#include "desktop/core/formatted_value.h"
#include "desktop/core/log.h"
#include "desktop/core/str.h"
#include "desktop/instrument/dialogs/dlg_item.h"
#include "desktop/instrument/inst_config_6573.h"
#include "desktop/instrument/startup_fe.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/edit_field.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/wnd.h"

// Control ids given as bare numbers here belong to the calibration rows, and code that fills those
// rows finds them by the same numbers. An id of -1 marks a caption that nobody needs to look up.
void RegisterInstConfigTemplate() {
    std::vector<SDlgItem> items;
    AddLabelled(items, "Serial number:", kCtlConfigSerial, 0);
    AddLabelled(items, "Model:", kCtlConfigModel, 1);
    AddLabelled(items, "Boot version:", kCtlConfigBootVersion, 2);
    AddLabelled(items, "Application version:", kCtlConfigAppVersion, 3);
    AddLabelled(items, "Program:", kCtlConfigProgram, 4);
    AddLabelled(items, "Saturation pressure:", kCtlConfigPoPressure, 5);
    items.push_back(Item(kCtlConfigPoUnit, ECtlKind::Static, "", 5, 2));
    AddLabelled(items, "Volume correction:", kCtlConfigVolCorr, 6, ECtlKind::Edit);
    AddLabelled(items, "Address:", kCtlConfigAddress, 7);
    items.push_back(Item(kCtlConfigIpSetup, ECtlKind::Button, "IP Set-up...", 7, 2));
    items.push_back(
        Item(kCtlConfigInitStorage, ECtlKind::Button, "Initialise data storage", 8, 0, 2));
    // The calibration rows: when each was calibrated and what it came to. The calibration data
    // fills them in as a holder of the configuration.
    int row = 9;
    // Both helpers capture the row by reference and advance it, so the order of the calls below is
    // the order on the form, and a row can be inserted without renumbering the rest.
    const auto header = [&items, &row](int id, const char* caption, int dateId, int valueId) {
        items.push_back(Item(id, ECtlKind::Static, caption, row, 0));
        items.push_back(Item(dateId, ECtlKind::Static, "Calibrated", row, 1));
        items.push_back(Item(valueId, ECtlKind::Static, "Value", row, 2));
        ++row;
    };
    const auto calibration = [&items, &row](int labelId, const char* label, int dateId,
                                            int valueId) {
        items.push_back(Item(labelId, ECtlKind::Static, label, row, 0));
        if (dateId > 0) items.push_back(Item(dateId, ECtlKind::Static, "", row, 1));
        items.push_back(Item(valueId, ECtlKind::Static, "", row, 2));
        ++row;
    };
    header(-1, "Calibration", -1, -1);
    calibration(-1, "Sample transducer offset:", 132, 134);
    calibration(-1, "Sample transducer scale (% of nominal):", 133, 135);
    calibration(-1, "Quantity transducer offset:", 138, 140);
    calibration(-1, "Quantity transducer scale (% of nominal):", 139, 141);
    calibration(-1, "Balance transducer offset:", 136, 137);
    calibration(-1, "Dosing servo, low point:", 151, 152);
    // The servo is calibrated at both points at once: the high point's row repeats the date.
    calibration(-1, "Dosing servo, high point:", 156, 153);
    calibration(-1, "Balance servo offset:", 154, 155);
    // This header and its two rows have ids on their captions too, unlike most rows above, so the
    // whole Po block can be reached from code, labels included.
    header(150, "Po transducer", 146, 148);
    calibration(142, "Po transducer offset:", 143, 147);
    calibration(144, "Po transducer scale (% of nominal):", 145, 149);
    // The buttons take the row after the last calibration: with two headers and ten calibration
    // rows counted from 9, that is row 21.
    items.push_back(Item(1, ECtlKind::DefButton, "OK", row, 1));
    items.push_back(Item(2, ECtlKind::Button, "Cancel", row, 2));
    RegisterDialogTemplate({static_cast<int>(kInstConfigTemplate), 0, "Configuration", items});
}

// The volume correction is copied into a member because the edit field writes to the address it is
// given. The configuration therefore keeps its old value while the user types.
CInstConfig6573Dlg::CInstConfig6573Dlg(QWidget* parent, CInstConfig6573& config)
    : CMessageFormDlg(parent, kInstConfigTemplate, false,
                      QString::fromStdString(config.GetTitle())),
      m_config(config),
      m_volCorr(config.GetVolumeCorrection()) {}

// Runs in two halves around the base call: the fields are added before it, and the texts and the
// window title are set after it, when the window is looked up.
bool CInstConfig6573Dlg::OnInitDialog() {
    AddField(new CMMNumericEditField<double>(kCtlConfigVolCorr, &m_volCorr, 0, 0, FixedFormat(6, 2),
                                             CInstConfig6573::kVolCorrMin,
                                             CInstConfig6573::kVolCorrMax));
    // Gives the holders of the configuration their chance to add fields of their own to this form,
    // while fields are still being collected.
    m_config.NotifyAddConfigFields(this);
    for (unsigned id : {kCtlConfigBootVersion, kCtlConfigAppVersion, kCtlConfigProgram,
                        kCtlConfigSerial, kCtlConfigModel, kCtlConfigPoPressure, kCtlConfigPoUnit})
        AddField(new CMMStaticField(id));
    auto* init = new CMMButtonField(kCtlConfigInitStorage);
    AddField(init);
    init->Subscribe(kEvClicked, this, &CInstConfig6573Dlg::OnInitDataStorage);
    const bool ok = CMessageFormDlg::OnInitDialog();
    if (QWidget* w = GetWnd()) {
        w->setWindowTitle(CStr(LoadFormat(CInstConfig6573::kMsgTitle) %
                               CStr::FromUtf8(m_config.GetTitle()).ToWide())
                              .ToQString());
        // A control that is not on the form is passed over, so a changed template does not break
        // the filling.
        const auto set = [w](unsigned id, const QString& text) {
            if (QWidget* c = FindControl(w, static_cast<int>(id))) SetWindowText(c, text);
        };
        set(kCtlConfigBootVersion, QString::fromStdString(m_config.GetBootVersion()));
        set(kCtlConfigAppVersion, QString::fromStdString(m_config.GetAppVersion()));
        set(kCtlConfigProgram, QApplication::applicationName());
        set(kCtlConfigSerial, QString::fromStdString(m_config.GetSerialNumber()));
        set(kCtlConfigModel, QString::fromStdString(m_config.GetModelLetters()));
        // The analyzer keeps Po in mmHg; the form shows it in the user's pressure unit.
        const DPoPress po(m_config.GetPoPressure());
        set(kCtlConfigPoPressure, po.FormatEdit().ToQString());
        set(kCtlConfigPoUnit, po.GetUnitsText().ToQString());
        // Set once, when the form opens: the button does not follow a change of the busy state
        // while the dialog is up.
        if (QWidget* b = FindControl(w, kCtlConfigInitStorage)) b->setEnabled(!m_config.IsBusy());
        // These run last, with the window complete, so whatever they write is not overwritten by
        // the texts above.
        for (const auto& action : m_afterInit) action(w);
    }
    return ok;
}

// The answer is passed on either way: InitDataStorage is called with false after a No, so
// declining is handled there and not here.
int CInstConfig6573Dlg::OnInitDataStorage(zEvent*) {
    CLogMessage ask;
    ask.AskYesNoId(CInstConfig6573::kMsgInitStorageQuestion, GetWnd());
    m_config.InitDataStorage(ask.IsYes());
    return 0;
}

// Returns true only for OK. Both outcomes end with a notification, so the holders that added
// fields learn whether to keep or drop their edits.
bool RunInstConfig6573Dialog(CInstConfig6573& config, QWidget* parent) {
    const double before = config.GetVolumeCorrection();
    CInstConfig6573Dlg dlg(parent, config);
    if (!dlg.RunModal()) {
        // Puts back the value read before the dialog opened, so a change made to the configuration
        // in the meantime does not outlast a cancel. It comes before the notification, so holders
        // see the restored value.
        config.SetVolumeCorrection(before);
        config.NotifyConfigCancelled();
        return false;
    }
    // The field keeps its own copy; the configuration takes it only on OK.
    config.SetVolumeCorrection(dlg.VolumeCorrection());
    // Must follow the setter: the configuration then holds the new value and receives the old one
    // as the argument, which gives it both for comparison.
    config.AcceptVolumeCorrection(before);
    config.NotifyConfigAccepted();
    return true;
}

// IP set-up ------------------------------------------------------------------------------------

const unsigned CIpSetupDlg::kAddressIds[4] = {1260, 1261, 1263, 1264};
// The ids have gaps (1267 is followed by 1270), so the loops below go through these tables instead
// of adding an index to a first id.
const unsigned CIpSetupDlg::kMaskIds[4] = {1265, 1266, 1267, 1270};

void RegisterIpSetupTemplate() {
    std::vector<SDlgItem> items = {
        Item(-1, ECtlKind::Static, "Unit:", 0, 0), Item(kCtlIpUnit, ECtlKind::Edit, "", 0, 1),
        Item(-1, ECtlKind::Static, "Address:", 1, 0), Item(-1, ECtlKind::Static, "Mask:", 2, 0)};
    // Part i of an address goes into column 1 + i, so the four parts fill columns 1 to 4 beside
    // the captions in column 0.
    for (int i = 0; i < 4; ++i) {
        items.push_back(
            Item(static_cast<int>(CIpSetupDlg::kAddressIds[i]), ECtlKind::Edit, "", 1, 1 + i));
        items.push_back(
            Item(static_cast<int>(CIpSetupDlg::kMaskIds[i]), ECtlKind::Edit, "", 2, 1 + i));
    }
    items.push_back(Item(1, ECtlKind::DefButton, "OK", 3, 3));
    items.push_back(Item(2, ECtlKind::Button, "Cancel", 3, 4));
    RegisterDialogTemplate({static_cast<int>(kIpSetupTemplate), 0, "IP Set-up", items});
}

// Starts from the address and mask the analyzer reported. Without a configuration the unit number
// keeps its initial value.
CIpSetupDlg::CIpSetupDlg(QWidget* parent, CInstInitStartup& startup)
    : CMessageFormDlg(parent, kIpSetupTemplate), m_startup(startup) {
    for (size_t i = 0; i < 4; ++i) {
        address[i] = startup.GetReported().address[i];
        mask[i] = startup.GetReported().mask[i];
    }
    if (CInstConfigBase* c = startup.GetConfig()) m_unit = c->GetUnitNumber();
}

// The fields are bound to the dialog's own members, which is where RunIpSetupDialog reads the
// result. Each part is limited to 0 to 255 and the unit to 1 to 4.
bool CIpSetupDlg::OnInitDialog() {
    for (size_t i = 0; i < 4; ++i) {
        AddField(new CMMNumericEditField<uint16_t>(kAddressIds[i], &address[i], 0, 0,
                                                   FixedFormat(3, 0), 0, 255));
        AddField(new CMMNumericEditField<uint16_t>(kMaskIds[i], &mask[i], 0, 0, FixedFormat(3, 0),
                                                   0, 255));
    }
    AddField(new CMMNumericEditField<uint16_t>(kCtlIpUnit, &m_unit, 0, 0, FixedFormat(1, 0), 1, 4));
    return CMessageFormDlg::OnInitDialog();
}

// False means either that the user cancelled, in which case nothing is applied, or that
// ApplyIPData itself returned false.
bool RunIpSetupDialog(CInstInitStartup& startup, QWidget* parent) {
    CIpSetupDlg dlg(parent, startup);
    if (!dlg.RunModal()) return false;
    std::array<int, 4> address{}, mask{};
    for (size_t i = 0; i < 4; ++i) {
        address[i] = dlg.address[i];
        mask[i] = dlg.mask[i];
    }
    const bool sent = startup.ApplyIPData(address, mask);
    CLogMessage().ShowWarningId(kMsgIpSent, parent);
    return sent;
}

// Board inventory ------------------------------------------------------------------------------

void RegisterBoardIdTemplate() {
    std::vector<SDlgItem> items = {Item(kCtlBoardChoice, ECtlKind::Combo, "", 0, 0, 2)};
    AddLabelled(items, "Version:", kCtlBoardVersion, 1);
    AddLabelled(items, "Date code:", kCtlBoardDate, 2);
    AddLabelled(items, "Part number:", kCtlBoardPart, 3);
    AddLabelled(items, "Revision:", kCtlBoardRevision, 4);
    // These two rows have no fixed captions, because their meaning depends on the board: ShowBoard
    // writes label and value together.
    items.push_back(Item(kCtlBoardLabel1, ECtlKind::Static, "", 5, 0));
    items.push_back(Item(kCtlBoardValue1, ECtlKind::Static, "", 5, 1));
    items.push_back(Item(kCtlBoardLabel2, ECtlKind::Static, "", 6, 0));
    items.push_back(Item(kCtlBoardValue2, ECtlKind::Static, "", 6, 1));
    AddLabelled(items, "Information:", kCtlBoardAppInfo, 7);
    items.push_back(Item(1, ECtlKind::DefButton, "OK", 8, 1));
    RegisterDialogTemplate({static_cast<int>(kBoardIdTemplate), 0, "Board Inventory", items});
}

CConfigBoardID::CConfigBoardID(QWidget* parent, std::vector<CInstInitStartup::SBoardRecord> boards)
    : CMessageFormDlg(parent, kBoardIdTemplate), m_boards(std::move(boards)) {}

// The combo box index is used directly as the record index: entry 0 is the backplane and entry n
// is slot n. RunBoardIdDialog fills the vector in the same order, and the two must stay in step.
bool CConfigBoardID::OnInitDialog() {
    const bool ok = CMessageFormDlg::OnInitDialog();
    QWidget* w = GetWnd();
    auto* choice = w ? qobject_cast<QComboBox*>(FindControl(w, kCtlBoardChoice)) : nullptr;
    if (choice) {
        choice->addItem(CStr::CStrFromResource(kMsgBoardBackplane).ToQString());
        for (int n = 1; n <= CInstInitStartup::kSlotCount; ++n)
            choice->addItem(CStr(LoadFormat(kMsgBoardSlot) % n).ToQString());
        // Connected after the entries are added, so filling the list does not trigger it; the
        // first board is shown by the explicit call below. With the window as context object, the
        // connection ends when the window is destroyed.
        QObject::connect(choice, &QComboBox::currentIndexChanged, w,
                         [this](int index) { ShowBoard(index); });
    }
    ShowBoard(0);
    return ok;
}

void CConfigBoardID::ShowBoard(int index) {
    QWidget* w = GetWnd();
    // A combo box reports -1 when nothing is selected. The negative case is tested before the
    // cast, which would otherwise turn it into a huge index.
    if (!w || index < 0 || static_cast<size_t>(index) >= m_boards.size()) return;
    const CInstInitStartup::SBoardRecord& b = m_boards[static_cast<size_t>(index)];
    const auto set = [w](unsigned id, const QString& text) {
        if (QWidget* c = FindControl(w, static_cast<int>(id))) SetWindowText(c, text);
    };
    // Going through c_str() ends the text at the first zero byte, so any zero padding inside the
    // string is not shown.
    const auto text = [](const std::string& s) { return QString::fromLatin1(s.c_str()); };
    set(kCtlBoardVersion, QString::number(b.version));
    set(kCtlBoardDate, text(b.date));
    set(kCtlBoardPart, text(b.part));
    set(kCtlBoardRevision, text(b.revision));
    set(kCtlBoardAppInfo, text(b.appInfo));
    // A nonzero slot marks a plug-in board, described by base address and block size; the
    // backplane shows model and serial number instead. Both branches write all four controls, so
    // nothing from the previously chosen board is left.
    if (b.slot) {
        char number[32];
        set(kCtlBoardLabel1, CStr::CStrFromResource(kMsgBoardBaseAddress).ToQString());
        // Padded to eight hexadecimal digits: 4096 appears as 0x00001000. The buffer is reused for
        // the block size, which is possible because the text has been copied into a QString by
        // then.
        std::snprintf(number, sizeof number, "0x%08lX", static_cast<unsigned long>(b.baseAddress));
        set(kCtlBoardValue1, QString::fromLatin1(number));
        set(kCtlBoardLabel2, CStr::CStrFromResource(kMsgBoardBlockSize).ToQString());
        std::snprintf(number, sizeof number, "0x%02X", static_cast<unsigned>(b.blockSize));
        set(kCtlBoardValue2, QString::fromLatin1(number));
    } else {
        set(kCtlBoardLabel1, CStr::CStrFromResource(kMsgBoardModel).ToQString());
        set(kCtlBoardValue1, text(b.model));
        set(kCtlBoardLabel2, CStr::CStrFromResource(kMsgBoardSerial).ToQString());
        set(kCtlBoardValue2, text(b.serial));
    }
}

void RunBoardIdDialog(const CInstInitStartup& startup, QWidget* parent) {
    std::vector<CInstInitStartup::SBoardRecord> boards;
    // The upper bound is included: record 0 is the backplane, so there is one record more than
    // there are slots.
    for (int i = 0; i <= CInstInitStartup::kSlotCount; ++i)
        boards.push_back(startup.GetBoardRecord(i));
    CConfigBoardID dlg(parent, std::move(boards));
    dlg.RunModal();
}
