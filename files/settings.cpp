#include "files/settings.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <utility>
#include <vector>

#include "core/autoscale.h"
#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/fits.h"
#include "core/globals.h"
#include "core/graphattr.h"
#include "core/resources.h"
#include "platform/host.h"
#include "platform/numbertext.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace velmora {

UserData userData;

// Init, Write, UnreadableSettings and the template all ask here for the section, so the fitting
// defaults of the two precisions are kept apart and a change under one leaves the other's values
// alone.
const char* SettingsSection() {
    return GetPrecision() ? "Single-Precision" : "User Defaults";
}

namespace {

constexpr char kPlotSection[] = "Plot Attributes";
constexpr char kWindowSection[] = "Window";
constexpr char kUserModelSection[] = "User Models";
// Kept as text because it is handed to the profile read as its default. It is the same value as
// the initialiser of NonlinearTolerance in UserData, and the two must change together.
constexpr char kDefaultTolerance[] = ".000001";

// Iteration counts are 16-bit fields of the record.
constexpr int kMaxCount = INT16_MAX;
// A pen style beyond the last one the old platform knew (6, drawn inside the frame) means nothing.
constexpr int kLastPenStyle = 6;
// SavePosition read as this means the key is missing.
constexpr int kSavePositionMissing = 10;

int Clamp(int v, int lo, int hi) {
    return std::min(std::max(v, lo), hi);
}

// A key whose text holds no number at its start ("abc", "", "-"): unreadable, so its default
// serves rather than the 0 a bare conversion would give.
bool Unreadable(const char* section, const char* key) {
    // Serves as a default that no ordinary setting equals, so an absent key can be told from one
    // that is present but empty. An absent key is not unreadable: the caller's own default covers
    // it.
    static const std::string kMissing = "\x01";
    const std::string text = GetPrivateProfileString(section, key, kMissing, IniPath());
    if (text == kMissing) return false;
    const NumberRead r = ReadNumber(text);
    // A number beyond the range of DATATYPE is still a number, so it is not reported as unreadable
    // but left to the caller's limits.
    return !r.ok() && r.status != NumberRead::kOutOfRange;
}

// Reads the key twice, first to judge the text and then to convert it. The range is left to the
// caller, which must limit the result before storing it in a narrower field.
int ReadInt(const char* section, const char* key, int def) {
    if (Unreadable(section, key)) return def;
    return GetPrivateProfileInt(section, key, def, IniPath());
}

// The keys of the fitting defaults, in the order Init reads them.
constexpr const char* kUserDataKeys[] = {"MaxPolyDegree",
                                         "DefPolyDegree",
                                         "MaxIterations",
                                         "DivergeIterations",
                                         "QuickDerivatives",
                                         "ExactDerivatives",
                                         "NonlinearTolerance",
                                         "InitGuess",
                                         "BackgroundProcess",
                                         "RankBy"};

// Colours were read as a 10-character text and converted with atol; a negative one means black.
COLORREF ReadColour(const char* key, COLORREF def) {
    const std::string text = GetPrivateProfileString(kPlotSection, key, FormatInt(def), IniPath(), 10);
    // Limited while still signed, because a negative number cast to the unsigned COLORREF would
    // come out as some large colour value.
    return static_cast<COLORREF>(std::max(ProfileTextToInt(text), 0));
}

using Entries = std::vector<std::pair<std::string, ProfileText>>;

// Both the settings file and the Preferences dialog take the tolerance's text from here, so they
// show it alike.
std::string FormatTolerance(DATATYPE t) {
    return FormatG(static_cast<double>(t));
}

// Serves both Write and SettingsTemplate. A new key added here must also be read in Init, and
// named in kUserDataKeys if its unreadable text is to be reported.
Entries UserDataEntries(const UserData& u) {
    return {
        {"NonlinearTolerance", FormatTolerance(u.NonlinearTolerance)},
        {"MaxPolyDegree", FormatInt(u.MaxPolyDegree)},
        {"DefPolyDegree", FormatInt(u.DefPolyDegree)},
        {"DivergeIterations", FormatInt(u.DivergeIterations)},
        {"MaxIterations", FormatInt(u.MaxIterations)},
        {"InitGuess", FormatInt(u.InitGuess)},
        {"BackgroundProcess", FormatInt(u.BackgroundProcess)},
        {"QuickDerivatives", FormatInt(u.QuickDerivatives)},
        {"RankBy", FormatInt(u.RankBy)},
    };
}

// An axis title as the painter takes it: no control characters, at most kMaxAxisTitle bytes,
// never cut inside a UTF-8 character.
std::string AxisTitle(std::string t) {
    for (char& ch : t)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) ch = ' ';
    if (t.size() > kMaxAxisTitle) {
        std::size_t n = kMaxAxisTitle;
        while (n > 0 && (static_cast<unsigned char>(t[n]) & 0xC0) == 0x80) --n;
        t.resize(n);
    }
    return t;
}

