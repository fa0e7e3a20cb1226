/*
 * Converts measured values between a base unit and the units a user can pick, and supplies the
 * text for each unit. A static table per kind of quantity holds one row per unit code, with a
 * factor and an offset from the table's base unit. Each unit-type class registers its table under
 * a numeric type id in one shared registry, and its objects are counted handles that keep only an
 * index into it. Conversions go from handle to registry entry to table row, then apply that row's
 * numbers. The registry appears with the first handle and is deleted with the last, so an entry
 * must not be used once every handle is gone. The list class at the end gathers unit types into
 * small sets that compare them by type id.
 */
#include "desktop/core/units.h"

#include <cmath>
#include <memory>

namespace {

// The pressure units of the pound-based tables all come from these three, so that no two rows
// disagree: the pound per square inch by its definition (0.45359237 kg x 9.80665 m/s2 over
// 0.0254 m squared), the conventional millimetre of mercury, and the standard atmosphere. The
// older table took 14.696 psi for an atmosphere in some rows and the defined psi in others (its
// megapascal and kilopascal rows disagreed by 3.4 ppm).
constexpr double kPaPerPsi = 6894.757293168;
constexpr double kPaPerMmHg = 133.322387415;
// Divides kPaPerPsi in the pressure table, so 14.69595 pounds per square inch come out as one
// atmosphere.
constexpr double kPaPerAtm = 101325.0;
// One kilogram-force is 9.80665 N, and a square centimetre is 0.0001 m squared, which gives
// 98066.5 Pa.
constexpr double kPaPerKgfCm2 = 98066.5;
// One millimetre of mercury in pounds per square inch.
constexpr double kPsiPerMmHg = kPaPerMmHg / kPaPerPsi;
// One pound per square inch in kilopascals and megapascals.
constexpr double kKPaPerPsi = kPaPerPsi / 1e3;
// About 0.00689476, so 145.0377 pounds per square inch make one megapascal. The inverse tables
// below divide by this constant so that they remain exact partners of the direct ones.
constexpr double kMPaPerPsi = kPaPerPsi / 1e6;
// One millimetre of mercury in bar, as the pressure table has it (not 0.0013322, a slip of a
// digit).
constexpr double kBarPerMmHg = 0.00133322;
// The Celsius offset is 273.15 exactly (not its single-precision rounding).
constexpr double kCelsiusOffset = 273.15;

// Every table has to finish with this row, because FindRow walks the rows until it meets
// kEndOfUnitTable and has no length to stop it. A table without it would be read past its end.
#define END_ROW \
    { kEndOfUnitTable, 1100, 1100, 1.0, 0.0 }

}  // namespace

// Backs both the InvalidUnits_T type and the spare registry entry. Factor 1 and offset 0 leave a
// number as it is, so a value with no proper unit type passes through conversion unchanged.
const SUnitConversion kInvalidUnitRows[] = {{kNoUnitCode, 1100, 1100, 1.0, 0.0}, END_ROW};

