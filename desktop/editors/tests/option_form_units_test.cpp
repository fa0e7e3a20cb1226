// Every option form of the report types that edits a value with a unit, found from the forms'
// registrations and the plot forms each opens for its outputs, under every unit the Units
// dialog offers: the number a field shows is the stored value in the unit; the shown number
// typed again stores what it stored before; a number typed as shown stores the value that the
// same entry in the default units stored; what the report draws from it is the number the field
// shows; and OK on a form left as it was changes no stored value.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "desktop/core/base_units.h"
#include "desktop/core/units.h"
#include "desktop/editors/report_editors.h"
#include "desktop/editors/tests/report_window_support.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_options.h"
#include "desktop/report/report_type.h"
#include "desktop/reporttypes/report_catalogue.h"
#include "desktop/reporttypes/tests/every_report_type.h"
#include "desktop/ui/container.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/editor.h"

namespace {

void FormUnitsPump() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A form of the report type as the report options open it, in a window of its own.
struct SUnitsFormRecord : IContainerRecord {
    explicit SUnitsFormRecord(CReportTypeBase& t) : type(t) {}
    CReportTypeBase& type;
    int GetSubsetId() const override { return 316; }
    QString GetFilePath() const override { return {}; }
    bool Edit(CContainer* c) override { return OpenReportOptionsEditor(type, *c); }
    bool Create() override { return true; }
};

// Closes every modal dialog that opens while it lives (the forms' buttons open some), so that
// nothing waits for a user.
struct SUnitsModalCloser {
    SUnitsModalCloser() {
        QObject::connect(&timer, &QTimer::timeout, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->isModal())
                    d->QDialog::done(QDialog::Rejected);
        });
        timer.start(10);
    }
    QTimer timer;
};

// A numeric field with a unit on one of the forms.
struct SUnitsField {
    CMMNumericEditBase* field;
    QLineEdit* edit;
    std::string name;
};

double UnitsShownNumber(const QLineEdit& edit, bool* ok = nullptr) {
    return QString(edit.text()).remove(',').trimmed().toDouble(ok);
}

int UnitsDecimals(const QString& text) {
    const qsizetype dot = text.indexOf('.');
    return dot < 0 ? 0 : static_cast<int>(text.trimmed().size() - dot - 1);
}

// Types `text` into the field's control as the user does, and leaves the field (its commit).
void TypeUnitsEntry(SUnitsField& f, const QString& text) {
    f.edit->setFocus();
    f.edit->selectAll();
    QTest::keyClicks(f.edit, text);
    f.field->Commit();
}

class OptionFormUnits : public ::testing::Test {
protected:
    OptionFormUnits() {
        reportwin::App();
        RegisterReportEditors();
        AddEveryRegisteredReportType(options);
        data = AddNitrogenDataSet(list, options);
        SetTypeFourIsotherm();
        CBaseUnits& units = CBaseUnits::Instance();
        for (const SUnitSelGroup& g : CBaseUnits::StandardSelectionGroups())
            defaults[g.type->GetTypeId()] = units.GetSelectedUnit(*g.type);
    }
    ~OptionFormUnits() override {
        CBaseUnits& units = CBaseUnits::Instance();
        for (const SUnitSelGroup& g : CBaseUnits::StandardSelectionGroups())
            units.SetUnit(*g.type, defaults[g.type->GetTypeId()]);
    }

    // A type IV isotherm (Langmuir micropores, a BET multilayer, a condensation step at 0.65
    // that the desorption branch closes at 0.45); points as (p/p°, cm3/g STP), Po 760 mmHg.
    void SetTypeFourIsotherm() {
        auto q = [](double x, bool desorption) {
            const double micro = 40 * 500 * x / (1 + 500 * x);
            const double xb = std::min(x, 0.5);
            const double bet =
                80 * 120 * xb / ((1 - xb) * (1 - xb + 120 * xb)) + 60 * std::max(0.0, x - 0.5);
            const double centre = desorption ? 0.45 : 0.65;
            return micro + bet + 250 / (1 + std::exp(-(x - centre) / 0.02));
        };
        const std::vector<double> ads = {0.0001, 0.0005, 0.001, 0.005, 0.01, 0.03, 0.05, 0.08,
                                         0.1,    0.12,   0.15,  0.2,   0.25, 0.3,  0.35, 0.4,
                                         0.45,   0.5,    0.55,  0.6,   0.63, 0.65, 0.67, 0.7,
                                         0.75,   0.8,    0.85,  0.9,   0.95, 0.99};
        const std::vector<double> des = {0.95, 0.9,  0.8, 0.7,  0.6, 0.5, 0.47,
                                         0.45, 0.43, 0.4, 0.35, 0.3, 0.2, 0.15};
        data->m_points.clear();
        for (const auto* branch : {&ads, &des})
            for (double x : *branch) {
                CPressureData row;
                row.ValueAt(GAD::kRelative) = x;
                row.ValueAt(GAD::kAbsolute) = x * 760;
                row.ValueAt(GAD::kQuantity) = q(x, branch == &des);
                data->m_points.push_back(row);
            }
        data->SetCounts(static_cast<uint16_t>(ads.size()), static_cast<uint16_t>(des.size()));
    }