// A font family as the painter takes it: no control characters, at most kMaxFontFamily bytes.
std::string FontFamily(std::string t) {
    for (char& ch : t)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) ch = ' ';
    if (t.size() > kMaxFontFamily) t.resize(kMaxFontFamily);
    return t;
}

Entries GraphAttrEntries(const GraphAttr& g) {
    return {
        {"Foreground", FormatInt(g.foreground)},
        {"Background", FormatInt(g.background)},
        {"WindowFill", FormatInt(g.windowFill)},
        {"DataPointColor", FormatInt(g.dataPointColor)},
        {"GridColor", FormatInt(g.gridColor)},
        {"LineColor", FormatInt(g.lineColor)},
        {"PointSize", FormatInt(g.pointSize)},
        {"ShowXGrid", FormatInt(g.showXGrid)},
        {"ShowYGrid", FormatInt(g.showYGrid)},
        {"LineWidth", FormatInt(g.lineWidth)},
        {"LineStyle", FormatInt(g.lineStyle)},
        {"MajorTickLength", FormatInt(g.majorTickLength)},
        {"MinorTickLength", FormatInt(g.minorTickLength)},
        {"Granularity", FormatInt(g.granularity)},
        {"ShowDataPoints", FormatInt(g.showDataPoints)},
        {"LogX", FormatInt(g.logX)},
        {"LogY", FormatInt(g.logY)},
        {"PtType", FormatInt(g.ptType)},
        {"PtFill", FormatInt(g.ptFill)},
        // For figures: titles quoted, so blanks at their ends are kept.
        {"XTitle", "\"" + g.xTitle + "\""},
        {"YTitle", "\"" + g.yTitle + "\""},
        {"ShowLegend", FormatInt(g.showLegend)},
        {"LegendCorner", FormatInt(g.legendCorner)},
        {"TickFormat", FormatInt(g.tickFormat)},
        {"TickDecimals", FormatInt(g.tickDecimals)},
        {"ShowErrorBars", FormatInt(g.showErrorBars)},
        {"BandStyle", FormatInt(g.bandStyle)},
        {"LabelFont", "\"" + g.labelFont + "\""},
        {"LabelPoints", FormatInt(g.labelPoints)},
        {"TitleFont", "\"" + g.titleFont + "\""},
        {"TitlePoints", FormatInt(g.titlePoints)},
    };
}

}  // namespace

int UserData::Init() {
    const char* s = SettingsSection();
    const UserData d;
    // Clamped before narrowing to the record's widths: a degree above 19 must never reach the
    // polynomial fit, and a count of 40000 must not become negative.
    MaxPolyDegree = static_cast<int16_t>(
        Clamp(ReadInt(s, "MaxPolyDegree", d.MaxPolyDegree), kMinPolyDegree, kMaxPolyDegree));
    DefPolyDegree = static_cast<int16_t>(
        Clamp(ReadInt(s, "DefPolyDegree", d.DefPolyDegree), kMinPolyDegree, MaxPolyDegree));
    MaxIterations = static_cast<int16_t>(Clamp(ReadInt(s, "MaxIterations", d.MaxIterations), 0, kMaxCount));
    DivergeIterations =
        static_cast<int16_t>(Clamp(ReadInt(s, "DivergeIterations", d.DivergeIterations), 0, kMaxCount));
    QuickDerivatives =
        static_cast<uint8_t>(Clamp(ReadInt(s, "QuickDerivatives", d.QuickDerivatives), 0, UINT8_MAX));
    ExactDerivatives = ReadInt(s, "ExactDerivatives", d.ExactDerivatives) != 0 ? 1 : 0;
    ShowPlotHint = ReadInt(kWindowSection, "ShowPlotHint", 1) != 0;

    // Read as text and converted as strtod did (the leading number; none at all reads 0), but
    // independent of the locale; a negative value is held at 0 and one beyond DATATYPE at its largest.
    const std::string text =
        Unreadable(s, "NonlinearTolerance")
            ? std::string(kDefaultTolerance)
            : GetPrivateProfileString(s, "NonlinearTolerance", kDefaultTolerance, IniPath());
    const NumberRead t = ReadNumber(text);
    if (t.status == NumberRead::kOutOfRange)
        NonlinearTolerance = text[t.start] == '-' ? 0 : Limits::max();
    else
        NonlinearTolerance = std::max(t.ok() ? t.value : DATATYPE(0), DATATYPE(0));

    InitGuess = ReadInt(s, "InitGuess", d.InitGuess) != 0 ? 1 : 0;
    BackgroundProcess = ReadInt(s, "BackgroundProcess", d.BackgroundProcess) != 0 ? 1 : 0;
    RankBy = ReadInt(s, "RankBy", d.RankBy) == 1 ? 1 : 0;  // anything else: the score
    return 0;
}