namespace {

// The row with factor 1 is the base unit, and the other factors say how many of that row's units
// make one base unit. A stored 25 reads 2.5 with code 0 and 0.0025 with code 18.
const SUnitConversion kSmallLength[] = {
    {1, 1045, 1044, 1.0, 0.0}, {0, 1042, 1041, 0.1, 0.0}, {18, 1120, 1121, 0.0001, 0.0}, END_ROW};
// Each factor is the square of the kSmallLength factor for the same code: 0.1 becomes 0.01 and
// 0.0001 becomes 1e-8. A change to a length factor has to be carried over here and, as a
// reciprocal, to kSmallLengthInv.
const SUnitConversion kSmallLengthSqr[] = {
    {1, 1045, 1046, 1.0, 0.0}, {0, 1042, 1043, 0.01, 0.0}, {18, 1120, 1124, 1e-8, 0.0}, END_ROW};
// Reciprocals of the kSmallLength factors, because the unit stands in the denominator: where a
// length of 25 becomes 2.5, its inverse 0.04 becomes 0.4.
const SUnitConversion kSmallLengthInv[] = {
    {1, 1113, 1112, 1.0, 0.0}, {0, 1111, 1110, 10.0, 0.0}, {18, 1122, 1123, 10000.0, 0.0}, END_ROW};
// Code 3 shows half the number of code 2, so 10 becomes 5. The inverse table below doubles
// instead, taking 0.1 to 0.2.
const SUnitConversion kCircleArea[] = {
    {2, 1048, 1047, 1.0, 0.0}, {3, 1050, 1049, 0.5, 0.0}, END_ROW};
const SUnitConversion kCircleAreaInv[] = {
    {2, 1048, 1047, 1.0, 0.0}, {3, 1050, 1049, 2.0, 0.0}, END_ROW};
// The base is a plain ratio and code 4 multiplies it by 100, so 0.35 reads 35.
const SUnitConversion kRelationValue[] = {
    {5, 1052, 1051, 1.0, 0.0}, {4, 1054, 1053, 100.0, 0.0}, END_ROW};
// Both factors are 1, so the chosen code changes only the text and not the number. Cumulative_T
// and Cumulative_Std_T share this table but stay different types, because they register under
// different ids.
const SUnitConversion kCumulative[] = {
    {6, 1056, 1055, 1.0, 0.0}, {7, 1058, 1057, 1.0, 0.0}, END_ROW};
const SUnitConversion kCumulativeSieve[] = {
    {6, 1060, 1059, 1.0, 0.0}, {7, 1062, 1061, 1.0, 0.0}, END_ROW};
// Tables with one kSingleUnitCode row go with types registered as single-unit. For those FindRow
// hands back the first row whatever code is asked for, so the code in the row is never compared.
const SUnitConversion kVolume[] = {{kSingleUnitCode, 1064, 1063, 1.0, 0.0}, END_ROW};
const SUnitConversion kVolumeStp[] = {{kSingleUnitCode, 1066, 1065, 1.0, 0.0}, END_ROW};
const SUnitConversion kEnergy[] = {{kSingleUnitCode, 1068, 1067, 1.0, 0.0}, END_ROW};
const SUnitConversion kSurfaceArea[] = {{kSingleUnitCode, 1070, 1069, 1.0, 0.0}, END_ROW};
// Code 12, pounds per square inch, is the base, and each other factor is the size of one pound per
// square inch in that row's unit. A stored 100 gives 689.4757 with code 21 (kilopascals) and about
// 0.6895 with code 13 (megapascals).
const SUnitConversion kPressure[] = {{12, 1114, 1115, 1.0, 0.0},
                                     {22, 1188, 1187, kPaPerPsi, 0.0},
                                     {23, 1276, 1277, kPaPerPsi / kPaPerKgfCm2, 0.0},
                                     {13, 1116, 1117, kMPaPerPsi, 0.0},
                                     {21, 1137, 1138, kKPaPerPsi, 0.0},
                                     {14, 1139, 1140, 1.0 / kPsiPerMmHg, 0.0},
                                     {16, 1172, 1171, kPaPerPsi / 100.0, 0.0},
                                     {17, 1245, 1244, kPaPerPsi / 1e5, 0.0},
                                     {15, 1247, 1246, kPaPerPsi / kPaPerAtm, 0.0},
                                     END_ROW};
const SUnitConversion kWeight[] = {{kSingleUnitCode, 1118, 1119, 1.0, 0.0}, END_ROW};
const SUnitConversion kTemperature[] = {{kSingleUnitCode, 1125, 1126, 1.0, 0.0}, END_ROW};
const SUnitConversion kTimeMinutes[] = {{kSingleUnitCode, 1127, 1128, 1.0, 0.0}, END_ROW};
const SUnitConversion kTimeSeconds[] = {{kSingleUnitCode, 1129, 1130, 1.0, 0.0}, END_ROW};
const SUnitConversion kTimeMicroSeconds[] = {{kSingleUnitCode, 1131, 1132, 1.0, 0.0}, END_ROW};
const SUnitConversion kViscosity[] = {
    {19, 1133, 1134, 1.0, 0.0}, {20, 1135, 1136, 1.0, 0.0}, END_ROW};
const SUnitConversion kPressureRate[] = {
    {12, 1141, 1142, 1.0, 0.0}, {13, 1143, 1144, kMPaPerPsi, 0.0}, END_ROW};
// Holds reciprocals of the kPressure factors. Code 14 needs no division, since kPsiPerMmHg is
// already the reciprocal of that code's factor in kPressure.
const SUnitConversion kPressureInv[] = {{12, 1145, 1146, 1.0, 0.0},
                                        {13, 1147, 1148, 1.0 / kMPaPerPsi, 0.0},
                                        {21, 1149, 1150, 1.0 / kKPaPerPsi, 0.0},
                                        {14, 1151, 1152, kPsiPerMmHg, 0.0},
                                        END_ROW};
// Squares of the kPressureInv factors. For code 13 that is 145.0377 squared, about 21036. The
// first text id in each row is the one kPressureInv uses, while the second differs.
const SUnitConversion kPressureInvSqr[] = {{12, 1145, 1154, 1.0, 0.0},
                                           {13, 1147, 1156, 1.0 / (kMPaPerPsi * kMPaPerPsi), 0.0},
                                           {21, 1149, 1158, 1.0 / (kKPaPerPsi * kKPaPerPsi), 0.0},
                                           {14, 1151, 1160, kPsiPerMmHg* kPsiPerMmHg, 0.0},
                                           END_ROW};
const SUnitConversion kMass[] = {{kSingleUnitCode, 1118, 1119, 1.0, 0.0}, END_ROW};
// Code 27 is the base. The factor of code 26 is 1 / 22.4141 and that of code 28 is a thousand
// times larger, so a stored 100 gives 4.461 and 4461. The same ratio is written out in the Abs,
// Inv, Log and PerMin tables, and all of them have to change together.
const SUnitConversion kGasAmountAdsorbed[] = {{26, 1166, 1165, 0.04461477373617499, 0.0},
                                              {27, 1168, 1167, 1.0, 0.0},
                                              {28, 1251, 1250, 44.614773736174996, 0.0},
                                              END_ROW};
const SUnitConversion kGasAmountAdsorbedAbs[] = {{26, 1162, 1161, 0.04461477373617499, 0.0},
                                                 {27, 1164, 1163, 1.0, 0.0},
                                                 {28, 1253, 1252, 44.614773736174996, 0.0},
                                                 END_ROW};
// Codes 29 and 31 give the same number under different texts, and code 30 halves it. Codes 30 and
// 31 borrow their texts from codes 3 and 2 of kCircleArea.
const SUnitConversion kBjhPoreDim[] = {
    {29, 1170, 1169, 1.0, 0.0}, {30, 1050, 1049, 0.5, 0.0}, {31, 1048, 1047, 1.0, 0.0}, END_ROW};
// The gas tables take code 34, millimetres of mercury, as their base, unlike kPressure, whose base
// is pounds per square inch. A stored 760 gives about 101.325 with code 32 and 1 with code 35,
// whose factor is 1 / 760. The logarithmic, square-root and inverse gas tables are derived from
// these factors.
const SUnitConversion kGasPressure[] = {{32, 1137, 1138, 0.1333224, 0.0},
                                        {33, 1172, 1171, 1.333224, 0.0},
                                        {34, 1139, 1140, 1.0, 0.0},
                                        {35, 1247, 1246, 0.0013157894736842105, 0.0},
                                        {36, 1245, 1244, kBarPerMmHg, 0.0},
                                        {37, 1114, 1115, kPsiPerMmHg, 0.0},
                                        END_ROW};
const SUnitConversion kGasPressureRate[] = {{32, 1196, 1195, 0.133322, 0.0},
                                            {33, 1198, 1197, 1.33322, 0.0},
                                            {34, 1200, 1199, 1.0, 0.0},
                                            {35, 1319, 1318, 0.0013157894736842105, 0.0},
                                            {36, 1321, 1320, kBarPerMmHg, 0.0},
                                            {37, 1323, 1322, kPsiPerMmHg, 0.0},
                                            END_ROW};
// Offers only three of the gas pressure codes. A code absent from a table, such as 35 here, finds
// no row, and the value then comes back unconverted.
const SUnitConversion kGasVacLevel[] = {{32, 1188, 1187, 0.133322, 0.0},
                                        {33, 1174, 1173, 1.33322, 0.0},
                                        {34, 1190, 1189, 1.0, 0.0},
                                        END_ROW};
// Codes 38 and 39 both carry factor 1 wherever they appear, so choosing between them changes the
// text and leaves the number alone.
const SUnitConversion kGasPressureSym[] = {
    {38, 1176, 1175, 1.0, 0.0}, {39, 1180, 1179, 1.0, 0.0}, END_ROW};
// The base is the absolute scale, and the offset is added after the factor. A stored 300 with code
// 53 becomes 300 - 273.15 = 26.85.
const SUnitConversion kAbsTemp[] = {
    {54, 1186, 1185, 1.0, 0.0}, {53, 1184, 1183, 1.0, -kCelsiusOffset}, END_ROW};
// A rate of change is a difference of temperatures, and the shift between the two scales cancels
// out of it. Both offsets are therefore 0, and a rate of 5 stays 5 in either unit.
const SUnitConversion kAbsTempRate[] = {
    {54, 1194, 1193, 1.0, 0.0}, {53, 1192, 1191, 1.0, 0.0}, END_ROW};
// Here the base is the Celsius value, so the offset sits on the other row with the opposite sign:
// a stored 25 with code 54 becomes 298.15. Passing a value kept for kAbsTemp through this table
// would shift it in the wrong direction.
const SUnitConversion kAbsTempInternalC[] = {
    {54, 1186, 1185, 1.0, kCelsiusOffset}, {53, 1184, 1183, 1.0, 0.0}, END_ROW};
// A logarithm of a value moves by the logarithm of its unit's factor and names the unit it is
// taken of: log(q x f) = log q + log f. So the logarithmic tables keep factor 1 and carry the
// logarithm of the linear table's factor as their offset, with that table's texts. The offsets
// are written out (not computed at start-up) so that a unit type made during static
// initialisation never sees them unset; the unit tests compare them with the factors.
const SUnitConversion kGasLogAmountAdsorbed[] = {{26, 1166, 1165, 1.0, -1.3505213051968645},
                                                 {27, 1168, 1167, 1.0, 0.0},
                                                 {28, 1251, 1250, 1.0, 1.6494786948031355},
                                                 END_ROW};
// Base-10 logarithms of the kGasPressure factors. For a pressure of 760 the stored value is
// 2.88081, and code 35 adds -2.88081, giving 0, the logarithm of 1 atmosphere.
const SUnitConversion kGasLogPressure[] = {{32, 1137, 1138, 1.0, -0.875096876999394},
                                           {33, 1172, 1171, 1.0, 0.124903123000606},
                                           {34, 1139, 1140, 1.0, 0.0},
                                           {35, 1247, 1246, 1.0, -2.8808135922807914},
                                           {36, 1245, 1244, 1.0, -2.8750981799916397},
                                           {37, 1114, 1115, 1.0, -1.713615900893388},
                                           END_ROW};
// The same offsets as natural logarithms, each about 2.302585 times its base-10 counterpart:
// -0.875097 becomes -2.014985. The two tables cannot stand in for each other, although their codes
// and texts are the same.
const SUnitConversion kGasLnPressure[] = {{32, 1137, 1138, 1.0, -2.0149850239044484},
                                          {33, 1172, 1171, 1.0, 0.2876000690895971},
                                          {34, 1139, 1140, 1.0, 0.0},
                                          {35, 1247, 1246, 1.0, -6.633318433280377},
                                          {36, 1245, 1244, 1.0, -6.620158210143061},
                                          {37, 1114, 1115, 1.0, -3.9457464285146773},
                                          END_ROW};
const SUnitConversion kGasRelativePressure[] = {
    {38, 1202, 1201, 1.0, 0.0}, {39, 1204, 1203, 1.0, 0.0}, END_ROW};
// Reciprocals of the kGasAmountAdsorbed factors, so an amount converted with code 26 and its
// inverse converted with code 26 still multiply to 1, apart from rounding.
const SUnitConversion kGasAmountAdsorbedInv[] = {{26, 1206, 1205, 22.4141, 0.0},
                                                 {27, 1208, 1207, 1.0, 0.0},
                                                 {28, 1255, 1254, 0.0224141, 0.0},
                                                 END_ROW};
const SUnitConversion kBjhPoreDimInv[] = {
    {29, 1170, 1169, 1.0, 0.0}, {30, 1050, 1049, 2.0, 0.0}, {31, 1048, 1047, 1.0, 0.0}, END_ROW};
// The quantity is given per unit of length, so the factors are the reciprocals of those in
// kSmallLength. A stored 0.02 becomes 0.2 with code 0, because one unit of code 0 spans ten base
// units.
const SUnitConversion kDifferentialVolume[] = {
    {1, 1074, 1073, 1.0, 0.0}, {0, 1072, 1071, 10.0, 0.0}, {18, 3142, 3141, 10000.0, 0.0}, END_ROW};
const SUnitConversion kDifferentialArea[] = {
    {1, 1078, 1077, 1.0, 0.0}, {0, 1076, 1075, 10.0, 0.0}, {18, 3144, 3143, 10000.0, 0.0}, END_ROW};
const SUnitConversion kGasOutgasRate[] = {{32, 1211, 1210, 0.133322, 0.0},
                                          {33, 1213, 1212, 1.33322, 0.0},
                                          {34, 1215, 1214, 1.0, 0.0},
                                          END_ROW};
const SUnitConversion kGasPo[] = {{38, 1178, 1177, 1.0, 0.0}, {39, 1182, 1181, 1.0, 0.0}, END_ROW};
const SUnitConversion kFreeSpaceVolume[] = {{kSingleUnitCode, 1464, 1464, 1.0, 0.0}, END_ROW};
const SUnitConversion kDensity[] = {{kSingleUnitCode, 1882, 1882, 1.0, 0.0}, END_ROW};
// Has the same codes and factors as kGasPressureRate and differs from it in the texts. The two
// types also register the same configuration name, although their type ids differ.
const SUnitConversion kGasPressureRateMin[] = {{32, 1218, 1217, 0.133322, 0.0},
                                               {33, 1220, 1219, 1.33322, 0.0},
                                               {34, 1222, 1221, 1.0, 0.0},
                                               {35, 1325, 1324, 0.0013157894736842105, 0.0},
                                               {36, 1327, 1326, kBarPerMmHg, 0.0},
                                               {37, 1329, 1328, kPsiPerMmHg, 0.0},
                                               END_ROW};
// Reciprocals of the kGasPressure factors. With code 35, a stored 1 / 760 becomes 1.
const SUnitConversion kGasPressureInv[] = {{32, 1149, 1150, 7.500615050434135, 0.0},
                                           {33, 1224, 1223, 0.7500615050434136, 0.0},
                                           {34, 1151, 1152, 1.0, 0.0},
                                           {35, 1314, 1315, 760.0, 0.0},
                                           {36, 1316, 1317, 1.0 / kBarPerMmHg, 0.0},
                                           {37, 1145, 1146, 1.0 / kPsiPerMmHg, 0.0},
                                           END_ROW};
// Same numbers and texts as kAbsTemp under codes 57 and 56. Codes are not interchangeable between
// the two: code 53 finds no row here and would leave the value unshifted.
const SUnitConversion kAbsAnlTemp[] = {
    {57, 1186, 1185, 1.0, 0.0}, {56, 1184, 1183, 1.0, -kCelsiusOffset}, END_ROW};
const SUnitConversion kLengthVolume[] = {
    {59, 1225, 1226, 1.0, 0.0}, {58, 1227, 1228, 1.0, 0.0}, END_ROW};
const SUnitConversion kVolumeAbsolute[] = {
    {60, 1229, 1230, 1.0, 0.0}, {61, 1231, 1232, 1.0, 0.0}, END_ROW};
const SUnitConversion kVolumeSpecific[] = {{62, 1233, 1234, 1.0, 0.0},
                                           {63, 1235, 1236, 10.0, 0.0},
                                           {64, 1237, 1238, 100.0, 0.0},
                                           {65, 1239, 1240, 1000.0, 0.0},
                                           END_ROW};
const SUnitConversion kArea[] = {{kSingleUnitCode, 1080, 1079, 1.0, 0.0}, END_ROW};
const SUnitConversion kConductivity[] = {{kSingleUnitCode, 1243, 1243, 1.0, 0.0}, END_ROW};
// The offset is 0 because only the size of the unit changes, not the zero point of the reading. A
// stored 30 gives 206.84 with code 21.
const SUnitConversion kGaugePressure[] = {
    {12, 1256, 1257, 1.0, 0.0}, {21, 1258, 1259, kKPaPerPsi, 0.0}, END_ROW};
// The factor is 1 / 2.54. The next two tables use its square and its cube, so 2.54 in length,
// 6.4516 in area and 16.387064 in volume all become 1.
const SUnitConversion kLengthCm[] = {
    {47, 1260, 1261, 1.0, 0.0}, {48, 1266, 1267, 0.39370078740157477, 0.0}, END_ROW};
const SUnitConversion kAreaCm[] = {
    {49, 1262, 1263, 1.0, 0.0}, {50, 1268, 1269, 0.15500031000061998, 0.0}, END_ROW};
const SUnitConversion kVolumeCm[] = {
    {51, 1264, 1265, 1.0, 0.0}, {52, 1270, 1271, 0.06102374409473227, 0.0}, END_ROW};
const SUnitConversion kGaugePressureRate[] = {
    {12, 1272, 1273, 1.0, 0.0}, {21, 1274, 1275, kKPaPerPsi, 0.0}, END_ROW};
const SUnitConversion kForce[] = {{46, 1278, 1279, 1.0, 0.0},
                                  {44, 1280, 1281, 4.44822216, 0.0},
                                  {45, 1282, 1283, 0.00444822216, 0.0},
                                  END_ROW};
// Code 48 is the base here, whereas in kLengthCm it is code 47. A factor therefore belongs to a
// table and not to a code: code 47 means 2.54 here and 1 there.
const SUnitConversion kHeight[] = {{48, 1266, 1267, 1.0, 0.0},
                                   {24, 1284, 1285, 0.0254, 0.0},
                                   {25, 1287, 1288, 25.4, 0.0},
                                   {47, 1260, 1261, 2.54, 0.0},
                                   END_ROW};
// Squares of the kHeight factors: 0.0254 squared is 0.00064516, and 25.4 squared is 645.16.
const SUnitConversion kHeightSqr[] = {{48, 1268, 1269, 1.0, 0.0},
                                      {24, 1284, 1286, 0.00064516, 0.0},
                                      {25, 1287, 1289, 645.16, 0.0},
                                      {47, 1262, 1263, 6.4516, 0.0},
                                      END_ROW};
// The stored value is already a percentage, so it keeps factor 1. It shares its texts with code 4
// of kRelationValue, where a stored ratio is multiplied by 100 first.
const SUnitConversion kPercentage[] = {{kSingleUnitCode, 1054, 1053, 1.0, 0.0}, END_ROW};
// Square roots of gas pressures: each factor is the square root of the pressure factor of the same
// code (the older table stored 0 for every unit but the base one).
const SUnitConversion kGasSqrtPressure[] = {{32, 1291, 1290, 0.3651334002799525, 0.0},
                                            {33, 1293, 1292, 1.1546531946866123, 0.0},
                                            {34, 1295, 1294, 1.0, 0.0},
                                            {35, 1297, 1296, 0.03627381250550058, 0.0},
                                            {36, 1299, 1298, 0.03651328525345261, 0.0},
                                            {37, 1301, 1300, 0.1390567418698681, 0.0},
                                            END_ROW};
const SUnitConversion kMolarEnergy[] = {{kSingleUnitCode, 1081, 1082, 1.0, 0.0}, END_ROW};
const SUnitConversion kGasFlowRate[] = {{kSingleUnitCode, 1083, 1084, 1.0, 0.0}, END_ROW};
const SUnitConversion kTubeDiameter[] = {{kSingleUnitCode, 1455, 1455, 1.0, 0.0}, END_ROW};
const SUnitConversion kAtomicArea[] = {{kSingleUnitCode, 1467, 1467, 1.0, 0.0}, END_ROW};
const SUnitConversion kTimeHours[] = {{kSingleUnitCode, 2720, 2721, 1.0, 0.0}, END_ROW};
const SUnitConversion kRelTemp[] = {
    {54, 1186, 1185, 1.0, 0.0}, {53, 1184, 1183, 1.0, 0.0}, END_ROW};
const SUnitConversion kGasInvRelativePressure[] = {
    {38, 2971, 2971, 1.0, 0.0}, {39, 2970, 2970, 1.0, 0.0}, END_ROW};
const SUnitConversion kGasPressureInvSym[] = {
    {38, 1473, 1472, 1.0, 0.0}, {39, 1475, 1474, 1.0, 0.0}, END_ROW};
const SUnitConversion kIntrusion[] = {
    {66, 1426, 1425, 1.0, 0.0}, {67, 1428, 1427, 1000.0, 0.0}, END_ROW};
const SUnitConversion kIntrusionSpecific[] = {
    {66, 1430, 1429, 1.0, 0.0}, {67, 1432, 1431, 1000.0, 0.0}, END_ROW};
const SUnitConversion kIntrusionEquil[] = {
    {66, 1434, 1433, 1.0, 0.0}, {67, 1436, 1435, 1.0, 0.0}, END_ROW};
const SUnitConversion kGraphicSize[] = {{kSingleUnitCode, 1266, 1267, 1.0, 0.0}, END_ROW};
// Repeats the kGasAmountAdsorbed factors, since a change of amount unit scales a rate in the same
// way. Code 27 uses the texts of kGasFlowRate.
const SUnitConversion kGasAmountPerMin[] = {{26, 2973, 2972, 0.04461477373617499, 0.0},
                                            {27, 1083, 1084, 1.0, 0.0},
                                            {28, 2975, 2974, 44.614773736174996, 0.0},
                                            END_ROW};
const SUnitConversion kPercentPerMin[] = {{kSingleUnitCode, 3318, 3319, 1.0, 0.0}, END_ROW};
const SUnitConversion kPercentPerMinSquared[] = {{kSingleUnitCode, 3320, 3321, 1.0, 0.0}, END_ROW};
const SUnitConversion kPercentFullScale[] = {{kSingleUnitCode, 3323, 3324, 1.0, 0.0}, END_ROW};
const SUnitConversion kPercentFullScalePerMin[] = {{kSingleUnitCode, 3325, 3326, 1.0, 0.0},
                                                   END_ROW};
const SUnitConversion kCurrent[] = {{kSingleUnitCode, 3356, 3357, 1.0, 0.0}, END_ROW};

// ---- registry ----

struct UnitsRegistry {
    // Entries are only appended, so an index held by a handle stays valid while the registry
    // lives. A push_back may move the storage, however, so a reference obtained from Entry must
    // not be kept across the registration of a new type.
    std::vector<SUnitsControlEntry> entries;
    SUnitsControlEntry spare{100, CStr(), true, false, kInvalidUnitRows};
};

// Starts as a constant null, which makes it usable by unit types constructed during static
// initialisation in any order.
UnitsRegistry* g_registry = nullptr;
// Counts live handles, copies included, and not distinct types. It decides when the registry is
// deleted, so each constructor has to raise it exactly once.
uint16_t g_liveHandles = 0;

// Gives Entry something to return when a handle has no usable entry. The function-local copy
// serves while no registry exists. Both copies carry type id 100, the id of InvalidUnits_T, so
// such a handle compares equal to that type.
const SUnitsControlEntry& SpareEntry() {
    static const SUnitsControlEntry spare{100, CStr(), true, false, kInvalidUnitRows};
    return g_registry ? g_registry->spare : spare;
}

}  // namespace

