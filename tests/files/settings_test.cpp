// The settings file: creation at first start, the fitting defaults, plot defaults, window placement,
// the Preferences checks, and values out of range in a hand-edited file.
#include "files/settings.h"
#include "core/curvefit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "core/commandstate.h"
#include "core/fits.h"
#include "core/graphattr.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "support/fixture.h"

namespace velmora {
namespace {

using test::Host;
using test::ReadTextFile;
using test::WriteTextFile;
namespace fs = std::filesystem;

// The expected values come from a freshly constructed record, so a changed default needs no edit
// here. A new field does need its own line, since the fields are compared one by one.
void ExpectDefaults(const UserData& u) {
    const UserData d;
    EXPECT_EQ(u.MaxPolyDegree, d.MaxPolyDegree);
    EXPECT_EQ(u.DefPolyDegree, d.DefPolyDegree);
    EXPECT_EQ(u.MaxIterations, d.MaxIterations);
    EXPECT_EQ(u.DivergeIterations, d.DivergeIterations);
    EXPECT_EQ(u.QuickDerivatives, d.QuickDerivatives);
    EXPECT_EQ(u.NonlinearTolerance, d.NonlinearTolerance);
    EXPECT_EQ(u.InitGuess, d.InitGuess);
    EXPECT_EQ(u.BackgroundProcess, d.BackgroundProcess);
}

// Compares the same twenty fields that Scrambled changes; a field added to one belongs in the
// other too, or a default that was not read would go unnoticed.
void ExpectPlotDefaults(const GraphAttr& g) {
    const GraphAttr d;
    EXPECT_EQ(g.foreground, d.foreground);
    EXPECT_EQ(g.background, d.background);
    EXPECT_EQ(g.windowFill, d.windowFill);
    EXPECT_EQ(g.dataPointColor, d.dataPointColor);
    EXPECT_EQ(g.gridColor, d.gridColor);
    EXPECT_EQ(g.lineColor, d.lineColor);
    EXPECT_EQ(g.ptFillColor, d.ptFillColor);
    EXPECT_EQ(g.pointSize, d.pointSize);
    EXPECT_EQ(g.showXGrid, d.showXGrid);
    EXPECT_EQ(g.showYGrid, d.showYGrid);
    EXPECT_EQ(g.lineWidth, d.lineWidth);
    EXPECT_EQ(g.lineStyle, d.lineStyle);
    EXPECT_EQ(g.majorTickLength, d.majorTickLength);
    EXPECT_EQ(g.minorTickLength, d.minorTickLength);
    EXPECT_EQ(g.granularity, d.granularity);
    EXPECT_EQ(g.showDataPoints, d.showDataPoints);
    EXPECT_EQ(g.logX, d.logX);
    EXPECT_EQ(g.logY, d.logY);
    EXPECT_EQ(g.ptFill, d.ptFill);
    EXPECT_EQ(g.ptType, d.ptType);
}

// A record whose every field differs from the defaults, so a field read from the wrong key shows.
GraphAttr Scrambled() {
    GraphAttr g;
    g.foreground = g.background = g.windowFill = g.dataPointColor = g.gridColor = g.lineColor =
        g.ptFillColor = 7;
    g.pointSize = g.showXGrid = g.showYGrid = g.lineWidth = g.majorTickLength = g.minorTickLength = 99;
    g.granularity = g.showDataPoints = g.ptFill = g.ptType = 99;
    g.lineStyle = 99;
    g.logX = g.logY = 99;
    return g;
}

TEST(TestForIni, FirstStartCreatesTheFileWithEverySectionAndDefault) {
    // The default location: the directory is made with the file.
    unsetenv("VELMORA_INI");
    // With VELMORA_INI unset, the path is built below XDG_CONFIG_HOME. The last argument, 1,
    // replaces a value already in the environment.
    setenv("XDG_CONFIG_HOME", (fs::current_path() / "fresh").c_str(), 1);
    const fs::path expected = fs::current_path() / "fresh" / "velmora" / "VELMORA.INI";

    // 0 means the program may go on, 1 that it should end, as the Cancel test below shows.
    EXPECT_EQ(TestForIni(), 0);
    EXPECT_EQ(IniPath(), expected.string());
    ASSERT_TRUE(fs::exists(expected));
    ASSERT_EQ(Host().calls.size(), 1u);
    EXPECT_EQ(Host().calls[0],
              "messageBox: INI File Alert: No VELMORA.INI file was found in the settings directory.\n"
              "Creating a fresh copy.");

    const std::string text = ReadTextFile(expected);
    EXPECT_EQ(text.find('|'), std::string::npos);
    EXPECT_EQ(text, SettingsTemplate());
    // The lists are compared as vectors, so the order of sections and keys in the file counts as
    // well as their names.
    EXPECT_EQ(GetPrivateProfileSectionNames(IniPath()),
              (std::vector<std::string>{SettingsSection(), "Plot Attributes", "Window", "User Models"}));
    EXPECT_EQ(GetPrivateProfileKeys(SettingsSection(), IniPath()),
              (std::vector<std::string>{"NonlinearTolerance",
                                        "MaxPolyDegree",
                                        "DefPolyDegree",
                                        "DivergeIterations",
                                        "MaxIterations",
                                        "InitGuess",
                                        "BackgroundProcess",
                                        "QuickDerivatives",
                                        "RankBy"}));
    // The old program's 20 keys and the twelve of figures (titles, legend and its corner, tick
    // labels, error bars, the band's style, two faces and their sizes).
    EXPECT_EQ(GetPrivateProfileKeys("Plot Attributes", IniPath()).size(), 32u);
    // The section is there but has no keys until a model is stored.
    EXPECT_TRUE(GetPrivateProfileKeys("User Models", IniPath()).empty());

    // What the file says is what the compiled-in defaults say.
    userData.MaxPolyDegree = 5;
    // The degree was just set to 5, so getting the default back proves that Init stores what it
    // reads instead of leaving the record alone.
    userData.Init();
    ExpectDefaults(userData);
    GraphAttr g = Scrambled();
    SetPlotDefaults(g);
    ExpectPlotDefaults(g);

    // Once there, the file is left alone.
    Host().calls.clear();
    // A second call finds the file and must not ask or write again, or hand edits would be lost at
    // each start.
    EXPECT_EQ(TestForIni(), 0);
    EXPECT_TRUE(Host().calls.empty());
}

TEST(TestForIni, CancelEndsTheProgramAndCreatesNothing) {
    // Prepares the answer to the message box that TestForIni shows when the file is missing.
    Host().scriptButton(IDCANCEL);
    EXPECT_EQ(TestForIni(), 1);
    EXPECT_FALSE(fs::exists(IniPath()));
}

TEST(TestForIni, AFileThatCannotBeCreatedStillLetsTheProgramGoOn) {
    // A plain file stands where the directory would have to be, so creating the settings file
    // fails whatever the user's rights are.
    WriteTextFile("blocker", "a file where a directory should be");
    BuildIniPath("blocker/VELMORA.INI");
    EXPECT_EQ(TestForIni(), 0);
    // With no file to read, every key falls back to its default.
    userData.Init();
    ExpectDefaults(userData);
}

TEST(UserDataSettings, MissingKeysReadTheirDefaultsAndHandEditsSurvive) {
    // Mixes what a hand-edited file may hold: CRLF line ends, keys in other cases, blanks around
    // the equals sign and comments between the keys.
    WriteTextFile(IniPath(),
                  "; tuned by hand\r\n"
                  "[" +
                      std::string(SettingsSection()) +
                      "]\r\n"
                      "maxiterations = 250\r\n"
                      "; keep this comment\r\n"
                      "NONLINEARTOLERANCE=1e-4\r\n");
    userData.Init();
    EXPECT_EQ(userData.MaxIterations, 250);
    EXPECT_EQ(userData.NonlinearTolerance, static_cast<DATATYPE>(1e-4));
    // Puts the two edited fields back to their defaults in a copy, so one call can check that the
    // missing keys gave defaults for the rest.
    UserData rest = userData;
    rest.MaxIterations = UserData{}.MaxIterations;
    rest.NonlinearTolerance = UserData{}.NonlinearTolerance;
    ExpectDefaults(rest);

    userData.MaxIterations = 300;
    ASSERT_EQ(userData.Write(), 0);
    // Keys already in the file keep their place, spelling and blanks, and only the value changes:
    // 250 becomes 300, and 1e-4 is written as 0.0001. Missing keys are appended in a fixed order,
    // comments stay, and CRLF becomes LF.
    EXPECT_EQ(ReadTextFile(IniPath()),
              "; tuned by hand\n"
              "[" +
                  std::string(SettingsSection()) +
                  "]\n"
                  "maxiterations = 300\n"
                  "; keep this comment\n"
                  "NONLINEARTOLERANCE=0.0001\n"
                  "MaxPolyDegree=19\n"
                  "DefPolyDegree=4\n"
                  "DivergeIterations=10\n"
                  "InitGuess=0\n"
                  "BackgroundProcess=1\n"
                  "QuickDerivatives=1\n"
                  "RankBy=0\n");
}

TEST(UserDataSettings, SectionBelongsToThePrecisionOfTheBuild) {
    // Both sections hold the same key with different values, so reading the wrong section shows at
    // once as 22 instead of 11, or the reverse.
    WriteTextFile(IniPath(), "[Single-Precision]\nMaxIterations=11\n[User Defaults]\nMaxIterations=22\n");
    userData.Init();
    EXPECT_EQ(userData.MaxIterations, GetPrecision() ? 11 : 22);
}

TEST(UserDataSettings, ToleranceWrittenAndReadTheSameUnderAGermanLocale) {
    // German writes a decimal comma, so a number formatted or parsed by the C locale's rules would
    // become "0,5" or stop at the point. The locale must be installed for the test to mean
    // anything.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "scripts/setup-deps generates de_DE.UTF-8";
    userData.NonlinearTolerance = static_cast<DATATYPE>(0.5);
    ASSERT_EQ(userData.Write(), 0);
    EXPECT_EQ(GetPrivateProfileString(SettingsSection(), "NonlinearTolerance", "", IniPath()), "0.5");
    // A value without a digit before the point must also be read in full under this locale.
    WritePrivateProfileString(SettingsSection(), "NonlinearTolerance", ".000001", IniPath());
    userData.Init();
    EXPECT_EQ(userData.NonlinearTolerance, static_cast<DATATYPE>(0.000001));
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_ALL, "C");
}

// Values out of range are clamped before they are narrowed to the record's fields.
struct ClampCase {
    const char* key;
    const char* text;
    int expected;
};

// A key not named above the last line reads as BackgroundProcess, so a new case for another key
// needs its own line first. The int result lets byte-sized fields be compared and printed as
// numbers.
int UserField(const UserData& u, const std::string& key) {
    if (key == "MaxPolyDegree") return u.MaxPolyDegree;
    if (key == "DefPolyDegree") return u.DefPolyDegree;
    if (key == "MaxIterations") return u.MaxIterations;
    if (key == "DivergeIterations") return u.DivergeIterations;
    if (key == "QuickDerivatives") return u.QuickDerivatives;
    if (key == "InitGuess") return u.InitGuess;
    return u.BackgroundProcess;
}

TEST(UserDataSettings, OutOfRangeValuesAreClamped) {
    // The degrees are held to 3 through 19 and the iteration counts to 0 through 32767. Narrowing
    // first would give wrong but plausible values: 40000 in a signed 16-bit field is -25536, and
    // 256 in a byte is 0. For InitGuess and BackgroundProcess the cases expect a nonzero number to
    // read as 1, and 65536 narrowed to 16 bits would be 0.
    const ClampCase cases[] = {
        {"MaxPolyDegree", "25", 19},
        {"MaxPolyDegree", "2", 3},
        {"MaxPolyDegree", "-1", 3},
        {"MaxPolyDegree", "65539", 19},  // would narrow to 3, yet 19 is nearer
        {"DefPolyDegree", "0", 3},
        {"DefPolyDegree", "19", 19},
        {"MaxIterations", "40000", 32767},
        {"MaxIterations", "-5", 0},
        {"DivergeIterations", "99999999999", 32767},
        {"QuickDerivatives", "256", 255},
        {"InitGuess", "65536", 1},
        {"BackgroundProcess", "-3", 1},
    };
    for (const auto& c : cases) {
        // The file is written anew with a single key, so no value of an earlier case remains and
        // DefPolyDegree is checked against the default maximum of 19.
        WriteTextFile(IniPath(), "[" + std::string(SettingsSection()) + "]\n" + c.key + "=" + c.text + "\n");
        userData.Init();
        EXPECT_EQ(UserField(userData, c.key), c.expected) << c.key << "=" << c.text;
    }
    // The default degree may not pass the maximum read from the same file.
    WriteTextFile(IniPath(), "[" + std::string(SettingsSection()) + "]\nMaxPolyDegree=7\nDefPolyDegree=12\n");
    // 12 lies within 3 through 19, so only the comparison with the maximum of 7 brings it down.
    userData.Init();
    EXPECT_EQ(userData.MaxPolyDegree, 7);
    EXPECT_EQ(userData.DefPolyDegree, 7);

    struct ToleranceCase {
        const char* text;
        DATATYPE expected;
    };
    // A negative tolerance is raised to 0, one too large for the type is held at its maximum, and
    // characters after a valid number are ignored. Text with no number at all gives the default,
    // not 0.
    const ToleranceCase tolerances[] = {
        {"-1", 0},
        {"abc", DATATYPE(0.000001)},  // no number at all: the default (a bare strtod gave 0)
        {"", DATATYPE(0.000001)},
        {"1e999", Limits::max()},
        {"2.5e-3junk", static_cast<DATATYPE>(2.5e-3)},
    };
    for (const auto& t : tolerances) {
        WriteTextFile(IniPath(),
                      "[" + std::string(SettingsSection()) + "]\nNonlinearTolerance=" + t.text + "\n");
        userData.Init();
        EXPECT_EQ(userData.NonlinearTolerance, t.expected) << t.text;
    }
}

// A key not listed here reads as the foreground colour, so a new case for another key needs its
// own line.
int PlotField(const GraphAttr& g, const std::string& key) {
    if (key == "Granularity") return g.granularity;
    if (key == "PointSize") return g.pointSize;
    if (key == "LineWidth") return g.lineWidth;
    if (key == "LineStyle") return g.lineStyle;
    if (key == "LogX") return g.logX;
    if (key == "LogY") return g.logY;
    if (key == "PtType") return g.ptType;
    if (key == "ShowXGrid") return g.showXGrid;
    return static_cast<int>(g.foreground);
}

TEST(PlotDefaults, OutOfRangeValuesAreClamped) {
    // Two kinds of repair appear here. Sizes go to the nearest limit, as LineStyle 40000 becomes
    // 6, while codes that are not known go back to their default, as LogX 22 becomes 20, LogY 0
    // becomes 24 and PtType 6 becomes 1 rather than 5. Granularity has a lower limit of 1, not 0.
    // The twelve-digit colour is cut to the nine digits that fit before the terminator.
    const ClampCase cases[] = {
        {"Granularity", "256", 255},  // must not narrow to 0: the curve sampling would stand still
        {"Granularity", "0", 1},
        {"Granularity", "-4", 1},
        {"PointSize", "300", 255},
        {"PointSize", "-1", 0},
        {"LineWidth", "1000", 255},
        {"LineStyle", "40000", 6},
        {"LineStyle", "-2", 0},
        {"LogX", "21", 21},
        {"LogX", "22", 20},
        {"LogY", "25", 25},
        {"LogY", "0", 24},
        {"PtType", "5", 5},
        {"PtType", "6", 1},
        {"ShowXGrid", "256", 255},
        {"Foreground", "-1", 0},
        {"Foreground", "123456789012", 123456789},  // read through a 10-character buffer
    };
    for (const auto& c : cases) {
        WriteTextFile(IniPath(), std::string("[Plot Attributes]\n") + c.key + "=" + c.text + "\n");
        // A new record for each case, so a key that was not read shows the default and not the
        // result of the case before.
        GraphAttr g;
        SetPlotDefaults(g);
        EXPECT_EQ(PlotField(g, c.key), c.expected) << c.key << "=" << c.text;
    }
}

TEST(PlotDefaults, GarbageInTheFileReadsAsSaneValues) {
    // Bytes that are not text, a number of 100000 digits, a key without an equals sign, an empty
    // value, a run of minus signs and a last line without a line end all have to pass through the
    // reader.
    std::string junk = "[Plot Attributes]\nGranularity=\xff\xfe\nPointSize=" + std::string(100000, '9') +
                       "\nLineWidth\nLogX=\n[" + std::string(SettingsSection()) +
                       "]\nMaxIterations=" + std::string(5000, '-') +
                       "\nNonlinearTolerance=" + std::string(100000, '1');
    WriteTextFile(IniPath(), junk);
    GraphAttr g;
    SetPlotDefaults(g);
    EXPECT_EQ(g.granularity, GraphAttr{}.granularity);  // no number: the default
    // 100000 nines overflow an integer many times over and must end at the upper limit, not wrap
    // to something small.
    EXPECT_EQ(g.pointSize, 255);
    EXPECT_EQ(g.lineWidth, GraphAttr{}.lineWidth);
    EXPECT_EQ(g.logX, 20);
    userData.Init();
    EXPECT_EQ(userData.MaxIterations, UserData{}.MaxIterations);  // no number: the default
    // 100000 ones are beyond the largest value of the type, so the tolerance is held at that
    // maximum.
    EXPECT_EQ(userData.NonlinearTolerance, Limits::max());
}

TEST(PlotDefaults, SavedAsDefaultInTheExactOrderWithoutPtFillColor) {
    GraphAttr g;
    g.logX = 21;
    g.lineColor = 65280;
    g.ptFillColor = 1;  // never written
    // The scientific format is stored as TickFormat=0 in the text below, so that 0 is the value
    // set here and not a missing one.
    g.tickFormat = kTickScientific;
    ASSERT_EQ(SaveGraphAttr(g), 0);
    // The whole file is compared, so a new, renamed or moved key changes this text. Titles and
    // fonts are written in quotes even when empty.
    EXPECT_EQ(ReadTextFile(IniPath()),
              "[Plot Attributes]\n"
              "Foreground=0\n"
              "Background=16777215\n"
              "WindowFill=12632256\n"
              "DataPointColor=16711680\n"
              "GridColor=12632256\n"
              "LineColor=65280\n"
              "PointSize=5\n"
              "ShowXGrid=1\n"
              "ShowYGrid=1\n"
              "LineWidth=1\n"
              "LineStyle=0\n"
              "MajorTickLength=6\n"
              "MinorTickLength=4\n"
              "Granularity=4\n"
              "ShowDataPoints=1\n"
              "LogX=21\n"
              "LogY=24\n"
              "PtType=1\n"
              "PtFill=0\n"
              "XTitle=\"\"\n"
              "YTitle=\"\"\n"
              "ShowLegend=0\n"
              "LegendCorner=0\n"
              "TickFormat=0\n"
              "TickDecimals=2\n"
              "ShowErrorBars=1\n"
              "BandStyle=0\n"
              "LabelFont=\"\"\n"
              "LabelPoints=0\n"
              "TitleFont=\"\"\n"
              "TitlePoints=0\n");
    // Every graph opened later starts with a logarithmic x axis.
    GraphAttr later;
    // Reads into a new record, so 21 and 65280 can only have come from the file. The fill colour
    // has no key and stays at its default, although 1 was set before saving.
    SetPlotDefaults(later);
    EXPECT_EQ(later.logX, 21);
    EXPECT_EQ(later.lineColor, 65280u);
    EXPECT_EQ(later.ptFillColor, GraphAttr{}.ptFillColor);
}

TEST(PlotDefaults, FigureKeysRoundTripAndRefuseWhatThePainterCannotTake) {
    GraphAttr g;
    g.xTitle = "  Substrate (mM)";
    // The value is stored in quotes and holds quotes itself; only the outer pair may be removed on
    // reading.
    g.yTitle = "Rate \"v\"";
    g.showLegend = 1;
    g.tickFormat = kTickFixed;
    g.tickDecimals = 3;
    g.showErrorBars = 0;
    g.bandStyle = kBandLines;
    g.labelFont = "DejaVu Serif";
    g.labelPoints = 11;
    g.titleFont = "No Such Face";
    g.titlePoints = 14;
    ASSERT_EQ(SaveGraphAttr(g), 0);
    GraphAttr later;
    SetPlotDefaults(later);
    EXPECT_EQ(later.xTitle, g.xTitle);  // quoted: the leading blanks are kept
    EXPECT_EQ(later.yTitle, g.yTitle);
    EXPECT_EQ(later.showLegend, 1);
    EXPECT_EQ(later.tickFormat, kTickFixed);
    EXPECT_EQ(later.tickDecimals, 3);
    EXPECT_EQ(later.showErrorBars, 0);
    EXPECT_EQ(later.bandStyle, kBandLines);
    EXPECT_EQ(later.labelFont, "DejaVu Serif");
    EXPECT_EQ(later.labelPoints, 11);
    EXPECT_EQ(later.titleFont, "No Such Face");  // kept: drawn in the face the system picks
    EXPECT_EQ(later.titlePoints, 14);

    // The record still holds the values of the first half, so each refused value must overwrite
    // what is there: a title size of 300 has to turn the stored 14 into 0, not leave it.
    WriteTextFile(IniPath(),
                  "[Plot Attributes]\nXTitle=" + std::string(200, 'x') +
                      "\nYTitle=a\tb\nShowLegend=7\nTickFormat=4\nTickDecimals=99\nBandStyle=9\n"
                      "LabelFont=" +
                      std::string(100, 'f') + "\nLabelPoints=2\nTitlePoints=300\n");
    SetPlotDefaults(later);
    // 200 characters are cut to the longest title allowed; the font name below is cut to its own
    // limit in the same way.
    EXPECT_EQ(later.xTitle, std::string(kMaxAxisTitle, 'x'));
    // The tab in the middle becomes a blank.
    EXPECT_EQ(later.yTitle, "a b");
    EXPECT_EQ(later.showLegend, 1);
    // An unknown format code goes back to the default, whereas the number of decimals and the band
    // style go to their highest allowed value.
    EXPECT_EQ(later.tickFormat, kDefaultTickFormat);
    EXPECT_EQ(later.tickDecimals, kMaxTickDecimals);
    EXPECT_EQ(later.bandStyle, kLastBandStyle);
    EXPECT_EQ(later.labelFont, std::string(kMaxFontFamily, 'f'));
    EXPECT_EQ(later.labelPoints, 0);  // sizes the dialog does not offer: the program's own
    EXPECT_EQ(later.titlePoints, 0);
}

// The data's column names are the titles the settings leave empty, and are not saved as defaults.
TEST(PlotDefaults, ColumnNamesAreTheTitlesUnlessTheSettingsGiveOthers) {
    // curveFit is shared by the whole program, so the names set here are cleared at the end of the
    // test; left in place they would turn up as titles in later tests.
    curveFit.xName = "time (s)";
    curveFit.yName = std::string(100, 'y');
    GraphAttr g;
    SetPlotDefaults(g);
    EXPECT_EQ(g.xTitle, "time (s)");
    EXPECT_EQ(g.yTitle, std::string(kMaxAxisTitle, 'y'));
    g.lineWidth = 3;
    ASSERT_EQ(SaveGraphAttr(g), 0);
    // A title equal to the column's name is saved empty, so the next data set can bring its own
    // names. The fallback "?" tells an empty value from a missing key.
    EXPECT_EQ(GetPrivateProfileString("Plot Attributes", "XTitle", "?", IniPath()), "");
    EXPECT_EQ(GetPrivateProfileString("Plot Attributes", "YTitle", "?", IniPath()), "");
    // Only the y title is given in the file, so x still takes the column's name.
    WritePrivateProfileString("Plot Attributes", "YTitle", "\"Signal\"", IniPath());
    SetPlotDefaults(g);
    EXPECT_EQ(g.xTitle, "time (s)");
    EXPECT_EQ(g.yTitle, "Signal");
    // A name cut to the title's length keeps whole UTF-8 characters.
    curveFit.xName = std::string(kMaxAxisTitle - 1, 'x') + "\xc2\xb5";
    // The last character takes two bytes, which makes the name one byte longer than the limit. A
    // cut at the limit would leave half a character, so the whole of it is dropped and the title
    // ends one byte short.
    SetPlotDefaults(g);
    EXPECT_EQ(g.xTitle, std::string(kMaxAxisTitle - 1, 'x'));
    curveFit.xName.clear();
    curveFit.yName.clear();
}

TEST(WindowSettings, MissingSavePositionIsWrittenAsOneAndTheCentredDefaultUsed) {
    // Odd screen sizes show how the halves are rounded: 1025 / 2 = 512 and 430 / 2 = 215 give 297
    // from the left, 769 / 2 = 384 and 281 / 2 = 140 give 244 from the top.
    const WindowPlacement p = ReadWindowPlacement(1025, 769, 430, 281);
    EXPECT_EQ(p.left, 512 - 215);
    EXPECT_EQ(p.top, 384 - 140);
    EXPECT_EQ(p.width, 430);
    EXPECT_EQ(p.height, 281);
    // Reading has a side effect: the missing key is added to the file.
    EXPECT_EQ(GetPrivateProfileString("Window", "SavePosition", "", IniPath()), "1");
}

TEST(WindowSettings, RightAndBottomHoldWidthAndHeight) {
    // SavePosition is not among the keys written here, so saving the placement leaves the user's
    // choice alone.
    ASSERT_EQ(SaveWindowPlacement({-20, 30, 500, 400}), 0);
    EXPECT_EQ(ReadTextFile(IniPath()), "[Window]\nLeft=-20\nTop=30\nRight=500\nBottom=400\n");
    WritePrivateProfileString("Window", "SavePosition", "1", IniPath());
    struct Case {
        const char* left;
        const char* top;
        const char* right;
        const char* bottom;
        const char* save;
        WindowPlacement expected;
    };
    // A position beyond the screen is replaced by one centred for the default size while the
    // stored size is kept: (1024 - 430) / 2 = 297 and (768 - 281) / 2 = 243. With SavePosition 0
    // each half is rounded by itself, 384 - 140 = 244, which explains the difference of one
    // between the second and third case.
    const Case cases[] = {
        {"-20", "30", "500", "400", "1", {-20, 30, 500, 400}},     // negative values kept
        {"1100", "900", "500", "400", "1", {297, 243, 500, 400}},  // beyond the screen: centred
        {"10", "10", "500", "400", "0", {297, 244, 430, 281}},     // 0: always centred, default size
        {"10", "10", "0", "-5", "1", {10, 10, 430, 281}},          // no size: the default
        {"10", "10", "99999", "99999", "1", {10, 10, 1024, 768}},  // held to the screen
    };
    for (const auto& c : cases) {
        // All five keys are replaced together, so no case depends on the one before it.
        WritePrivateProfileStrings("Window",
                                   {{"Left", c.left},
                                    {"Top", c.top},
                                    {"Right", c.right},
                                    {"Bottom", c.bottom},
                                    {"SavePosition", c.save}},
                                   IniPath());
        const WindowPlacement p = ReadWindowPlacement(1024, 768, 430, 281);
        EXPECT_EQ(p.left, c.expected.left) << c.left;
        EXPECT_EQ(p.top, c.expected.top) << c.top;
        EXPECT_EQ(p.width, c.expected.width) << c.right;
        EXPECT_EQ(p.height, c.expected.height) << c.bottom;
    }
}

// Takes the texts as they would stand in the dialog's fields, valid or not. Members not set here,
// such as the check boxes, keep the defaults of PreferencesInput.
PreferencesInput Fields(
    const char* maxDeg, const char* defDeg, const char* diverge, const char* tol, const char* iter) {
    PreferencesInput in;
    in.maxPolyDegree = maxDeg;
    in.defPolyDegree = defDeg;
    in.divergeIterations = diverge;
    in.tolerance = tol;
    in.maxIterations = iter;
    return in;
}

TEST(Preferences, RefusedFieldsInTheDialogsOrderFirstProblemWins) {
    // A range problem gives the number of a message and badPosition -1. A malformed number gives
    // message 0 and the index of the first character that cannot be read. In both cases control
    // names the field at fault.
    struct Case {
        const char* name;
        PreferencesInput in;
        int stringId, control, badPosition;
    };
    // Each field is parsed and range-checked before the next one is looked at, in the order 104,
    // 105, 102, 101, 103. So a default degree of 30 is reported before the "x" in the field after
    // it. One leading blank is allowed in the whole-number fields; in "  12" the second blank, at
    // index 1, is the fault.
    const Case cases[] = {
        {"MaxDegree20", Fields("20", "4", "10", "0.001", "100"), 2, 104, -1},
        {"MaxDegree2", Fields("2", "4", "10", "0.001", "100"), 2, 104, -1},
        {"DefAboveMax", Fields("7", "8", "10", "0.001", "100"), 6, 105, -1},
        {"DefBelow3", Fields("19", "2", "10", "0.001", "100"), 6, 105, -1},
        {"DivergeZero", Fields("19", "4", "0", "0.001", "100"), 7, 102, -1},
        {"ToleranceNegative", Fields("19", "4", "10", "-1", "100"), 5, 101, -1},
        {"IterationsZero", Fields("19", "4", "10", "0.001", "0"), 4, 103, -1},
        {"FirstProblemWins", Fields("20", "30", "0", "-1", "0"), 2, 104, -1},
        {"SignIsNotADigit", Fields("-3", "4", "10", "0.001", "100"), 0, 104, 0},
        {"InnerBlank", Fields("19", "4", "1 2", "0.001", "100"), 0, 102, 1},
        {"TwoLeadingBlanks", Fields("19", "4", "  12", "0.001", "100"), 0, 102, 1},
        {"DecimalComma", Fields("19", "4", "10", "2,5", "100"), 0, 101, 1},
        {"TooLargeForTheValueType", Fields("19", "4", "10", "1e999", "100"), 0, 101, 0},
        {"BadNumberAfterRangeError", Fields("19", "30", "x", "0.001", "100"), 6, 105, -1},
    };
    for (const auto& c : cases) {
        // Memory starts from the defaults for every case, so a value stored before the refusal
        // would show in ExpectDefaults below. A refused dialog must change neither the record nor
        // the disk.
        userData = UserData{};
        polyDegree = 4;
        const PreferencesOutcome out = ApplyPreferences(c.in);
        EXPECT_EQ(out.stringId, c.stringId) << c.name;
        EXPECT_EQ(out.control, c.control) << c.name;
        EXPECT_EQ(out.badPosition, c.badPosition) << c.name;
        EXPECT_FALSE(out.accepted()) << c.name;
        ExpectDefaults(userData);
        EXPECT_FALSE(fs::exists(IniPath())) << c.name;
    }
}

TEST(Preferences, RangeProblemShowsTheMessageAndBadNumberOnlyBeeps) {
    ReportPreferencesProblem(ApplyPreferences(Fields("20", "4", "10", "0", "100")));
    ASSERT_EQ(Host().calls.size(), 1u);
    EXPECT_EQ(Host().calls[0],
              "messageBox: Preferences: The maximum polynomial degree must be between 3 and 19.");
    ReportPreferencesProblem(ApplyPreferences(Fields("x", "4", "10", "0", "100")));
    // The list of calls still holds the message box from above, so only the last entry belongs to
    // this report.
    EXPECT_EQ(Host().calls.back(), "beep");
}

TEST(Preferences, AFileThatCannotBeWrittenKeepsTheValuesInMemoryAndSaysSo) {
    // Linux lets no one create a directory in /proc, not even root, so the write fails on every
    // machine. The path is set directly to replace the one used so far.
    iniPath = "/proc/velmora-none/VELMORA.INI";
    // Accepted and not written are separate results: the values are valid and count for this
    // session, and only storing them failed.
    const PreferencesOutcome out = ApplyPreferences(Fields("12", "5", "10", "0.001", "77"));
    EXPECT_TRUE(out.accepted());
    EXPECT_TRUE(out.notWritten);
    EXPECT_EQ(userData.MaxIterations, 77);
    EXPECT_EQ(polyDegree, 5);
}

// The desktop's own writes (Preferences, Save as default, the window's placement at exit) take
// the settings file's lock: while another program holds it they write nothing and say so; the
// keys another program wrote meanwhile survive them.
TEST(SettingsLock, TheDesktopsWritesTakeTheLockAndKeepOtherWritersKeys) {
    test::WriteTextFile(IniPath(), "[User Models]\nNumber=1\nModel0=Mine,a*x\n");
    // Limits the wait for a lock that will not come free, since each of the three writes below has
    // to give up before the test can go on.
    SetProfileLockWait(100);
    // The child sends one byte through this pipe once it holds the lock.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The lock is held by a process of its own, as another program would hold it.
    const pid_t holder = ::fork();
    if (holder == 0) {
        // The lock is taken on the path that ProfileLockPath gives, so this holder and the
        // settings code meet on the same file.
        const int fd = ::open(ProfileLockPath(IniPath()).c_str(), O_RDWR | O_CREAT, 0600);
        // _exit ends the child at once, without running the exit handlers or flushing the output
        // buffers it inherited from the test program.
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) _exit(1);
        if (::write(ready[1], "y", 1) != 1) _exit(1);
        // Keeps the lock until the parent kills the process.
        for (;;) ::pause();
    }
    char c = 0;
    // Waits for the child's byte; without it the writes below could run before the lock is taken
    // and succeed.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    const std::string before = test::ReadTextFile(IniPath());
    GraphAttr g;
    // Each of the three writers must report failure by returning 1.
    EXPECT_EQ(userData.Write(), 1);
    EXPECT_EQ(SaveGraphAttr(g), 1);
    EXPECT_EQ(SaveWindowPlacement({1, 2, 300, 400}), 1);
    EXPECT_NE(ProfileWriteError().find("is locked by another program"), std::string::npos);
    EXPECT_EQ(test::ReadTextFile(IniPath()), before);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    // The kernel releases the lock when the holder's descriptors close at its death, and waitpid
    // makes sure this has happened before the same three writes are tried again.
    EXPECT_EQ(userData.Write(), 0);
    EXPECT_EQ(SaveGraphAttr(g), 0);
    EXPECT_EQ(SaveWindowPlacement({1, 2, 300, 400}), 0);
    // The writers changed their own keys only; the model stored by someone else is still there.
    EXPECT_NE(test::ReadTextFile(IniPath()).find("Model0=Mine,a*x"), std::string::npos);
}

