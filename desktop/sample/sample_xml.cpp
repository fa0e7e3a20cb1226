// The XML export of a sample: the document skeleton, the collected data's identification and
// settings, the Po and temperature and free-space parts, and the isotherm points.
#include <sstream>

#include "desktop/calc/param_xml.h"
#include "desktop/gas/adsorptive_data.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/sample_tube.h"
#include "desktop/sample/xml_values.h"

namespace {

// The file name without its folder and extension; stored names may use either separator.
std::string FileStem(const CStr& path) {
    std::string name = path.ToUtf8();
    // Both separators are searched at once, so the last one of either kind ends the folder:
    // "a/b\N2.FPI" becomes "N2.FPI".
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    // The dot is searched after the folder is gone, so a dot in a folder name cannot cut the name.
    // Only the last extension goes, "a.b.FPI" giving "a.b", and a name whose only dot comes first,
    // such as ".fpi", is kept whole by the dot > 0 test.
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

}  // namespace

// Appends straight to the element the caller passes in. The select lists are written in full, with
// a flag per item telling whether it is the one in effect.
void CGasCollPoAndT::WriteXml(pugi::xml_node info, const CStr& psatFpiFileName) const {
    // The selection follows the effective option and not the stored one. If it matches none of the
    // nine items, no item is flagged.
    const uint16_t option = GetEffectivePoOption();
    pugi::xml_node list = qvx::AppendSelectList(info, "PoType");
    struct SItem {
        const char* id;
        const char* text;
        uint16_t option;
    } items[] = {{"measureEach", "Measure each", kMeasureEach},
                 {"measureInterval", "Measure interval", kMeasureInterval},
                 {"measureSample", "Measure sample", kMeasureSample},
                 {"measurePort3", "Measure port 3", kMeasurePort3},
                 {"measureOverSource", "Measure over source", kMeasureOverSource},
                 {"measureAndAdjust", "Measure and adjust", kMeasureAndAdjust},
                 {"enter", "Enter", kEnter},
                 {"calculateFromPsat", "Calculate from Psat", kCalculateFromPsat},
                 {"calculateFromT", "Calculate from temperature", kCalculateFromT}};
    for (const auto& item : items)
        qvx::AppendSelectItem(list, item.id, item.text, option == item.option);
    // A temperature option other than 0 or 1 leaves both items unselected.
    pugi::xml_node temps = qvx::AppendSelectList(info, "temperatureType");
    qvx::AppendSelectItem(temps, "entered", "Entered", m_temperatureOption == 0);
    qvx::AppendSelectItem(temps, "calculated", "Calculated from Po", m_temperatureOption == 1);
    AddStringElement(info, "psatGas", m_psatGasName.ToUtf8());
    AddStringElement(info, "psatFpiFileName", FileStem(psatFpiFileName));
    // With this option on, the record's own Psat table is left out altogether, element included.
    // The same option is exported as useFullFPI by CGasAdsCollectedData::WriteXml, which tells a
    // reader why.
    if (!IsOption(kOptPsatFromGasTables)) {
        pugi::xml_node table = AddDataElement(info, "psatGasPsatVsT");
        for (const auto& p : m_ownPsat.Points()) {
            pugi::xml_node point = table.append_child("point");
            AddValueElement(point, "saturationPressure", p.psat);
            AddFloatElement(point, "temperature", p.temperatureK);
        }
    }
    // The element is written even when there are no Po points; it is then empty.
    pugi::xml_node measured = AddDataElement(info, "measuredPsat");
    std::vector<double> values;
    std::vector<uint32_t> times;
    // The loop runs over the values and indexes the times with the same i, so GetPoPoints has to
    // fill both lists to the same length.
    GetPoPoints(values, times);
    for (size_t i = 0; i < values.size(); ++i) {
        pugi::xml_node point = measured.append_child("point");
        AddValueElement(point, "saturationPressure", values[i]);
        // Integer division drops the remainder: 119999 is written as 1 and 120000 as 2.
        AddValueElement(point, "elapsedTime", std::to_string(times[i] / 60000u));
    }
    AddParamBool(info, "havePoOverSample", m_havePoOverSample != 0);
    AddFloatElement(info, "poOverSample", m_poOverSample);
    AddIntElement(info, "poOverSampleTime", m_poOverSampleMinutes);
    AddFloatElement(info, "enteredPo", m_enteredPo);
    AddFloatElement(info, "enteredTemperature", m_enteredTemperature);
    AddFloatElement(info, "ambientTemperature", AmbientInEffect());
}

// The three measured types share one item in the export. A type other than those named here leaves
// all three items unselected.
void CGasCollFreespace::WriteXml(pugi::xml_node info) const {
    pugi::xml_node list = qvx::AppendSelectList(info, "freespaceType");
    qvx::AppendSelectItem(
        list, "measured", "Measured",
        m_type == kMeasured || m_type == kMeasuredSecond || m_type == kMeasuredThird);
    qvx::AppendSelectItem(list, "entered", "Entered", m_type == kEntered);
    qvx::AppendSelectItem(list, "calculated", "Calculated", m_type == kCalculated);
    // Without a measured value the entered one is written in its place, so this element can equal
    // enteredAmbientFreeSpace without a measurement behind it. The analysis free space below
    // follows the same rule.
    AddFloatElement(info, "measuredAmbientFreeSpace",
                    m_haveMeasuredAmbient ? m_measuredAmbient : m_enteredAmbient);
    AddFloatElement(info, "measuredAnalysisFreeSpace",
                    m_haveMeasuredAnalysis ? m_measuredAnalysis : m_enteredAnalysis);
    AddFloatElement(info, "enteredAmbientFreeSpace", m_enteredAmbient);
    AddFloatElement(info, "enteredAnalysisFreeSpace", m_enteredAnalysis);
    AddFloatElement(info, "portVolume", m_portVolume);
}

// The Po and free-space parts append to the same element, so their values end up side by side with
// the identification, in the order of these calls. The Po, free-space and gas-data parts must
// exist; the report options may be null.
void CGasAdsCollectedData::WriteXml(pugi::xml_node info, const CStr& psatFpiFileName) {
    const CSubsetOptions& options = GetOptionFlags();
    AddStringElement(info, "modelID", m_modelId.ToUtf8());
    AddStringElement(info, "serialNumber", m_serialNumber.ToUtf8());
    AddIntElement(info, "portNumber", m_portNumber);
    // False only when the feature is enabled and the free-space part also asks for the
    // non-ideality factor. The part's flag without the feature still exports true.
    AddParamBool(
        info, "useCompressibility",
        !(options.IsEnabled(kOptNonIdealFreeSpace) && m_freespace->m_useNonIdealityFactor));
    AddParamBool(info, "useFullFPI", options.IsEnabled(kOptPsatFromGasTables));
    m_poAndT->WriteXml(info, psatFpiFileName);
    m_freespace->WriteXml(info);
    AddParamBool(info, "useFSCorrection", m_gasData->m_useFSCorrection != 0);
    // Missing report options count as the correction being off, which gives 0.0.
    AddFloatElement(info, "thermTransThreshold",
                    m_reportOptions && m_reportOptions->GetUseThermTransCorrection() ? 0.99 : 0.0);
    // The getters give the factors in effect. Under the override switch of SCollectedDataSettings
    // the free-space factor and the non-ideality correction differ from the stored ones.
    AddFloatElement(info, "freeSpaceFactor", GetFreeSpaceFactor());
    AddFloatElement(info, "nonidealityFactor", GetNonIdealityFactor());
    AddFloatElement(info, "nonidealityCorrection", GetNonIdealityCorrection());
}

namespace {

// Writes the rows from first up to but not including end. An end past the last row is cut to the
// row count, and a first at or beyond the end writes nothing.
void AddPoints(pugi::xml_node parent, const CReportDataSet& data, size_t first, size_t end) {
    for (size_t i = first; i < end && i < data.m_points.size(); ++i) {
        const CPressureData& row = data.m_points[i];
        pugi::xml_node point = parent.append_child("point");
        AddValueElement(point, "volumeAdsorbed", row.ValueAt(kColVolumeAdsorbed));
        AddValueElement(point, "quantityDosed", row.ValueAt(kColQuantityDosed));
        AddValueElement(point, "relativePressure", row.ValueAt(kColRelativePressure));
        AddValueElement(point, "measuredPressure", row.ValueAt(kColMeasuredPressure));
        AddValueElement(point, "elapsedTime", row.m_time);
    }
}

}  // namespace

// Builds the whole document in memory and saves it at the end. The parts append to one
// sampleInformation element, so the order of the calls is the order of the output; parts the
// sample lacks are skipped.
bool CGasAdsSample::WriteXml(std::ostream& out) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("root");
    pugi::xml_node type = root.append_child("type");
    type.text().set("GasAdsSample");
    type.append_attribute("version") = "1.0";
    pugi::xml_node info = AddTypedElement(root, "sampleInformation", "GasAdsSampleInformation");
    pugi::xml_node collected = AddTypedElement(root, "collectedData", "GasAdsCollectedData");
    AddTypedElement(root, "reportOptions", "GasAdsReportOptions");
    CGasAdsCollectedData* cd = m_collected.get();
    // An id of 0 counts as none. The element is then written empty, so it is there in both cases.
    if (cd && cd->m_resultsSampleId != 0)
        AddValueElement(info, "sampleId", static_cast<uint64_t>(cd->m_resultsSampleId));
    else
        info.append_child("sampleId");
    AddStringElement(info, "startTime", cd ? cd->GetStartTimeText().ToUtf8() : std::string());
    AddStringElement(info, "endTime", cd ? cd->GetEndTimeText().ToUtf8() : std::string());
    if (auto* smpInfo = dynamic_cast<const CGasAdsSmpInfo*>(GetPart(kSubsetSampleInformation))) {
        // The blank-tube free spaces belong to the tube part but are exported with the sample
        // information; without a tube both are 0.0.
        const auto* tube = dynamic_cast<const CSampleTube*>(GetPart(kSubsetSampleTube));
        smpInfo->WriteXmlPart(info, tube ? tube->Data().m_ambientFreeSpace : 0.0,
                              tube ? tube->Data().m_analysisFreeSpace : 0.0);
    }
    // The analysis adsorptive (a child of the conditions part) writes its own elements, then the
    // collected data and the report options.
    qvx::WriteSampleAdsorptiveXml(info, *this);
    if (cd) {
        CStr psatFpi;
        if (const auto* psat = dynamic_cast<const qvx::CAdsorptiveDataSubset*>(
                GetPart(kSubsetCollectedPsatAdsorptive)))
            psatFpi = psat->GetFpiFileName();
        cd->WriteXml(info, psatFpi);
    }
    if (const auto* reports = dynamic_cast<const ISampleXmlPart*>(GetPart(kSubsetReportOptions))) {
        CStr adsorptiveName;
        // The name comes from the adsorptive below the conditions part. If either of the two is
        // missing, the report options still write, with a default-constructed name.
        if (const CCoordSubset* conditions = GetPart(kSubsetAnalysisConditions))
            if (const auto* adsorptive = dynamic_cast<const qvx::CAdsorptiveDataSubset*>(
                    conditions->FindChild(qvx::CAdsorptiveDataSubset::kSubsetId)))
                adsorptiveName = adsorptive->Data().adsorptiveName;
        reports->WriteSampleXml(info, adsorptiveName);
    }
    if (cd) {
        CReportDataSet data;
        cd->FillReportData(data);
        if (!data.m_points.empty()) {
            AddFloatElement(info, "densityConversionFactor", data.m_densityConversionFactor);
            // One past the last adsorption row, and so also the index of the first desorption row.
            const size_t adsEnd = data.GetAdsorptionEnd();
            AddPoints(AddDataElement(collected, "AdsorptionData"), data, 0, adsEnd);
            // Desorption needs at least two rows from adsEnd on. With adsEnd 21, 22 rows give no
            // DesorptionData element, while 23 rows write rows 21 and 22.
            if (data.m_points.size() >= adsEnd + 2)
                AddPoints(AddDataElement(collected, "DesorptionData"), data, adsEnd,
                          data.m_points.size());
        }
    }
    doc.save(out, "\t", pugi::format_indent);
    // False if the stream is in a failed state after the save.
    return static_cast<bool>(out);
}
