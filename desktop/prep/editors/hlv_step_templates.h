// The dialog templates of the vacuum degas unit's script steps and the identifiers of their
// controls. The identifiers are the unit's own: each template is a plain table, so a control keeps
// its number whatever the layout.
#pragma once

#include <cstdint>

enum EHLVStepTemplate : unsigned {
    kHLVCommentTemplate = 5080,
    kHLVWaitTemplate = 5091,
    kHLVRepeatStartTemplate = 5093,
    kHLVRecordStartTemplate = 5094,
    kHLVStoreRecordingTemplate = 5095,
    kHLVSetServoTemplate = 5096,
    kHLVSetValvesTemplate = 5097,
    kHLVSetTemperatureTemplate = 5098,
    kHLVOutgasLeakTemplate = 5099,
};

enum EHLVStepControl : unsigned {
    // Set temperature: mantle k (0 to 5) has the controls first + k.
    kHLVCtlMantleIncluded = 100,
    kHLVCtlHeaterOn = 106,
    kHLVCtlRampLabel = 112,
    kHLVCtlRamp = 118,
    kHLVCtlRampUnits = 124,
    kHLVCtlSetTempLabel = 130,
    kHLVCtlSetTemp = 136,
    kHLVCtlSetTempUnits = 142,
    kHLVCtlTempOption = 148,
    kHLVCtlIncludeAll = 149,
    kHLVCtlIncludeNone = 150,
    kHLVCtlIncludeAllHeatersOff = 151,

    // Repeat start.
    kHLVCtlRepeatFixed = 152,
    kHLVCtlRepeatUntilStable = 153,
    kHLVCtlRepeatCount = 154,
    kHLVCtlRepeatMaxCount = 155,
    kHLVCtlRepeatSlope = 156,
    kHLVCtlRepeatSlopeLabel = 157,
    kHLVCtlRepeatSlopeUnits = 158,
    kHLVCtlRepeatInterval = 159,
    kHLVCtlRepeatIntervalLabel = 160,
    kHLVCtlRepeatIntervalUnits = 161,
    kHLVCtlRepeatPoints = 162,
    kHLVCtlRepeatPointsLabel = 163,
    kHLVCtlUntilKind0 = 164,
    kHLVCtlUntilKind1 = 165,

    // Comment.
    kHLVCtlCommentText = 163,

    // Servo.
    kHLVCtlServoControl = 168,
    kHLVCtlServoOff = 169,
    kHLVCtlServoTarget = 170,
    kHLVCtlServoTargetLabel = 171,
    kHLVCtlServoTargetUnits = 172,
    kHLVCtlServoRateLabel = 173,
    kHLVCtlServoRate = 174,
    kHLVCtlServoRateUnits = 175,
    kHLVCtlServoTimeLabel = 176,
    kHLVCtlServoTime = 177,
    kHLVCtlServoTimeUnits = 178,
    kHLVCtlServoRateAndTime = 285,

    // Recording steps: channel n (0 to 10) has the box kHLVCtlFirstChannel + n.
    kHLVCtlTableName = 179,
    kHLVCtlRecordInterval = 180,
    kHLVCtlFirstChannel = 181,
    kHLVCtlChannel17 = 192,
    kHLVCtlChannel18 = 193,
    kHLVCtlChannel19 = 194,
    kHLVCtlText17 = 195,
    kHLVCtlText18 = 196,
    kHLVCtlText19 = 197,
    kHLVCtlText17Label = 198,
    kHLVCtlText18Label = 199,
    kHLVCtlText19Label = 200,
    kHLVCtlClearChannels = 201,

    // Set valves: valve n (0 to 8) has the buttons 202 + 3n to 204 + 3n.
    kHLVCtlFirstValve = 202,
    kHLVCtlValvesAllOpen = 229,
    kHLVCtlValvesAllClosed = 230,
    kHLVCtlValvesAllUnchanged = 231,
    kHLVCtlValvesPrevious = 232,

    // Outgas/leak measurement.
    kHLVCtlOutgasOption = 233,
    kHLVCtlOutgasSignal = 234,
    kHLVCtlOutgasDuration = 235,

    // Wait: wait type t (0 to 10) has the button kHLVCtlWaitType + t.
    kHLVCtlWaitType = 236,
    kHLVCtlWaitMinutes = 247,
    kHLVCtlWaitMinutesLabel = 248,
    kHLVCtlWaitSeconds = 249,
    kHLVCtlWaitSecondsLabel = 250,
    kHLVCtlWaitPrompt = 251,
    kHLVCtlWaitDirection1 = 252,  // and 253
    kHLVCtlWaitPressure1 = 254,
    kHLVCtlWaitPressure1Units = 255,
    kHLVCtlWaitDirection2 = 256,  // and 257
    kHLVCtlWaitPressure2 = 258,
    kHLVCtlWaitPressure2Units = 259,
    kHLVCtlWaitPressure2Label = 260,
    kHLVCtlWaitPressureHold = 261,
    kHLVCtlWaitPressureHoldLabel = 262,
    kHLVCtlWaitSlopeHold = 263,
    kHLVCtlWaitSlopeHoldLabel = 264,
    kHLVCtlWaitSignal = 265,  // and 266
    kHLVCtlWaitSlopeLabel = 267,
    kHLVCtlWaitSlope = 268,
    kHLVCtlWaitSlopeUnits = 269,
    kHLVCtlWaitTemp1 = 270,
    kHLVCtlWaitTemp1Label = 271,
    kHLVCtlWaitTemp2 = 272,
    kHLVCtlWaitTemp2Label = 273,
    kHLVCtlWaitTempHold = 274,
    kHLVCtlWaitTempHoldLabel = 275,
    kHLVCtlWaitTempHoldUnits = 276,
    kHLVCtlWaitTempSlopeHold = 277,
    kHLVCtlWaitTempSlopeHoldLabel = 278,
    kHLVCtlWaitMantle = 279,
    kHLVCtlWaitMantleLabel = 280,
    kHLVCtlWaitMantleUnits = 281,
    kHLVCtlWaitTempSlope = 282,
    kHLVCtlWaitTempSlopeLabel = 283,
    kHLVCtlWaitTempSlopeUnits = 284,
};

// The name text of each of the unit's 20 signals (its step library's signal table).
uint16_t HLVSignalNameText(unsigned signal);

// Registers the templates above (once).
void RegisterHLVStepTemplates();