// The first registration of a type id wins. When the id is already present, the handle adopts that
// entry and the table, name and flags passed in are ignored, so two unit types must not share an
// id. The rows pointer is stored as given, which means the table has to outlive the registry.
CUnitsType::CUnitsType(uint16_t typeId, const SUnitConversion* rows, const CStr& configName,
                       bool labelled, bool singleUnit) {
    if (!g_registry) g_registry = new UnitsRegistry();
    ++g_liveHandles;
    auto& entries = g_registry->entries;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].typeId == typeId) {
            m_index = static_cast<uint16_t>(i);
            return;
        }
    }
    entries.push_back({typeId, configName, labelled, singleUnit, rows});
    m_index = static_cast<uint16_t>(entries.size() - 1);
}

// A copy must be counted too. Otherwise its destructor would take away a count it never added, and
// the registry could be deleted while other handles still point into it.
CUnitsType::CUnitsType(const CUnitsType& other) : m_index(other.m_index) {
    ++g_liveHandles;
}

CUnitsType::~CUnitsType() {
    // The test against zero comes first so that the unsigned counter cannot wrap round. Objects
    // made by the Instance functions are allocated once and not deleted there, so after the first
    // such call their counts keep the registry alive.
    if (g_liveHandles > 0 && --g_liveHandles == 0) {
        delete g_registry;
        g_registry = nullptr;
    }
}