    // Every fixed axis limit of every page the report type gives now.
    std::vector<double> DrawnLimits(CReportType& type) {
        std::vector<double> out;
        type.DoPlotReport(list, type.GetDataSetCount(list));
        for (int k = 0; k < type.GetSelectedOutputCount(); ++k) {
            CReportModel model;
            CReportTypeData* section = model.AddReportType(type.GetTitle());
            type.GenerateReport(k, model, *section, list, nullptr);
            for (size_t i = 0; i < section->GetItemCount(); ++i) {
                auto* graph = dynamic_cast<CReportGraphData*>(section->GetItem(i));
                if (!graph) continue;
                for (size_t a = 0; a < graph->GetAxisCount(); ++a) {
                    const CRSGraphAxisData* axis = graph->GetAxis(a);
                    if (axis->m_options[1] != 0 || axis->m_options[2] != 0) continue;
                    out.push_back(axis->m_storedMin);
                    out.push_back(axis->m_storedMax);
                }
            }
        }
        return out;
    }

    // Opens the form, every output's form through its list's Edit button, ticks every output
    // and clears every automatic-scale box, so that each fixed range is drawn.
    CContainer* OpenForms(SUnitsFormRecord& record) {
        auto* c = new CContainer(&record, false);
        if (!c->CreateFrame(QRect(0, 0, 1000, 800))) return nullptr;
        FormUnitsPump();
        Editor* main = c->ViewCount() > 0 ? c->ViewAt(0) : nullptr;
        if (!main) return c;
        for (auto* outputs : main->GetWnd()->findChildren<QListWidget*>()) {
            QAbstractButton* edit = nullptr;
            for (auto* b : main->GetWnd()->findChildren<QAbstractButton*>())
                if (b->text() == QStringLiteral("Edit...")) edit = b;
            for (int row = 0; row < outputs->count(); ++row) {
                QListWidgetItem* item = outputs->item(row);
                if (item->flags() & Qt::ItemIsUserCheckable) item->setCheckState(Qt::Checked);
                outputs->setCurrentRow(row);
                FormUnitsPump();
                if (edit && edit->isEnabled()) edit->click();
                FormUnitsPump();
            }
        }
        for (Editor* view : Views(c))
            for (auto* box : view->GetWnd()->findChildren<QCheckBox*>())
                if (box->text().contains(QStringLiteral("utoscale")) && box->isChecked() &&
                    box->isEnabled())
                    box->click();
        FormUnitsPump();
        return c;
    }

    // Closes the form's window with every window it opened, nothing asked.
    static void Unmodify(CContainer* c) {
        c->SetModified(false);
        for (int i = 0; i < c->ViewCount(); ++i) c->ViewAt(i)->SetModified(false);
        for (int i = 0; i < c->ChildCount(); ++i) Unmodify(c->GetChild(i));
    }
    static void CloseForms(CContainer* c) {
        Unmodify(c);
        c->CloseFrame();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FormUnitsPump();
    }

    static std::vector<Editor*> Views(CContainer* c) {
        std::vector<Editor*> out;
        if (!c) return out;
        for (int i = 0; i < c->ViewCount(); ++i) out.push_back(c->ViewAt(i));
        for (int i = 0; i < c->ChildCount(); ++i)
            for (Editor* v : Views(c->GetChild(i))) out.push_back(v);
        return out;
    }

    // Every numeric field the forms show enabled, with a unit or without one.
    static std::vector<SUnitsField> NumericFields(CContainer* c) {
        std::vector<SUnitsField> out;
        for (Editor* view : Views(c))
            for (int i = 0; i < view->FieldCount(); ++i) {
                auto* f = dynamic_cast<CMMNumericEditBase*>(view->FieldAt(i));
                if (!f || !f->GetControl()) continue;
                auto* edit = qobject_cast<QLineEdit*>(f->GetControl());
                if (!edit || !edit->isEnabled()) continue;
                out.push_back({f, edit,
                               view->GetTitle().toStdString() + " / " + f->Caption().toStdString() +
                                   " (control " + std::to_string(f->GetId()) + ")"});
            }
        return out;
    }