// Applies the same test as Init, so the keys listed are the ones whose text Init passed over. For
// a line "MaxIterations=abc" the list holds exactly that text; a key that is absent is not listed.
std::vector<std::string> UnreadableSettings() {
    std::vector<std::string> keys;
    for (const char* key : kUserDataKeys)
        if (Unreadable(SettingsSection(), key))
            keys.push_back(std::string(key) + "=" +
                           GetPrivateProfileString(SettingsSection(), key, "", IniPath()));
    return keys;
}

int UserData::Write() {
    return WritePrivateProfileStrings(SettingsSection(), UserDataEntries(*this), IniPath()) ? 0 : 1;
}

std::string SettingsTemplate() {
    std::string t = "; Velmora settings\n";
    // A section without entries still gets its header line, which is how the window and user model
    // sections come out empty.
    auto section = [&](const char* name, const Entries& entries) {
        t += "\n[";
        t += name;
        t += "]\n";
        for (const auto& [key, value] : entries) t += key + "=" + value.value_or("") + "\n";
    };
    const GraphAttr g;
    Entries plot = GraphAttrEntries(g);
    // The template also holds the one default that is read but never saved.
    plot.insert(plot.begin() + 6, {"PtFillColor", FormatInt(g.ptFillColor)});
    // Built from a new UserData and not from userData, so the template holds the defaults whatever
    // is in memory.
    section(SettingsSection(), UserDataEntries(UserData{}));
    section(kPlotSection, plot);
    section(kWindowSection, {});
    section(kUserModelSection, {});
    return t;
}

int TestForIni() {
    const std::string& path = IniPath();
    if (std::ifstream(path)) return 0;
    const int button =
        host->messageBox("INI File Alert",
                         "No VELMORA.INI file was found in the settings directory.\nCreating a fresh copy.",
                         MB_OKCANCEL | MB_ICONEXCLAMATION);
    if (button == IDCANCEL) return 1;
    // The template is copied up to its first '|'.
    std::string text = SettingsTemplate();
    text.resize(std::min(text.find('|'), text.size()));
    // Another copy of the program may have created it while the question was open.
    const ProfileLock lock(path);
    if (!lock.held() || std::ifstream(path)) return 0;
    ReplaceFileContents(path, text);  // failing, the program goes on with the defaults
    return 0;
}