// Looks the entry up afresh through the index on each call, which is why growth of the vector does
// not disturb existing handles. An index out of range yields the spare entry instead of an invalid
// read.
const SUnitsControlEntry& CUnitsType::Entry() const {
    if (!g_registry || m_index >= g_registry->entries.size()) return SpareEntry();
    return g_registry->entries[m_index];
}

uint16_t CUnitsType::LiveHandleCount() {
    return g_liveHandles;
}
// Counts distinct type ids, so further handles of a registered type do not raise it. It drops back
// to 0 when the last handle goes.
size_t CUnitsType::RegisteredTypeCount() {
    return g_registry ? g_registry->entries.size() : 0;
}

// Compares registered ids and not C++ classes or addresses, so a plain CUnitsType copied from a
// derived object still matches it.
bool CUnitsType::IsSameType(const CUnitsType& other) const {
    return Entry().typeId == other.Entry().typeId;
}

// Returns the first row with the given code, or null when a multi-unit table lacks it, and callers
// have to handle that null. The end row is never returned, even if its own code is asked for. The
// pointer leads into the table itself, not into the registry.
const SUnitConversion* CUnitsType::FindRow(int16_t code) const {
    const SUnitsControlEntry& e = Entry();
    if (e.singleUnit) return e.rows;
    for (const SUnitConversion* r = e.rows; r->code != kEndOfUnitTable; ++r)
        if (r->code == code) return r;
    return nullptr;
}