TEST(Preferences, OkStoresWritesAndSetsTheDegree) {
    // Menu item and button both start checked, so it shows below that accepting the dialog clears
    // the two of them.
    commandState.SetItemChecked(kCmdAutoGuess, true);
    commandState.SetButtonChecked(kCmdAutoGuess, true);
    PreferencesInput in = Fields(" 7", "6  ", "12", "0", "40000");  // tolerance 0 is accepted
    in.autoGuess = false;                                           // box 109 unchecked
    in.background = false;
    in.rankByAicc = true;
    const PreferencesOutcome out = ApplyPreferences(in);
    ASSERT_TRUE(out.accepted());
    EXPECT_FALSE(out.notWritten);
    EXPECT_EQ(userData.RankBy, 1);
    EXPECT_EQ(userData.MaxPolyDegree, 7);
    EXPECT_EQ(userData.DefPolyDegree, 6);
    EXPECT_EQ(userData.DivergeIterations, 12);
    EXPECT_EQ(userData.NonlinearTolerance, 0);
    EXPECT_EQ(userData.MaxIterations, 32767);  // five digits held at what the 16-bit field holds
    // The setting is the reverse of the box: automatic guessing switched off is stored as 1, which
    // is why the menu item and button are unchecked while InitGuess is 1.
    EXPECT_EQ(userData.InitGuess, 1);
    EXPECT_FALSE(commandState.ItemChecked(kCmdAutoGuess));
    EXPECT_FALSE(commandState.Button(kCmdAutoGuess).checked);
    EXPECT_EQ(userData.BackgroundProcess, 0);
    // The degree in use follows the new default at once, without a restart.
    EXPECT_EQ(polyDegree, 6);
    const std::string s = SettingsSection();
    EXPECT_EQ(GetPrivateProfileString(s, "InitGuess", "", IniPath()), "1");
    EXPECT_EQ(GetPrivateProfileString(s, "NonlinearTolerance", "", IniPath()), "0");
    EXPECT_EQ(GetPrivateProfileString(s, "MaxIterations", "", IniPath()), "32767");

    // The dialog opens again with what was stored.
    const PreferencesInput again = PreferencesFromSettings();
    EXPECT_EQ(again.maxPolyDegree, "7");
    EXPECT_EQ(again.tolerance, "0");
    EXPECT_FALSE(again.autoGuess);
    EXPECT_FALSE(again.background);
    EXPECT_TRUE(again.rankByAicc);
    EXPECT_EQ(GetPrivateProfileString(s, "RankBy", "", IniPath()), "1");
    // Clears the record first, so the values checked next can only come from the file.
    userData = UserData{};
    userData.Init();
    EXPECT_EQ(userData.InitGuess, 1);
    EXPECT_EQ(userData.DefPolyDegree, 6);
}