int SetPlotDefaults(GraphAttr& g) {
    const GraphAttr d;
    const char* s = kPlotSection;
    g.foreground = ReadColour("Foreground", d.foreground);
    g.background = ReadColour("Background", d.background);
    g.windowFill = ReadColour("WindowFill", d.windowFill);
    g.dataPointColor = ReadColour("DataPointColor", d.dataPointColor);
    g.gridColor = ReadColour("GridColor", d.gridColor);
    g.lineColor = ReadColour("LineColor", d.lineColor);
    g.ptFillColor = ReadColour("PtFillColor", d.ptFillColor);
    // Clamped before narrowing to the 8-bit fields: a granularity of 256 must not become 0 (the
    // curve sampling would never advance), an axis or symbol number the painter does not know falls
    // back to the default.
    auto byte = [&](const char* key, int def, int lo = 0) {
        return static_cast<uint8_t>(Clamp(ReadInt(s, key, def), lo, UINT8_MAX));
    };
    g.pointSize = byte("PointSize", d.pointSize);
    g.showXGrid = byte("ShowXGrid", d.showXGrid);
    g.showYGrid = byte("ShowYGrid", d.showYGrid);
    g.lineWidth = byte("LineWidth", d.lineWidth);
    g.lineStyle = static_cast<int16_t>(Clamp(ReadInt(s, "LineStyle", d.lineStyle), 0, kLastPenStyle));
    g.majorTickLength = byte("MajorTickLength", d.majorTickLength);
    g.minorTickLength = byte("MinorTickLength", d.minorTickLength);
    g.granularity = byte("Granularity", d.granularity, 1);
    g.showDataPoints = byte("ShowDataPoints", d.showDataPoints);
    g.logX = ReadInt(s, "LogX", d.logX) == 21 ? 21 : 20;
    g.logY = ReadInt(s, "LogY", d.logY) == 25 ? 25 : 24;
    g.ptFill = byte("PtFill", d.ptFill);
    const int pt = ReadInt(s, "PtType", d.ptType);
    g.ptType = static_cast<uint8_t>(pt >= 1 && pt <= 5 ? pt : d.ptType);
    g.xTitle = AxisTitle(GetPrivateProfileString(s, "XTitle", "", IniPath(), kMaxAxisTitle + 1));
    g.yTitle = AxisTitle(GetPrivateProfileString(s, "YTitle", "", IniPath(), kMaxAxisTitle + 1));
    // Titles the settings leave empty are the names of the data's columns, where the file named
    // them.
    if (g.xTitle.empty()) g.xTitle = AxisTitle(curveFit.xName);
    if (g.yTitle.empty()) g.yTitle = AxisTitle(curveFit.yName);
    g.showLegend = ReadInt(s, "ShowLegend", d.showLegend) != 0 ? 1 : 0;
    g.legendCorner = static_cast<uint8_t>(Clamp(ReadInt(s, "LegendCorner", d.legendCorner), 0, 4));
    const int tf = ReadInt(s, "TickFormat", d.tickFormat);
    g.tickFormat = static_cast<uint8_t>(tf >= kTickScientific && tf <= kTickAuto ? tf : d.tickFormat);
    g.tickDecimals =
        static_cast<uint8_t>(Clamp(ReadInt(s, "TickDecimals", d.tickDecimals), 0, kMaxTickDecimals));
    g.showErrorBars = ReadInt(s, "ShowErrorBars", d.showErrorBars) != 0 ? 1 : 0;
    g.bandStyle = static_cast<uint8_t>(Clamp(ReadInt(s, "BandStyle", d.bandStyle), 0, kLastBandStyle));
    // A size outside the sizes offered is the program's own.
    auto points = [&](const char* key) {
        const int v = ReadInt(s, key, 0);
        return static_cast<uint8_t>(v >= kMinFontPoints && v <= kMaxFontPoints ? v : 0);
    };
    g.labelFont = FontFamily(GetPrivateProfileString(s, "LabelFont", "", IniPath(), kMaxFontFamily + 1));
    g.titleFont = FontFamily(GetPrivateProfileString(s, "TitleFont", "", IniPath(), kMaxFontFamily + 1));
    g.labelPoints = points("LabelPoints");
    g.titlePoints = points("TitlePoints");
    AutoScale(g);
    return 0;
}

void PlotHintSeen() {
    if (!userData.ShowPlotHint) return;
    userData.ShowPlotHint = false;
    TellSettingsWrite(WritePrivateProfileString(kWindowSection, "ShowPlotHint", "0", IniPath()),
                      SettingsWrite::kOwn,
                      "the hint about the right mouse button shows again at the next start");
}

int SaveGraphAttr(GraphAttr& g) {
    // Titles that are the data's column names follow the data: they are no default for others.
    GraphAttr saved = g;
    if (!curveFit.xName.empty() && saved.xTitle == AxisTitle(curveFit.xName)) saved.xTitle.clear();
    if (!curveFit.yName.empty() && saved.yTitle == AxisTitle(curveFit.yName)) saved.yTitle.clear();
    const bool ok = WritePrivateProfileStrings(kPlotSection, GraphAttrEntries(saved), IniPath());
    WritePrivateProfileString(std::nullopt, std::nullopt, std::nullopt, IniPath());
    return ok ? 0 : 1;
}