// Gives only the scale and leaves out the offset. For AbsTemp_T with code 53 it returns 1, which
// suits a temperature difference but does not turn 300 into 26.85; ConvertToUnit is needed for
// that. An unknown code also gives 1, so the result alone cannot reveal a failed lookup.
double CUnitsType::GetUnitFactor(int16_t code) const {
    const SUnitConversion* r = FindRow(code);
    return r ? r->factor : 1.0;
}

// Goes from the base unit to the chosen one, with the factor applied before the offset. An unknown
// code returns the value unchanged and reports no error.
double CUnitsType::ConvertToUnit(double value, int16_t code) const {
    const SUnitConversion* r = FindRow(code);
    return r ? value * r->factor + r->offset : value;
}

// Undoes ConvertToUnit, so the steps run in reverse: the offset comes off first, then the
// division. With AbsTemp_T and code 53, 26.85 - (-273.15) gives back 300. A factor of 0 in a table
// would make this a division by zero, so a new row needs a nonzero one.
double CUnitsType::ConvertFromUnit(double value, int16_t code) const {
    const SUnitConversion* r = FindRow(code);
    return r ? (value - r->offset) / r->factor : value;
}

// When no row is found, out keeps what it held before, so the caller should set it to a sensible
// text first.
void CUnitsType::GetUnitName(CStr& out, int16_t code, bool label) const {
    const SUnitConversion* r = FindRow(code);
    if (r) out = CStr::CStrFromResource(label ? r->labelId : r->nameId);
}