    // The checks in the units chosen now: `original` are the stored values, `stored` what the
    // entries typed in the default units stored.
    void CheckInTheUnitsChosen(CReportType& type, std::vector<SUnitsField>& fields,
                               const std::vector<double>& original,
                               const std::vector<double>& stored) {
        for (SUnitsField& f : fields) f.field->RestoreOriginal();
        for (SUnitsField& f : fields) f.field->Refresh();
        for (size_t i = 0; i < fields.size(); ++i) {
            SUnitsField& f = fields[i];
            bool number = false;
            const double shown = UnitsShownNumber(*f.edit, &number);
            ASSERT_TRUE(number) << f.name << ": " << f.edit->text().toStdString();
            const double expected =
                CBaseUnits::Instance().ConvertToDisplay(original[i], f.field->Units());
            EXPECT_NEAR(shown, expected,
                        0.51 * std::pow(10.0, -UnitsDecimals(f.edit->text())) + 1e-12)
                << f.name << ": shows " << shown << " for the stored " << original[i];
            // Left as it is, the field keeps the stored value to the bit.
            f.field->Commit();
            EXPECT_EQ(f.field->CurrentValue(), original[i]) << f.name << ": committed untouched";
        }
        const std::vector<double> before = DrawnLimits(type);
        // The default-unit entries, typed as this unit shows them, store what they stored there
        // (the upper end of a pair before the lower, so that the pair stays in order).
        for (size_t n = fields.size(); n-- > 0;) {
            const size_t i = n;
            SUnitsField& f = fields[i];
            // The value the default-unit entry stored, as this unit shows it.
            const double entry =
                CBaseUnits::Instance().ConvertToDisplay(stored[i], f.field->Units());
            TypeUnitsEntry(f, QString::number(entry, 'f', 12));
            // Within the digits the field takes.
            EXPECT_NEAR(f.field->CurrentValue(), stored[i],
                        1e-6 * std::max(1.0, std::fabs(stored[i])))
                << f.name << ": " << entry << " typed";
        }
        // Each limit the entries moved is drawn at a number a field shows.
        const std::vector<double> after = DrawnLimits(type);
        ASSERT_EQ(after.size(), before.size());
        for (size_t j = 0; j < after.size(); ++j) {
            if (after[j] == before[j]) continue;
            bool shown = false;
            for (SUnitsField& f : fields)
                if (std::fabs(UnitsShownNumber(*f.edit) - after[j]) <=
                    0.51 * std::pow(10.0, -UnitsDecimals(f.edit->text())) +
                        1e-9 * std::fabs(after[j]))
                    shown = true;
            EXPECT_TRUE(shown) << "the report draws an axis limit at " << after[j]
                               << " that no field shows";
        }
    }

    void SweepType(CReportType& type) {
        SUnitsFormRecord record(type);
        const SUnitsModalCloser closer;
        CContainer* c = OpenForms(record);
        ASSERT_NE(c, nullptr);
        std::vector<SUnitsField> fields = NumericFields(c);
        int withUnits = 0;
        for (SUnitsField& f : fields) withUnits += f.field->Units().IsEmpty() ? 0 : 1;
        if (withUnits == 0) {
            CloseForms(c);
            return;
        }
        ++formsSwept;
        CBaseUnits& units = CBaseUnits::Instance();
        std::vector<double> original, shownDefault, entries, stored;
        for (SUnitsField& f : fields) {
            f.field->KeepOriginal();
            original.push_back(f.field->CurrentValue());
            shownDefault.push_back(UnitsShownNumber(*f.edit));
        }
        // The entries in the default units: a quarter more than shown, or 1 where 0 is shown
        // (the upper end of a pair first).
        for (size_t i = 0; i < fields.size(); ++i) {
            entries.push_back(0);
            stored.push_back(0);
        }
        for (size_t i = fields.size(); i-- > 0;) {
            const int d = UnitsDecimals(fields[i].edit->text());
            const double entry = shownDefault[i] != 0 ? shownDefault[i] * 1.25 : 1.0;
            entries[i] = QString::number(entry, 'f', d).toDouble();
            TypeUnitsEntry(fields[i], QString::number(entries[i], 'f', d));
            stored[i] = fields[i].field->CurrentValue();
        }
        {
            SCOPED_TRACE(type.GetClassName().ToUtf8() + " in the default units");
            CheckInTheUnitsChosen(type, fields, original, stored);
        }
        for (const SUnitSelGroup& g : CBaseUnits::StandardSelectionGroups()) {
            const int16_t from = defaults[g.type->GetTypeId()];
            for (uint16_t k = 0; k < g.count; ++k) {
                if (g.codes[k] == from) continue;
                CStr label;
                g.type->GetUnitName(label, g.codes[k], true);
                SCOPED_TRACE(type.GetClassName().ToUtf8() + " in " + label.ToUtf8());
                units.SetUnit(*g.type, g.codes[k]);
                FormUnitsPump();
                CheckInTheUnitsChosen(type, fields, original, stored);
                units.SetUnit(*g.type, from);
                FormUnitsPump();
            }
        }
        for (SUnitsField& f : fields) f.field->RestoreOriginal();
        CloseForms(c);
    }

    int formsSwept = 0;
    const reportwin::SRegisteredParts parts;
    CReportOptionsBase options;
    GADList list;
    GAD* data = nullptr;
    std::map<uint16_t, int16_t> defaults;
};

TEST_F(OptionFormUnits, EveryOptionFormShowsTakesAndDrawsItsValuesInEveryUnit) {
    const CReportTypeList& types = options.GetReportList();
    for (int t = 0; t < types.GetCount(); ++t) {
        auto* type = dynamic_cast<CReportType*>(types.GetTypeAt(t));
        if (!type || !HasReportOptionsEditor(type->GetReportTypeCode())) continue;
        SCOPED_TRACE(type->GetClassName().ToUtf8());
        SweepType(*type);
    }
    EXPECT_GE(formsSwept, 4) << "the pore-size and MP forms edit values with units";
}

}  // namespace