TEST(Preferences, ClassicAxesSetTheTickFormatOfNewGraphs) {
    PreferencesInput in = Fields("7", "6", "12", "0", "40");
    // The box is not stored as such: checked, it writes the scientific tick format, and cleared,
    // it goes back to the automatic one. PreferencesFromSettings works it out again from the
    // stored format.
    in.classicAxes = true;
    ASSERT_TRUE(ApplyPreferences(in).accepted());
    GraphAttr g;
    SetPlotDefaults(g);
    EXPECT_EQ(g.tickFormat, kTickScientific);
    EXPECT_TRUE(PreferencesFromSettings().classicAxes);
    in.classicAxes = false;
    ASSERT_TRUE(ApplyPreferences(in).accepted());
    SetPlotDefaults(g);
    EXPECT_EQ(g.tickFormat, kTickAuto);
    // A fixed format counts as classic and is kept while the box stays checked.
    WritePrivateProfileString("Plot Attributes", "TickFormat", "1", IniPath());
    in = PreferencesFromSettings();
    EXPECT_TRUE(in.classicAxes);
    // The box alone cannot tell fixed from scientific, so accepting it unchanged must leave the
    // stored 1 in place instead of writing the scientific format over it.
    ASSERT_TRUE(ApplyPreferences(in).accepted());
    SetPlotDefaults(g);
    EXPECT_EQ(g.tickFormat, kTickFixed);
}