// ---- the unit-type classes ----

// Name is a class name in a declaration, where parentheses cannot go.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define QVX_DEFINE_UNIT_TYPE(Name, id, rows, config, labelled, single)     \
    Name::Name() : CUnitsType(id, rows, CStr(config), labelled, single) {} \
    Name& Name::Instance() {                                               \
        static Name* instance = new Name();                                \
        return *instance;                                                  \
    }
// NOLINTEND(bugprone-macro-parentheses)

QVX_DEFINE_UNIT_TYPE(InvalidUnits_T, 100, kInvalidUnitRows, u"", false, true)
QVX_DEFINE_UNIT_TYPE(SmallLength_T, 101, kSmallLength, u"Length", true, false)
QVX_DEFINE_UNIT_TYPE(SmallLength_Sqr_T, 102, kSmallLengthSqr, u"", true, false)
QVX_DEFINE_UNIT_TYPE(SmallLength_Inv_T, 103, kSmallLengthInv, u"", true, false)
QVX_DEFINE_UNIT_TYPE(CircleArea_T, 104, kCircleArea, u"Poresize", false, false)
QVX_DEFINE_UNIT_TYPE(CircleArea_Inv_T, 105, kCircleAreaInv, u"", false, false)
QVX_DEFINE_UNIT_TYPE(RelationValue_T, 106, kRelationValue, u"Relation", true, false)
QVX_DEFINE_UNIT_TYPE(Cumulative_T, 107, kCumulative, u"Cumulative", true, false)
QVX_DEFINE_UNIT_TYPE(Cumulative_Std_T, 108, kCumulative, u"", false, false)
QVX_DEFINE_UNIT_TYPE(Cumulative_Sieve_T, 109, kCumulativeSieve, u"", false, false)
QVX_DEFINE_UNIT_TYPE(Volume_T, 110, kVolume, u"", true, true)
QVX_DEFINE_UNIT_TYPE(Volume_STP_T, 111, kVolumeStp, u"", true, true)
QVX_DEFINE_UNIT_TYPE(Energy_T, 112, kEnergy, u"", true, true)
QVX_DEFINE_UNIT_TYPE(SurfaceArea_T, 113, kSurfaceArea, u"", true, true)
QVX_DEFINE_UNIT_TYPE(Pressure_T, 114, kPressure, u"Pressure", true, false)
QVX_DEFINE_UNIT_TYPE(Weight_T, 115, kWeight, u"", true, true)
QVX_DEFINE_UNIT_TYPE(Temperature_T, 116, kTemperature, u"", true, true)
QVX_DEFINE_UNIT_TYPE(Time_Minutes_T, 117, kTimeMinutes, u"", true, true)
QVX_DEFINE_UNIT_TYPE(Time_Seconds_T, 118, kTimeSeconds, u"", true, true)
QVX_DEFINE_UNIT_TYPE(Time_MicroSeconds_T, 119, kTimeMicroSeconds, u"", true, true)
QVX_DEFINE_UNIT_TYPE(Viscosity_T, 120, kViscosity, u"Viscosity", true, false)
QVX_DEFINE_UNIT_TYPE(PressureRate_T, 121, kPressureRate, u"PressureRate", true, false)
QVX_DEFINE_UNIT_TYPE(Pressure_Inv_T, 122, kPressureInv, u"", true, false)
QVX_DEFINE_UNIT_TYPE(Pressure_Inv_Sqr_T, 123, kPressureInvSqr, u"", true, false)
QVX_DEFINE_UNIT_TYPE(Mass_T, 124, kMass, u"", true, true)
QVX_DEFINE_UNIT_TYPE(GasAmountAdsorbed_T, 125, kGasAmountAdsorbed, u"GasAdsorbed", true, false)
QVX_DEFINE_UNIT_TYPE(GasAmountAdsorbedAbs_T, 126, kGasAmountAdsorbedAbs, u"", true, false)
QVX_DEFINE_UNIT_TYPE(BJHPoreDim_T, 127, kBjhPoreDim, u"BJHPoreDim", false, false)
QVX_DEFINE_UNIT_TYPE(GasPressure_T, 128, kGasPressure, u"GasPressure", true, false)
QVX_DEFINE_UNIT_TYPE(GasPressureRate_T, 129, kGasPressureRate, u"GasPressureRate", true, false)
QVX_DEFINE_UNIT_TYPE(GasVacLevel_T, 130, kGasVacLevel, u"", true, false)
QVX_DEFINE_UNIT_TYPE(GasPressureSym_T, 131, kGasPressureSym, u"GasPressureSym", false, false)
QVX_DEFINE_UNIT_TYPE(AbsTemp_T, 132, kAbsTemp, u"AbsTemp", true, false)
QVX_DEFINE_UNIT_TYPE(AbsTempRate_T, 133, kAbsTempRate, u"AbsTempRate", false, false)
QVX_DEFINE_UNIT_TYPE(AbsTempInternalC_T, 134, kAbsTempInternalC, u"AbsTempInternalC", true, false)
QVX_DEFINE_UNIT_TYPE(GasLogAmountAdsorbed_T, 135, kGasLogAmountAdsorbed, u"", true, false)
QVX_DEFINE_UNIT_TYPE(GasLogPressure_T, 136, kGasLogPressure, u"", true, false)
QVX_DEFINE_UNIT_TYPE(GasLnPressure_T, 137, kGasLnPressure, u"", true, false)
QVX_DEFINE_UNIT_TYPE(GasRelativePressure_T, 138, kGasRelativePressure, u"", true, false)
QVX_DEFINE_UNIT_TYPE(GasAmountAdsorbedInv_T, 139, kGasAmountAdsorbedInv, u"", true, false)
QVX_DEFINE_UNIT_TYPE(BJHPoreDim_Inv_T, 140, kBjhPoreDimInv, u"BJHPoreDim_Inv", false, false)
QVX_DEFINE_UNIT_TYPE(DifferentialVolume_T, 141, kDifferentialVolume, u"DifferentialVolume", true,
                     false)