WindowPlacement ReadWindowPlacement(int desktopWidth,
                                    int desktopHeight,
                                    int defaultWidth,
                                    int defaultHeight) {
    const int centredLeft = desktopWidth / 2 - defaultWidth / 2;
    const int centredTop = desktopHeight / 2 - defaultHeight / 2;
    WindowPlacement p;
    p.left = ReadInt(kWindowSection, "Left", centredLeft);
    p.top = ReadInt(kWindowSection, "Top", centredTop);
    p.width = ReadInt(kWindowSection, "Right", defaultWidth);
    p.height = ReadInt(kWindowSection, "Bottom", defaultHeight);
    const int save = ReadInt(kWindowSection, "SavePosition", kSavePositionMissing);
    if (save == kSavePositionMissing)
        TellSettingsWrite(WritePrivateProfileString(kWindowSection, "SavePosition", "1", IniPath()),
                          SettingsWrite::kOwn,
                          "SavePosition=1 was not added");
    if (save == 0) return {centredLeft, centredTop, defaultWidth, defaultHeight};
    if (p.left > desktopWidth) p.left = (desktopWidth - defaultWidth) / 2;
    if (p.top > desktopHeight) p.top = (desktopHeight - defaultHeight) / 2;
    if (p.width <= 0) p.width = defaultWidth;
    if (p.height <= 0) p.height = defaultHeight;
    p.width = std::min(p.width, std::max(desktopWidth, 1));
    p.height = std::min(p.height, std::max(desktopHeight, 1));
    return p;
}

// SavePosition is not among the entries, so closing the window does not set it.
int SaveWindowPlacement(const WindowPlacement& p) {
    const Entries e = {
        {"Left", FormatInt(p.left)},
        {"Top", FormatInt(p.top)},
        {"Right", FormatInt(p.width)},
        {"Bottom", FormatInt(p.height)},
    };
    return WritePrivateProfileStrings(kWindowSection, e, IniPath()) ? 0 : 1;
}

PreferencesInput PreferencesFromSettings() {
    PreferencesInput in;
    in.maxPolyDegree = FormatInt(userData.MaxPolyDegree);
    in.defPolyDegree = FormatInt(userData.DefPolyDegree);
    in.divergeIterations = FormatInt(userData.DivergeIterations);
    in.tolerance = FormatTolerance(userData.NonlinearTolerance);
    in.maxIterations = FormatInt(userData.MaxIterations);
    in.autoGuess = userData.InitGuess == 0;
    in.background = userData.BackgroundProcess != 0;
    in.rankByAicc = userData.RankBy == 1;
    in.classicAxes = ReadInt(kPlotSection, "TickFormat", kDefaultTickFormat) != kTickAuto;
    return in;
}

int CheckToleranceField(const std::string& text, DATATYPE& v) {
    DATATYPE t = 0;
    std::size_t bad = 0;
    // A text over 25 characters is refused here before it is converted, whereas ApplyPreferences
    // passes the text on with the limit 26 alone. On any refusal v keeps its value.
    if (text.size() > 25 || GetDATATYPEInput(text, 26, t, bad) != 0) return -1;
    if (t < 0) return 5;
    v = t;
    return 0;
}

int CheckMaxIterationsField(const std::string& text, int16_t& v) {
    int n = 0;
    std::size_t bad = 0;
    if (text.size() > 5 || GetIntegerInput(text, 6, n, bad) != 0) return -1;
    if (n < 1) return 4;
    // Five characters can hold up to 99999, so such a count is accepted and stored as 32767, as
    // ApplyPreferences does.
    v = static_cast<int16_t>(std::min(n, kMaxCount));
    return 0;
}

