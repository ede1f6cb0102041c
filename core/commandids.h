// Every command number of the program, by name: the main window's commands, the model commands
// (the model ids 500..538 themselves) and the graph window's commands. What each one does, where
// it shows and when it may run is its row in the command registry (commands/commandregistry.h).
//
// Free blocks for new commands: 442..457 for the main window, 114..149 for the graph window.
// Never 500..538 (model ids), 300..309 (the Apply Fit popups' help numbers) or a number below.
#pragma once

namespace velmora {

enum Command : int {
    kCmdStop = 298,           // stop the running fit and keep its parameters
    kCmdCancel = 299,         // cancel the running fit
    kCmdOpenProject = 440,    // a project file opened as the document, its graph windows again
    kCmdSaveProject = 441,    // the document, its fits and graph windows written as a project
    kCmdWeightBySigma = 458,  // Data > Weighted by σ: the fits take the σ column or leave it
    kCmdFitRange = 459,       // Data > Fit Range: the fits' x limits
    kCmdImport = 460,
    kCmdPastePoints = 461,
    kCmdKeywordSearch = 463,
    kCmdHistoryFile = 464,
    kCmdEditFile = 465,
    kCmdClearCurvefits = 466,
    kCmdPrune = 467,
    kCmdDataInfo = 468,
    kCmdAbout = 469,
    kCmdHelp = 470,
    kCmdTile = 471,
    kCmdRestoreAll = 472,
    kCmdRefreshAll = 473,
    kCmdMinimizeAll = 474,
    kCmdHelpOnHelp = 475,
    kCmdCloseAll = 476,
    kCmdCascade = 477,
    kCmdFitscout = 478,
    kCmdScale = 479,
    kCmdSort = 480,
    kCmdReexamine = 481,
    kCmdCalcGroups = 482,
    kCmdCutLastRow = 483,
    kCmdSelectAll = 484,
    kCmdUndo = 485,
    kCmdClear = 486,
    kCmdPaste = 487,
    kCmdCopy = 488,
    kCmdCut = 489,
    kCmdExit = 490,
    kCmdPrintSetup = 491,
    kCmdPrint = 492,
    kCmdAutoGuess = 493,
    kCmdPreferences = 494,
    kCmdExport = 495,
    kCmdSaveAs = 496,
    kCmdSave = 497,
    kCmdOpen = 498,
    kCmdNew = 499,
    // The model commands are the model ids; these few are named where the shell refers to them.
    kCmdLinear = 500,
    kCmdQuadratic = 501,
    kCmdPolynomial = 502,
    kCmdTensionSpline = 511,
    kCmdPlot = 521,
    kCmdUserModel = 533,
};

// The first and last main-window command numbers that are not models, and the free block.
constexpr int kFirstMainCommand = 460;
constexpr int kLastMainCommand = 499;
constexpr int kFreeMainCommands[2] = {442, 457};

// The graph window's commands (its own number space: a graph window never sends them to the
// main window's dispatcher).
enum GraphCommand : int {
    kGraphQuickCalc = 1,
    kGraphCopy = 2,
    kGraphClose = 3,
    kGraphPrint = 4,
    kGraphFindMain = 5,
    kGraphHelp = 6,
    kGraphAnalyze = 7,
    kGraphAttributes = 101,
    kGraphScaling = 102,
    kGraphInformation = 103,
    kGraphTable = 108,
    kGraphSavePicture = 109,  // the graph written as a PNG, SVG or PDF file
    kGraphPrintPreview = 110,
    kGraphResiduals = 111,        // the residual graph of the window's fit
    kGraphConfidenceBands = 112,  // a check item per window: the curve's confidence band
    kGraphSaveReport = 113,       // the fit's report as one HTML page
};
constexpr int kFreeGraphCommands[2] = {114, 149};

}  // namespace velmora