QVX_DEFINE_UNIT_TYPE(DifferentialArea_T, 142, kDifferentialArea, u"DifferentialArea", true, false)
QVX_DEFINE_UNIT_TYPE(GasOutgasRate_T, 143, kGasOutgasRate, u"GasOutgasRate", true, false)
QVX_DEFINE_UNIT_TYPE(GasPo_T, 144, kGasPo, u"", true, false)
QVX_DEFINE_UNIT_TYPE(freeSpaceVolume_T, 145, kFreeSpaceVolume, u"", true, true)
QVX_DEFINE_UNIT_TYPE(Density_T, 146, kDensity, u"", true, true)
QVX_DEFINE_UNIT_TYPE(GasPressureRateMin_T, 147, kGasPressureRateMin, u"GasPressureRate", true,
                     false)
QVX_DEFINE_UNIT_TYPE(GasPressureInv_T, 148, kGasPressureInv, u"", true, false)
QVX_DEFINE_UNIT_TYPE(AbsAnlTemp_T, 149, kAbsAnlTemp, u"AbsAnlTemp", true, false)
QVX_DEFINE_UNIT_TYPE(LengthVolume_T, 150, kLengthVolume, u"LengthVolume", true, false)
QVX_DEFINE_UNIT_TYPE(VolumeAbsolute_T, 151, kVolumeAbsolute, u"VolumeAbsolute", true, false)
QVX_DEFINE_UNIT_TYPE(VolumeSpecific_T, 152, kVolumeSpecific, u"VolumeSpecific", true, false)
QVX_DEFINE_UNIT_TYPE(Area_T, 154, kArea, u"", true, true)
QVX_DEFINE_UNIT_TYPE(Conductivity_T, 155, kConductivity, u"", true, true)
QVX_DEFINE_UNIT_TYPE(GaugePressure_T, 156, kGaugePressure, u"GaugePressure", true, false)
QVX_DEFINE_UNIT_TYPE(Length_cm_T, 157, kLengthCm, u"Length_cm", true, false)
QVX_DEFINE_UNIT_TYPE(Area_cm_T, 158, kAreaCm, u"Area_cm", true, false)
QVX_DEFINE_UNIT_TYPE(Volume_cm_T, 159, kVolumeCm, u"Volume_cm", true, false)
QVX_DEFINE_UNIT_TYPE(GaugePressureRate_T, 161, kGaugePressureRate, u"GaugePressureRate", true,
                     false)
QVX_DEFINE_UNIT_TYPE(Force_T, 162, kForce, u"Force", true, false)
QVX_DEFINE_UNIT_TYPE(Height_T, 163, kHeight, u"Height", true, false)
QVX_DEFINE_UNIT_TYPE(Height_Sqr_T, 164, kHeightSqr, u"", true, false)
QVX_DEFINE_UNIT_TYPE(Percentage_T, 165, kPercentage, u"", true, true)
QVX_DEFINE_UNIT_TYPE(GasSqrtPressure_T, 166, kGasSqrtPressure, u"", true, false)
QVX_DEFINE_UNIT_TYPE(MolarEnergy_T, 168, kMolarEnergy, u"", true, true)
QVX_DEFINE_UNIT_TYPE(GasFlowRate_T, 169, kGasFlowRate, u"", true, true)
QVX_DEFINE_UNIT_TYPE(TubeDiameter_T, 170, kTubeDiameter, u"", true, true)
QVX_DEFINE_UNIT_TYPE(AtomicArea_T, 171, kAtomicArea, u"", true, true)
QVX_DEFINE_UNIT_TYPE(Time_Hours_T, 172, kTimeHours, u"", true, true)
QVX_DEFINE_UNIT_TYPE(RelTemp_T, 174, kRelTemp, u"RelTemp", true, false)
QVX_DEFINE_UNIT_TYPE(GasInvRelativePressure_T, 175, kGasInvRelativePressure, u"", true, false)
QVX_DEFINE_UNIT_TYPE(GasPressureInvSym_T, 176, kGasPressureInvSym, u"", true, false)
QVX_DEFINE_UNIT_TYPE(Intrusion_T, 177, kIntrusion, u"Intrusion", true, false)
QVX_DEFINE_UNIT_TYPE(IntrusionSpecific_T, 178, kIntrusionSpecific, u"", true, false)
QVX_DEFINE_UNIT_TYPE(IntrusionEquil_T, 179, kIntrusionEquil, u"", true, false)
QVX_DEFINE_UNIT_TYPE(GraphicSize_T, 180, kGraphicSize, u"", true, true)
QVX_DEFINE_UNIT_TYPE(GasAmountPerMin_T, 181, kGasAmountPerMin, u"", true, false)
QVX_DEFINE_UNIT_TYPE(PercentPerMin_T, 182, kPercentPerMin, u"", true, true)
QVX_DEFINE_UNIT_TYPE(PercentPerMinSquared_T, 183, kPercentPerMinSquared, u"", true, true)
QVX_DEFINE_UNIT_TYPE(PercentFullScale_T, 184, kPercentFullScale, u"", true, true)
QVX_DEFINE_UNIT_TYPE(PercentFullScalePerMin_T, 185, kPercentFullScalePerMin, u"", true, true)
QVX_DEFINE_UNIT_TYPE(Current_T, 186, kCurrent, u"", true, true)