PreferencesOutcome ApplyPreferences(const PreferencesInput& in) {
    int maxDegree = 0, defDegree = 0, diverge = 0, maxIter = 0;
    DATATYPE tolerance = 0;
    PreferencesOutcome out;
    // One integer field: its text by the input rules (max = the field's buffer), then its range.
    auto integer = [&out](
                       const std::string& text, int control, int max, int& v, int lo, int hi, int stringId) {
        std::size_t bad = 0;
        if (GetIntegerInput(text, max, v, bad) != 0) {
            out = {0, control, static_cast<int>(bad)};
            return false;
        }
        if (v < lo || v > hi) {
            out = {stringId, control, -1};
            return false;
        }
        return true;
    };
    if (!integer(in.maxPolyDegree, kPrefMaxPolyDegree, 3, maxDegree, kMinPolyDegree, kMaxPolyDegree, 2))
        return out;
    if (!integer(in.defPolyDegree, kPrefDefPolyDegree, 3, defDegree, kMinPolyDegree, maxDegree, 6))
        return out;
    if (!integer(in.divergeIterations, kPrefDivergeIterations, 6, diverge, 1, INT_MAX, 7)) return out;
    if (std::size_t bad = 0; GetDATATYPEInput(in.tolerance, 26, tolerance, bad) != 0)
        return {0, kPrefTolerance, static_cast<int>(bad)};
    if (tolerance < 0) return {5, kPrefTolerance, -1};
    if (!integer(in.maxIterations, kPrefMaxIterations, 6, maxIter, 1, INT_MAX, 4)) return out;

    // The counts are 16-bit fields: five digits can exceed them, so they are held at 32767 rather
    // than stored wrapped to a negative count.
    userData.MaxPolyDegree = static_cast<int16_t>(maxDegree);
    userData.DefPolyDegree = static_cast<int16_t>(defDegree);
    userData.DivergeIterations = static_cast<int16_t>(std::min(diverge, kMaxCount));
    userData.NonlinearTolerance = tolerance;
    userData.MaxIterations = static_cast<int16_t>(std::min(maxIter, kMaxCount));
    userData.InitGuess = in.autoGuess ? 0 : 1;
    userData.BackgroundProcess = in.background ? 1 : 0;
    userData.RankBy = in.rankByAicc ? 1 : 0;
    {
        // "Auto&Guess Enabled" carries its check mark while InitGuess is 0.
        CommandState::Batch batch(commandState);
        commandState.SetItemChecked(kCmdAutoGuess, userData.InitGuess == 0);
        commandState.SetButtonChecked(kCmdAutoGuess, userData.InitGuess == 0);
    }
    out.notWritten = userData.Write() != 0;  // the values stay in memory either way
    // The tick format changes only when the box does: a fixed or general format stays.
    if (in.classicAxes != PreferencesFromSettings().classicAxes) {
        const int format = in.classicAxes ? kTickScientific : kTickAuto;
        out.notWritten |=
            !WritePrivateProfileString(kPlotSection, "TickFormat", FormatInt(format), IniPath());
    }
    polyDegree = static_cast<uint8_t>(userData.DefPolyDegree);
    return out;
}

void ReportPreferencesProblem(const PreferencesOutcome& outcome) {
    // Must be tested before stringId, which is 0 for a bad text just as for an accepted outcome.
    // An accepted one matches neither branch and gives no reaction.
    if (outcome.badPosition >= 0) {
        host->beep();
    } else if (outcome.stringId != 0) {
        host->messageBox(
            LoadString(kCapPreferences), LoadString(outcome.stringId), MB_OK | MB_ICONEXCLAMATION);
    }
}

std::string SettingsNotWrittenText(const std::string& notKept) {
    const std::string& why = ProfileWriteError();
    return "The settings file " + IniPath() + " " +
           (why.empty() ? std::string("could not be written") : why) + "; " + notKept + ".";
}

bool TellSettingsWrite(bool written,
                       SettingsWrite kind,
                       const std::string& notKept,
                       const std::string& caption) {
    if (!host) return written;
    if (!written) {
        const std::string text = SettingsNotWrittenText(notKept);
        if (kind == SettingsWrite::kOwn)
            host->statusNote(text);
        else
            host->messageBox(caption, text, MB_OK | MB_ICONEXCLAMATION);
    }
    // A box would stop every write on such a file system; the note is enough to know it.
    for (const std::string& w : TakeProfileLockWarnings()) host->statusNote("Settings: " + w + ".");
    return written;
}

// Resets the values in memory only; the settings file is not touched.
void ResetSettingsGlobals() {
    userData = UserData{};
    iniPath.clear();
}

}  // namespace velmora
