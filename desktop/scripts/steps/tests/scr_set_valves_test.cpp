// The configurable set-valves step: what it takes from its configuration, how it finds the
// previous step's settings, and its editor's buttons.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

#include <cstring>

#include "desktop/core/str.h"
#include "desktop/scripts/steps/scr_anl_steps.h"
#include "desktop/scripts/steps/scr_script_base.h"
#include "desktop/scripts/steps/scr_set_valves.h"
#include "desktop/scripts/steps/tests/steps_test_app.h"
#include "platform/desktop/dialog_template.h"

namespace {

using namespace NScrSetValves;

// Drives the configurable set-valves step with a nine-valve configuration and checks its stored
// bytes, its compiled masks, the search for earlier settings and the editor dialog. CNineValves
// supplies the layout, storage and byte code, and registers the dialog template its layout names.
// A test's steps share one such object but hold separate states. The dialog tests queue a callback
// before calling EditStep, because EditStep returns only after the callback has clicked OK or
// Cancel.
constexpr int kValvesTemplate = 30950;

// Nine valves stored as u16 each, version 1; its byte code lists the opened valves.
class CNineValves : public CConfig {
public:
    CNineValves() {
        // Each valve takes three consecutive control ids from 2000: valve 1 has 2003, 2004 and
        // 2005. The dialog tests below find open on the first id of a trio and close on the
        // second.
        for (int32_t i = 0; i < 9; ++i)
            m_Layout.valves.push_back({i, 2000 + 3 * i, 2001 + 3 * i, 2002 + 3 * i});
        m_Layout.templateId = kValvesTemplate;
        m_Layout.previous = 2100;
        m_Layout.allOpen = 2101;
        m_Layout.allClosed = 2102;
        m_Layout.allUnchanged = 2103;
        // The template is built from the same ids as the layout, so the two must change together,
        // or the editor would look for controls that the dialog does not have.
        std::vector<SDlgItem> items;
        for (const SValve& v : m_Layout.valves)
            for (int k = 0; k < 3; ++k)
                items.push_back({v.first + k, ECtlKind::Radio, 0, "", v.number, k});
        for (int id = 2100; id <= 2103; ++id)
            items.push_back({id, ECtlKind::Button, 0, "x", 10, id - 2100});
        items.push_back({IDOK, ECtlKind::DefButton, 0, "OK", 11, 0});
        items.push_back({IDCANCEL, ECtlKind::Button, 0, "Cancel", 11, 1});
        RegisterDialogTemplate({kValvesTemplate, 0, "Valves", items});
    }
    uint16_t GetStepKind() const override { return 7; }
    CStr GetStepName() const override { return CStr(u"Nine valves"); }
    const SLayout& GetLayout() const override { return m_Layout; }
    CStr GetValveName(uint32_t valve) const override {
        return CStr::FromUtf8("V" + std::to_string(valve));
    }
    uint8_t GetVersion() const override { return 1; }
    // Counts the states without the version byte: nine valves give 18 here, while the stored
    // record has 19.
    uint32_t GetDataSize(const SScrState& state) const override {
        return static_cast<uint32_t>(2 * state.valves.size());
    }
    bool ReadData(CInStream& in, uint8_t, SScrState& state) const override {
        // The vector must already have one entry per valve, since its size decides how much is
        // read. A short stream returns false, and by then the earlier entries may have been
        // overwritten.
        for (uint16_t& v : state.valves)
            if (!in.Get(v)) return false;
        return true;
    }
    bool WriteData(COutStream& out, const SScrState& state) const override {
        for (uint16_t v : state.valves) out.PutU16(v);
        return true;
    }
    void WriteScript(CScrScriptBase& script, const std::vector<uint32_t>& valves,
                     const SScrState& state, uint16_t) const override {
        uint32_t open = 0;
        // States are found by position in the list, but the bit comes from the valve number held
        // there, so the two need not be equal. The shift needs numbers below 32.
        for (size_t i = 0; i < valves.size(); ++i)
            if (state.valves[i] == kOpen) open |= 1u << valves[i];
        // Only opened valves leave a trace in this byte code: closed and unchanged ones both give
        // a clear bit in the first mask, and the other two masks stay zero.
        script.AddSetValves(open, 0, 0);
    }

private:
    SLayout m_Layout;
};

std::vector<uint8_t> StoredValves(const CDataContainer& record) {
    COutStream out;
    record.Write(out);
    return out.Take();
}

// Queues the callback for the next turn of the event loop, which is the dialog's own loop once
// EditStep runs. It must therefore be called before EditStep, and the callback must end by closing
// the dialog.
void OnValvesDialog(std::function<void(QWidget*)> f) {
    QTimer::singleShot(0, qApp, [f] {
        // The dialog itself, not also the window it opens over (its parent holds it too).
        for (QWidget* w : QApplication::topLevelWidgets())
            if (QWidget* c = FindControl(w, 2100); w->isVisible() && c && c->window() == w) f(w);
    });
}

// Gives null if the id is absent or belongs to a control that is not a button.
QAbstractButton* ValvesButton(QWidget* w, int id) {
    return qobject_cast<QAbstractButton*>(FindControl(w, id));
}

class ConfigurableValves : public ::testing::Test {
protected:
    void SetUp() override {
        StepsTestApp();
        StringTable::EnsureLoaded();
    }
    std::shared_ptr<const CConfig> config = std::make_shared<CNineValves>();
    CScrRecTableList tables{1};
};

TEST_F(ConfigurableValves, StoresItsStatesAndSharesOnlyTheConfiguration) {
    auto step = CreateStep(config);
    EXPECT_EQ(step->GetStepKind(), 7);
    EXPECT_EQ(step->m_State.extra, kNoItem) << "the layout has no extra item";
    const std::vector<uint8_t> stored = StoredValves(*step);
    // One version byte and nine two-byte states. The byte after the version is the low half of the
    // first state, 2 for unchanged.
    ASSERT_EQ(stored.size(), 19u);
    EXPECT_EQ(stored[0], 1);
    EXPECT_EQ(stored[1], 2);
    // The summary opens with the generic text, not the configuration's step name.
    const CStr generic = CStr::CStrFromResource(CConfig::kMsgStepName);
    EXPECT_EQ(step->GetStepName(), CStr(u"Nine valves"));
    EXPECT_EQ(step->GetSummaryText(), generic + CStr(u" "));

    auto copy = step->Clone();
    auto& other = dynamic_cast<CStep&>(*copy);
    EXPECT_EQ(other.GetConfig(), step->GetConfig());
    other.m_State.valves[3] = kOpen;
    other.m_State.valves[5] = kClose;
    EXPECT_EQ(step->m_State.valves[3], kUnchanged);
    EXPECT_EQ(other.GetSummaryText(), generic + CStr(u" ") + CStr(LoadFormat(3015) % CStr(u"V3")) +
                                          CStr(LoadFormat(3016) % CStr(u"V5")));

    CScrScriptBase code(64);
    other.WriteScript(code, 0, tables);
    // An 8-byte record header and 16 bytes of payload, so the open mask starts at offset 8. Valve
    // 5 is closed and adds no bit.
    ASSERT_EQ(code.GetWritePosition(), 24u);
    uint32_t open = 0;
    std::memcpy(&open, code.GetBuffer() + 8, 4);
    EXPECT_EQ(open, 1u << 3);

    const std::vector<uint8_t> otherBytes = StoredValves(other);
    CInStream in(otherBytes);
    ASSERT_NE(step->Read(in), 0);
    EXPECT_EQ(step->m_State.valves, other.m_State.valves);
}

TEST_F(ConfigurableValves, PreviousSettingsComeFromTheNearestStepOfTheSameIndexOnly) {
    auto earlier = CreateStep(config);
    earlier->m_State.valves.assign(9, kClose);
    CScrAnlRepeatStart otherClass;  // another class answering the same index stands between
    struct CSameIndex : CScrAnlCommentStep {
        uint16_t GetStepKind() const override { return 7; }
    } impostor;
    auto step = CreateStep(config);
    CScrAnlStep* steps[] = {earlier.get(), &otherClass, step.get()};
    // The arguments are the step list, its length and the position of the asking step; the search
    // runs backwards from there. The repeat step is passed over because its kind differs.
    auto previous = step->FindPrevious(steps, 3, 2);
    ASSERT_NE(previous, nullptr) << "the repeat step has another index";
    EXPECT_EQ(previous->valves, earlier->m_State.valves);
    CScrAnlStep* blocked[] = {earlier.get(), &impostor, step.get()};
    // A step with the same index but another class ends the search, although a usable step lies
    // before it.
    EXPECT_EQ(step->FindPrevious(blocked, 3, 2), nullptr);
    EXPECT_EQ(step->FindPrevious(steps, 3, 0), nullptr);
}

TEST_F(ConfigurableValves, EditorButtonsWorkOnACopyThatOnlyOkKeeps) {
    auto step = CreateStep(config);
    // No radio button stands for 5, so the dialog shows the first state instead, but that
    // replacement must not reach the step unless OK is pressed.
    step->m_State.valves[0] = 5;  // damaged: no button for it
    CScrAnlStep* first[] = {step.get()};
    OnValvesDialog([](QWidget* w) {
        EXPECT_FALSE(ValvesButton(w, 2100)->isEnabled()) << "nothing before the first step";
        EXPECT_TRUE(ValvesButton(w, 2000)->isChecked()) << "shown as the first state";
        ValvesButton(w, 2101)->click();  // all open
        ValvesButton(w, IDCANCEL)->click();
    });
    EXPECT_FALSE(step->EditStep(nullptr, true, tables, false, first, 1, 0));
    EXPECT_EQ(step->m_State.valves[0], 5) << "Cancel keeps what was read";
    EXPECT_EQ(step->m_State.valves[1], kUnchanged);

    auto earlier = CreateStep(config);
    earlier->m_State.valves.assign(9, kClose);
    CScrAnlStep* two[] = {earlier.get(), step.get()};
    OnValvesDialog([](QWidget* w) {
        ValvesButton(w, 2101)->click();
        // 2003 is valve 1's open button and 2004 its close button, so the check moves from one to
        // the other when the earlier step's settings replace all-open.
        EXPECT_TRUE(ValvesButton(w, 2003)->isChecked());
        ValvesButton(w, 2100)->click();  // the previous step's settings
        EXPECT_TRUE(ValvesButton(w, 2004)->isChecked());
        ValvesButton(w, IDOK)->click();
    });
    EXPECT_TRUE(step->EditStep(nullptr, true, tables, false, two, 2, 1));
    EXPECT_EQ(step->m_State.valves, earlier->m_State.valves);
    EXPECT_EQ(step->m_State.extra, kNoItem) << "all-open leaves a missing extra item alone";

    OnValvesDialog([](QWidget* w) {
        EXPECT_FALSE(ValvesButton(w, IDOK)->isEnabled());
        ValvesButton(w, IDCANCEL)->click();
    });
    // With the second argument false the dialog only displays: OK is disabled, Cancel is the way
    // out and the result is false.
    EXPECT_FALSE(step->EditStep(nullptr, false, tables, false, two, 2, 1));
}

}  // namespace
