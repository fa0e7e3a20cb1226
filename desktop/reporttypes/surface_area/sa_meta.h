// How the surface-area report types describe their options to the reflection: the member kinds
// their records hold (switches, enumerations, plain and formatted numbers, nested records and
// arrays of them) and the captions, built from the vocabulary texts, under which a changed
// setting is named in the sample log.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <typeinfo>
#include <vector>

#include "desktop/core/formatted_value.h"
#include "desktop/records/meta.h"

// The vocabulary the captions of the surface-area options are built from.
enum ESaMetaText : unsigned {
    kTxtSaMetaBet = 3403,
    kTxtSaMetaLangmuir = 3404,
    kTxtSaMetaTPlot = 3405,
    kTxtSaMetaFreundlich = 3413,
    kTxtSaMetaTemkin = 3414,
    kTxtSaMetaAlphaS = 3416,
    kTxtSaMetaFPlot = 3417,
    kTxtSaMetaListing = 3401,
    kTxtSaMetaBand = 3411,
    kTxtSaMetaReports = 3564,
    kTxtSaMetaTabular = 3567,
    kTxtSaMetaGraph = 3568,
    kTxtSaMetaPlotOptions = 3569,
    kTxtSaMetaIsotherm = 3580,
    kTxtSaMetaIsothermGraph = 3523,
    kTxtSaMetaSummary = 3578,
    kTxtSaMetaTransform = 3579,
    kTxtSaMetaPlotSwitches = 3561,
    kTxtSaMetaAxis = 3573,
    kTxtSaMetaPlots = 3559,
    kTxtSaMetaCorners = 3524,
    kTxtSaMetaCornerLow = 3574,
    kTxtSaMetaCornerHigh = 3575,
    kTxtSaMetaReportPressures = 3576,
    kTxtSaMetaTable = 3466,
    kTxtSaMetaPressure = 3514,
    kTxtSaMetaRange = 3566,
    kTxtSaMetaFitRange = 8769,
    kTxtSaMetaLow = 3549,
    kTxtSaMetaHigh = 3550,
    kTxtSaMetaThicknessCurve = 8776,
    kTxtSaMetaHalsey = 8770,
    kTxtSaMetaHarkins = 8771,
    kTxtSaMetaCarbon = 8772,
    kTxtSaMetaBroekhoff = 8773,
    kTxtSaMetaUserDefined = 3615,
    kTxtSaMetaKruk = 8774,
    kTxtSaMetaConstants = 3475,
    kTxtSaMetaThickness = 8782,
    kTxtSaMetaCorrection = 3592,
    kTxtSaMetaSurfaceArea = 3627,
    kTxtSaMetaType = 3465,
    kTxtSaMetaEntered = 3460,
    kTxtSaMetaBetName = 8785,
    kTxtSaMetaLangmuirName = 8787,
    kTxtSaMetaReferenceTable = 8768,
    kTxtSaMetaReference = 3570,
    kTxtSaMetaReferenceFile = 3563,
    kTxtSaMetaDescription = 3464,
    kTxtSaMetaMonolayer = 8808,
    kTxtSaMetaHeat = 8809,
    kTxtSaMetaOption = 3552,
    kTxtSaMetaOption1 = 3610,
    kTxtSaMetaOverlays = 3635,
    kTxtSaMetaSamples = 3434,
    kTxtSaMetaVolume = 3525,
    kTxtSaMetaReferenceValue = 3641,
    kTxtSaMetaInvalid = 3433,
    kTxtSaMetaMP = 3410,
    kTxtSaMetaColumns = 3589,
    kTxtSaMetaPlot = 3597,
    kTxtSaMetaNoChoice = 3590,
    kTxtSaMetaImported = 3598,
    kTxtSaMetaArea = 3585,
    kTxtSaMetaPore = 3581,
    kTxtSaMetaIncremental = 3532,
    kTxtSaMetaCumulative = 3584,
    kTxtSaMetaVolumeDist = 8777,
    kTxtSaMetaAreaDist = 8779,
    kTxtSaMetaMPThickness = 8819,
    kTxtSaMetaMean = 3591,
};

namespace sa::meta {

// A caption of vocabulary texts: the main texts joined by ", ", then the qualifiers, joined the
// same way, in parentheses after a blank ("Volume, pore (BJH, adsorption)").
NMeta::TextGetter Caption(std::initializer_list<unsigned> main,
                          std::initializer_list<unsigned> qualifiers = {});
NMeta::TextGetter Caption(const std::vector<unsigned>& main,
                          const std::vector<unsigned>& qualifiers);
// The caption of a value: a text for it, or null for none.
using ValueCaption = std::function<CStr(int)>;
// Yes (text 1480) for a nonzero value, no (text 1481) for zero.
CStr YesNo(int value);
// The thickness-curve names by thickness-equation type; text 3433 for any other.
CStr ThicknessCurveName(int type);

// A 16-bit switch or enumeration: its number, shown by its value caption.
NMeta::DescribeFn Describe16(const ValueCaption& caption = YesNo);
// A 32-bit enumeration, shown by its value caption.
NMeta::DescribeFn Describe32(const ValueCaption& caption);
// A plain double written with 14 significant digits, without unit.
NMeta::DescribeFn DescribeDouble();
// A double shown as its value class shows it: display text, a blank and the unit. The
// formatter may depend on the record the member belongs to.
NMeta::DescribeFn DescribeFormatted(const TFormatter<double>& formatter);
// A record of the type, described by its registered description, among the member nodes.
NMeta::DescribeFn DescribeNested(const std::type_info& type);
// The part of the record that a base registered, among the base-part nodes.
NMeta::DescribeFn DescribeBase(const std::type_info& type);
// An array of n elements of the element size, each described by `element`; the elements are
// named by `elementCaption` (their numbers "1", "2", ... without one).
NMeta::DescribeFn DescribeArrayOf(size_t n, size_t elementSize, NMeta::DescribeFn element,
                                  std::function<CStr(size_t)> elementCaption = {});

// A member at a fixed place in its record.
template <class R, class M>
NMeta::SMemberInfo Member(NMeta::DescribeFn describe, NMeta::TextGetter caption, M R::*member) {
    return NMeta::SMemberInfo{
        std::move(describe), std::move(caption),
        [member](const void* o) -> const void* { return &(static_cast<const R*>(o)->*member); }};
}

}  // namespace sa::meta