TEST(Preferences, FieldsAreReadAsFarAsTheirLengthEmptyReadsZero) {
    // An empty tolerance reads 0 and is accepted; blanks around a number are allowed.
    ASSERT_TRUE(ApplyPreferences(Fields(" 8", "5 ", "3", "", "1000 ")).accepted());
    // Empty text counts as 0, and 0 is a valid tolerance. The same rule makes an empty degree fail
    // further down, because 0 lies below 3.
    EXPECT_EQ(userData.NonlinearTolerance, 0);
    EXPECT_EQ(userData.MaxIterations, 1000);
    ASSERT_TRUE(ApplyPreferences(Fields("8", "5", "3", " 2.5e-4  ", "1")).accepted());
    EXPECT_EQ(userData.NonlinearTolerance, static_cast<DATATYPE>(2.5e-4));
    // An empty degree reads 0, below the range.
    EXPECT_EQ(ApplyPreferences(Fields("", "4", "10", "0", "1")).stringId, 2);
    // Only the field's two characters count: "123" is 12.
    ASSERT_TRUE(ApplyPreferences(Fields("123", "4", "10", "0", "1")).accepted());
    // The third character is dropped before the range check; read in full, 123 would be refused as
    // above 19.
    EXPECT_EQ(userData.MaxPolyDegree, 12);
}

}  // namespace
}  // namespace velmora