std::vector<const CUnitsType*> AllUnitTypes() {
    // The first call constructs whichever instances do not exist yet, and a braced list is
    // evaluated from left to right, so types not yet registered enter the registry in this order.
    // A new unit type needs a line here as well as its definition above, or RegisterAllUnitTypes
    // will not reach it. The pointers refer to the shared instances and must not be deleted by the
    // caller.
    return {&InvalidUnits_T::Instance(),
            &SmallLength_T::Instance(),
            &SmallLength_Sqr_T::Instance(),
            &SmallLength_Inv_T::Instance(),
            &CircleArea_T::Instance(),
            &CircleArea_Inv_T::Instance(),
            &RelationValue_T::Instance(),
            &Cumulative_T::Instance(),
            &Cumulative_Std_T::Instance(),
            &Cumulative_Sieve_T::Instance(),
            &Volume_T::Instance(),
            &Volume_STP_T::Instance(),
            &Energy_T::Instance(),
            &SurfaceArea_T::Instance(),
            &Pressure_T::Instance(),
            &Weight_T::Instance(),
            &Temperature_T::Instance(),
            &Time_Minutes_T::Instance(),
            &Time_Seconds_T::Instance(),
            &Time_MicroSeconds_T::Instance(),
            &Viscosity_T::Instance(),
            &PressureRate_T::Instance(),
            &Pressure_Inv_T::Instance(),
            &Pressure_Inv_Sqr_T::Instance(),
            &Mass_T::Instance(),
            &GasAmountAdsorbed_T::Instance(),
            &GasAmountAdsorbedAbs_T::Instance(),
            &BJHPoreDim_T::Instance(),
            &GasPressure_T::Instance(),
            &GasPressureRate_T::Instance(),
            &GasVacLevel_T::Instance(),
            &GasPressureSym_T::Instance(),
            &AbsTemp_T::Instance(),
            &AbsTempRate_T::Instance(),
            &AbsTempInternalC_T::Instance(),
            &GasLogAmountAdsorbed_T::Instance(),
            &GasLogPressure_T::Instance(),
            &GasLnPressure_T::Instance(),
            &GasRelativePressure_T::Instance(),
            &GasAmountAdsorbedInv_T::Instance(),
            &BJHPoreDim_Inv_T::Instance(),
            &DifferentialVolume_T::Instance(),
            &DifferentialArea_T::Instance(),
            &GasOutgasRate_T::Instance(),
            &GasPo_T::Instance(),
            &freeSpaceVolume_T::Instance(),
            &Density_T::Instance(),
            &GasPressureRateMin_T::Instance(),
            &GasPressureInv_T::Instance(),
            &AbsAnlTemp_T::Instance(),
            &LengthVolume_T::Instance(),
            &VolumeAbsolute_T::Instance(),
            &VolumeSpecific_T::Instance(),
            &Area_T::Instance(),
            &Conductivity_T::Instance(),
            &GaugePressure_T::Instance(),
            &Length_cm_T::Instance(),
            &Area_cm_T::Instance(),
            &Volume_cm_T::Instance(),
            &GaugePressureRate_T::Instance(),
            &Force_T::Instance(),
            &Height_T::Instance(),
            &Height_Sqr_T::Instance(),
            &Percentage_T::Instance(),
            &GasSqrtPressure_T::Instance(),
            &MolarEnergy_T::Instance(),
            &GasFlowRate_T::Instance(),
            &TubeDiameter_T::Instance(),
            &AtomicArea_T::Instance(),
            &Time_Hours_T::Instance(),
            &RelTemp_T::Instance(),
            &GasInvRelativePressure_T::Instance(),
            &GasPressureInvSym_T::Instance(),
            &Intrusion_T::Instance(),
            &IntrusionSpecific_T::Instance(),
            &IntrusionEquil_T::Instance(),
            &GraphicSize_T::Instance(),
            &GasAmountPerMin_T::Instance(),
            &PercentPerMin_T::Instance(),
            &PercentPerMinSquared_T::Instance(),
            &PercentFullScale_T::Instance(),
            &PercentFullScalePerMin_T::Instance(),
            &Current_T::Instance()};
}

// Called for the side effect of building every instance, and the returned vector is dropped.
// Calling it again adds no entries, because each instance is constructed only once.
void RegisterAllUnitTypes() {
    (void)AllUnitTypes();
}

// ---- CUnitsTypeList ----

CUnitsTypeList CUnitsTypeList::CUnitsTypeListOf(const CUnitsType& type) {
    CUnitsTypeList list;
    list.Insert(type);
    return list;
}

// Assign begins by clearing this list, so m_first has to be null already when the body runs.
CUnitsTypeList::CUnitsTypeList(const CUnitsTypeList& other) {
    Assign(other);
}

// Each node is inserted at the head, so the copy holds the same types in reverse order: a list
// reading B, A is copied as A, B. Code using these lists should not depend on their order.
CUnitsTypeList& CUnitsTypeList::Assign(const CUnitsTypeList& other) {
    // Without this check, assigning a list to itself would clear the nodes it is about to read and
    // leave it empty.
    if (&other == this) return *this;
    Clear();
    for (Node* n = other.m_first; n; n = n->next) Insert(n->type);
    return *this;
}

// The next pointer is read before the node is deleted, since the node cannot be touched
// afterwards. The list ends up empty and can be filled again.
void CUnitsTypeList::Clear() {
    while (m_first) {
        Node* next = m_first->next;
        delete m_first;
        m_first = next;
    }
    m_count = 0;
}

// Keeps the list free of duplicates by type id, and m_count rises only when a node is really
// added. Inserting the same type twice leaves one node and a count of 1.
void CUnitsTypeList::Insert(const CUnitsType& type) {
    if (Contains(type)) return;
    m_first = new Node{type, m_first};
    ++m_count;
}

// Walks the whole list in the worst case, which makes Insert linear and the filling of a list
// quadratic. That is tolerable because the number of unit types is small.
bool CUnitsTypeList::Contains(const CUnitsType& type) const {
    for (Node* n = m_first; n; n = n->next)
        if (n->type.IsSameType(type)) return true;
    return false;
}

// An empty list is a subset only of another empty list, which departs from the usual rule for
// sets. The loop alone would return true for it, so the test has to come first. Otherwise each
// type here must occur in the other list, in any order.
bool CUnitsTypeList::IsSubsetOf(const CUnitsTypeList& other) const {
    if (IsEmpty()) return other.IsEmpty();
    for (Node* n = m_first; n; n = n->next)
        if (!other.Contains(n->type)) return false;
    return true;
}

// Gives the types from head to tail, so the one inserted last comes first. An empty list gives an
// empty vector.
std::vector<const CUnitsType*> CUnitsTypeList::Types() const {
    std::vector<const CUnitsType*> out;
    for (Node* n = m_first; n; n = n->next) out.push_back(&n->type);
    return out;
}

// Two handles of the same type give a list of one, because Insert drops the second. With different
// types, b ends up ahead of a.
CUnitsTypeList CUnitsTypeList::Combine(const CUnitsType& a, const CUnitsType& b) {
    CUnitsTypeList list;
    list.Insert(a);
    list.Insert(b);
    return list;
}

// This file's own macros end here, before the next file of a unity batch.
#undef END_ROW
#undef QVX_DEFINE_UNIT_TYPE
