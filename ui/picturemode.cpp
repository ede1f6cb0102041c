/*
 * Makes the picture of one fit from the command line, without a window, by driving the program's
 * global state and model commands. RunPictureMode turns the arguments into a PictureArgs before Qt
 * starts, installs a PictureHost as the global host and calls Run. Run resets the globals, loads
 * settings, data and guesses in that order, and then starts the fit. Dialogs and graph windows
 * asked for on the way go to the host, which answers the dialogs and keeps the address of each
 * graph. Run copies the newest graph, lays the command line's choices over the copy and hands it
 * to WritePicture.
 */
#include "ui/picturemode.h"

#include <QApplication>
#include <QFontMetrics>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands/dialogpolicy.h"
#include "commands/document.h"
#include "commands/instanceinit.h"
#include "commands/modelcommands.h"
#include "commands/resetglobals.h"
#include "core/autoscale.h"
#include "core/catalogue.h"
#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/errorreport.h"
#include "core/examine.h"
#include "core/fits.h"
#include "core/gqueue.h"
#include "errors/error.h"
#include "files/settings.h"
#include "nonlin/nonlin.h"
#include "platform/host.h"
#include "platform/numbertext.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "ui/picture.h"
#include "ui/qtcanvas.h"
#include "usermodel/parser.h"
#include "usermodel/usermod.h"

namespace velmora {

namespace {

// Status 1 comes from the fit or a thrown ErrorInfo. Status 2 covers everything the caller can put
// right: arguments, settings file, expression, data file, a model the data does not allow, and an
// output that cannot be written.
constexpr int kExitOk = 0, kExitFailed = 1, kExitUsage = 2, kExitNotConverged = 4;

const char* const kUsage =
    "usage: velmora --picture FILE --model ID [--degree N] [--expr EXPR] [--guess A,B,...]\n"
    "               -o OUT.png|OUT.svg|OUT.pdf [--size WxH[mm|in]] [--dpi N] [--bw] [--settings FILE]\n"
    "               [--x-title TEXT] [--y-title TEXT] [--legend]\n"
    "               [--legend-corner auto|top-right|top-left|bottom-left|bottom-right]\n"
    "               [--ticks auto|classic|fixed[:N]|general]\n"
    "               [--csv] [--columns X,Y[,SIGMA]] [--no-error-bars]\n"
    "               [--curve-style solid|dashed|dotted|dash-dot|dash-dot-dot] [--band filled|lines|fill]\n"
    "               [--label-font [FAMILY][:POINTS]] [--title-font [FAMILY][:POINTS]]\n"
    "  writes the graph window's picture of the fit of model ID to the data of FILE\n";

// Returns the status so that a parser can print and leave in one statement, as in return
// Usage(...).
int Usage(const std::string& what) {
    std::fprintf(stderr, "velmora: %s\n%s", what.c_str(), kUsage);
    return kExitUsage;
}

// The counterpart of Usage without the usage text, for errors where the form of the command line
// was right.
int Fail(int status, const std::string& what) {
    std::fprintf(stderr, "velmora: %s\n", what.c_str());
    return status;
}

// Takes digits only, so a sign, a space or a decimal point is refused, and so is an empty string.
// The limit of 9 digits keeps the largest value, 999999999, below the int maximum of 2147483647,
// so std::stoi cannot throw. On failure v keeps its old value, which lets callers preset a
// default.
bool ParseInt(const std::string& s, int& v) {
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    v = std::stoi(s);
    return true;
}

// A host without windows: messages go to standard error, every dialog is answered once with its
// default (the guesses and the degree of the command line), again within the command with Cancel.
class PictureHost : public Host {
  public:
    std::vector<DATATYPE> guesses;
    int degree = 0;
    std::string expression;
    bool errorShown = false;
    // The graphs opened so far, by window id. The pointers are not owned: each graph must live
    // until Run has copied it.
    std::map<WindowId, GraphAttr*> windows;

    void beginCommand() { policy_.beginCommand(); }

    int messageBox(const std::string& caption, const std::string& text, unsigned style) override {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        errorShown = true;
        // A Yes/No box follows its default button: MB_YESNO alone gives IDYES, with MB_DEFBUTTON2
        // it gives IDNO. Boxes that offer a retry are answered with Cancel or Abort, so no message
        // can start a step over again without end.
        switch (style & MB_TYPEMASK) {
            case MB_YESNO:
            case MB_YESNOCANCEL:
                return (style & MB_DEFBUTTON2) ? IDNO : IDYES;
            case MB_RETRYCANCEL:
            case MB_OKCANCEL:
                return IDCANCEL;
            case MB_ABORTRETRYIGNORE:
                return IDABORT;
            default:
                return IDOK;
        }
    }
    void beep() override {}
    bool initialGuessDialog(GuessDialogBlock& block) override {
        // The retry offered after a shown error: Cancel, so a failure that repeats ends.
        if (policy_.shown("errorDialog") > 0) return false;
        if (!policy_.firstShowing("initialGuess")) return false;
        // Copies as many values as both sides have. Parameters without a value from the command
        // line keep what the block already holds, so without --guess the block goes back
        // unchanged.
        for (int i = 0; i < block.nParams && i < static_cast<int>(guesses.size()); ++i)
            block.guesses[i] = guesses[static_cast<std::size_t>(i)];
        return true;
    }
    void errorDialog(const std::string& text) override {
        policy_.noteShown("errorDialog");
        errorShown = true;
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    // A degree of 0 stands for no answer from the command line, and the current global polyDegree
    // is used instead. A second showing returns false before the answer is tried.
    bool polyDegreeDialog() override {
        return policy_.firstShowing("polyDegree") && AnswerPolyDegreeDialog(degree ? degree : polyDegree);
    }
    bool tensionDialog() override { return policy_.firstShowing("tension"); }
    // Puts the expression of the command line through the dialog's own begin and accept steps;
    // only a result of 0 counts as OK. The second showing is cancelled, so a refused expression is
    // not offered again.
    bool userModelDialog() override {
        if (!policy_.firstShowing("userModel")) return false;
        BeginUserModelDialog();
        return AcceptUserModel(expression) == 0;
    }
    bool fitscoutDialog(FitscoutChoice&) override { return false; }
    // Nothing is shown: the graph's address is noted under a new id. Ids start at 1 and only grow,
    // so they never meet the 0 that findGraphWindow returns for no window, and the last entry of
    // the map is the newest graph.
    WindowId openGraphWindow(GraphAttr& attr, const std::string&) override {
        windows[next_] = &attr;
        return next_++;
    }
    void raiseWindow(WindowId) override {}
    void closeWindow(WindowId id) override { windows.erase(id); }
    void redrawWindow(WindowId) override {}
    WindowId findGraphWindow(const std::string&) override { return 0; }
    void arrangeWindows(int) override {}
    void commandStateChanged() override {}
    void dataExamined(int, bool) override {}
    void rankingChanged() override {}
    void repaintStatusBar() override {}
    void showFitProgress(const FitProgress&) override {}
    bool grabText() override { return true; }
    void pumpEvents() override {}
    void pumpOneEvent() override {}
    void setWaitCursor(bool) override {}
    bool openInEditor(const std::string&) override { return false; }
    void showHelp(int) override {}

  private:
    DialogAnswerPolicy policy_;
    WindowId next_ = 1;
};

// The parsed command line. In curveStyle, band, ticks, tickDecimals and legendCorner, -1 means not
// given, because 0 is a real choice there (solid, filled, auto), and Run then leaves the graph's
// own value. The optional titles separate a missing option from an empty one: --x-title "" clears
// the title.
struct PictureArgs {
    std::string data, output, settings, expr, guess;
    int model = 0, degree = 0, dpi = 96;
    bool degreeGiven = false, bw = false, legend = false, noErrorBars = false;
    ReadOptions read;
    int curveStyle = -1, band = -1;
    std::optional<FontChoice> labelFont, titleFont;
    std::optional<std::string> xTitle, yTitle;
    int ticks = -1, tickDecimals = -1, legendCorner = -1;
    std::optional<QSize> size;
};

// Works in two passes. The first collects the options into a map and the second checks them, so
// their order on the command line does not matter even where one depends on another, as --size
// does on --dpi and --columns on --csv. The first error found is printed and returned.
int ParseArgs(int argc, char** argv, PictureArgs& a) {
    static const std::vector<std::string> valued = {"--picture",
                                                    "--model",
                                                    "--degree",
                                                    "--expr",
                                                    "--guess",
                                                    "-o",
                                                    "--size",
                                                    "--dpi",
                                                    "--settings",
                                                    "--x-title",
                                                    "--y-title",
                                                    "--ticks",
                                                    "--legend-corner",
                                                    "--columns",
                                                    "--curve-style",
                                                    "--band",
                                                    "--label-font",
                                                    "--title-font"};
    std::map<std::string, std::string> opt;
    for (int i = 1; i < argc; ++i) {
        const std::string s = argv[i];
        // The conditional picks the field that belongs to the switch and sets it to true. A switch
        // may be repeated, unlike the options with a value.
        if (s == "--bw" || s == "--legend" || s == "--no-error-bars" || s == "--csv") {
            (s == "--bw"       ? a.bw
             : s == "--legend" ? a.legend
             : s == "--csv"    ? a.read.csv
                               : a.noErrorBars) = true;
            continue;
        }
        if (std::find(valued.begin(), valued.end(), s) == valued.end())
            return Usage("unexpected argument " + s);
        // The next argument is taken as the value whatever it looks like, so a title may start
        // with a dash.
        if (i + 1 >= argc) return Usage(s + " needs a value");
        if (opt.count(s)) return Usage(s + " is given twice");
        opt[s] = argv[++i];
    }
    if (!opt.count("--picture")) return Usage("--picture needs a data file");
    if (!opt.count("--model")) return Usage("--picture needs --model ID");
    if (!opt.count("-o")) return Usage("--picture needs -o OUT.png, OUT.svg or OUT.pdf");
    a.data = opt["--picture"];
    a.output = opt["-o"];
    // Checked here so that a wrong extension is reported before any data is read or fitted.
    if (PictureFormatOf(QString::fromStdString(a.output)) == PictureFormat::kUnknown)
        return Usage("-o takes a file ending in .png, .svg or .pdf, not " + a.output);
    if (!ParseInt(opt["--model"], a.model) || a.model < kFirstModel || a.model > kLastModel)
        return Usage("--model takes a model id from 500 to 538, not " + opt["--model"]);
    if (opt.count("--degree")) {
        if (a.model != 502) return Usage("--degree applies to the polynomial, model 502");
        if (!ParseInt(opt["--degree"], a.degree))
            return Usage("--degree takes an integer, not " + opt["--degree"]);
        a.degreeGiven = true;
    }
    // The expression and the user model need each other: --expr with another model is an error,
    // and so is the user model without --expr.
    if (opt.count("--expr")) {
        if (a.model != kUserModelId) return Usage("--expr applies to the user model, model 533");
        a.expr = opt["--expr"];
        if (a.expr.size() > static_cast<std::size_t>(kMaxExpressionLength))
            return Usage("--expr takes at most " + std::to_string(kMaxExpressionLength) + " characters");
    } else if (a.model == kUserModelId) {
        return Usage("the user model needs --expr EXPR");
    }
    if (opt.count("--guess")) a.guess = opt["--guess"];
    // Must come before --size, which uses a.dpi to turn millimetres and inches into pixels.
    if (opt.count("--dpi")) {
        if (!ParseInt(opt["--dpi"], a.dpi) || a.dpi < kMinPictureDpi || a.dpi > kMaxPictureDpi)
            return Usage("--dpi takes " + std::to_string(kMinPictureDpi) + " to " +
                         std::to_string(kMaxPictureDpi) + ", not " + opt["--dpi"]);
    }
    if (opt.count("--size")) {
        // Pixels, or a size for the page of a paper in millimetres or inches at the resolution.
        std::string s = opt["--size"];
        // Pixels per millimetre or inch; it stays 0 for a size in pixels. For 160x100mm at 300 dpi
        // it is 300 / 25.4 = 11.811, and the picture becomes 1890 by 1181 pixels.
        double perUnit = 0;
        for (auto [suffix, inches] : {std::pair{"mm", 1 / 25.4}, {"in", 1.0}})
            if (s.size() > 2 && s.compare(s.size() - 2, 2, suffix) == 0) {
                perUnit = inches * a.dpi;
                s.resize(s.size() - 2);
            }
        // Both sides go through ParseInt, so they are whole numbers in every unit: 6x4in is
        // accepted, 6.5x4in is not.
        const std::size_t x = s.find('x');
        int w = 0, h = 0;
        if (x == std::string::npos || !ParseInt(s.substr(0, x), w) || !ParseInt(s.substr(x + 1), h))
            return Usage("--size takes WIDTHxHEIGHT in pixels, or with mm or in, not " + opt["--size"]);
        if (perUnit > 0) {
            w = static_cast<int>(std::lround(w * perUnit));
            h = static_cast<int>(std::lround(h * perUnit));
        }
        // The limits apply to the pixels after conversion. 10x8in passes at 600 dpi as 6000 by
        // 4800, but at 1200 dpi the width would be 12000 and the size is refused.
        if (w < kMinPictureSide || w > kMaxPictureSide || h < kMinPictureSide || h > kMaxPictureSide)
            return Usage("--size takes " + std::to_string(kMinPictureSide) + " to " +
                         std::to_string(kMaxPictureSide) + " pixels a side, not " + s);
        a.size = QSize(w, h);
    }
    if (opt.count("--legend-corner")) {
        const std::string& v = opt["--legend-corner"];
        // The position of a name is the value Run stores in the graph's legendCorner, so the order
        // here must match the meaning of that field.
        const char* const names[] = {"auto", "top-right", "top-left", "bottom-left", "bottom-right"};
        for (int k = 0; k < 5; ++k)
            if (v == names[k]) a.legendCorner = k;
        if (a.legendCorner < 0)
            return Usage(
                "--legend-corner takes auto, top-right, top-left, bottom-left or bottom-right, not " + v);
    }
    if (opt.count("--settings")) a.settings = opt["--settings"];
    for (const char* t : {"--x-title", "--y-title"}) {
        if (!opt.count(t)) continue;
        const std::string& v = opt[t];
        if (v.size() > kMaxAxisTitle)
            return Usage(std::string(t) + " takes at most " + std::to_string(kMaxAxisTitle) + " characters");
        // Refuses control characters, line breaks and tabs among them. The cast matters where char
        // is signed: the bytes of UTF-8 text from 0x80 up would otherwise be negative and fail the
        // test.
        for (char ch : v)
            if (static_cast<unsigned char>(ch) < 0x20)
                return Usage(std::string(t) + " takes one line of text");
        (std::strcmp(t, "--x-title") == 0 ? a.xTitle : a.yTitle) = v;
    }
    if (opt.count("--columns")) {
        // X,Y or X,Y,SIGMA: numbers from 1, or with --csv the header row's names. A σ column
        // weighs the fit and gives the points their error bars.
        const std::string& v = opt["--columns"];
        std::vector<std::string> parts;
        // Splits at each comma and keeps empty parts, so that 1,,3 and 1,2, both give three parts
        // and are then refused for the empty one.
        for (std::size_t from = 0;;) {
            const std::size_t comma = v.find(',', from);
            parts.push_back(v.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
        const std::string rule =
            "--columns takes X,Y or X,Y,SIGMA: column numbers from 1" +
            std::string(a.read.csv ? " or names of the header row" : " (names need --csv)") + ", not " + v;
        if (parts.size() != 2 && parts.size() != 3) return Usage(rule);
        int* numbers[3] = {&a.read.xColumn, &a.read.yColumn, &a.read.sigmaColumn};
        std::string* names[3] = {&a.read.xName, &a.read.yName, &a.read.sigmaName};
        for (std::size_t i = 0; i < parts.size(); ++i) {
            int n = 0;
            // A part that reads as a number from 1 is a column number even with --csv, so a header
            // made of digits, such as 2020, cannot be chosen by its name. Columns that are not
            // named keep the defaults of ReadOptions.
            if (ParseInt(parts[i], n) && n >= 1)
                *numbers[i] = n;
            else if (a.read.csv && !parts[i].empty())
                *names[i] = parts[i];
            else
                return Usage(rule);
        }
    }
    if (opt.count("--curve-style")) {
        const std::string& v = opt["--curve-style"];
        // As with the legend corner, the position is the value stored, here in the graph's
        // lineStyle.
        const char* const names[] = {"solid", "dashed", "dotted", "dash-dot", "dash-dot-dot"};
        for (int k = 0; k < 5; ++k)
            if (v == names[k]) a.curveStyle = k;
        if (a.curveStyle < 0)
            return Usage("--curve-style takes solid, dashed, dotted, dash-dot or dash-dot-dot, not " + v);
    }
    if (opt.count("--band")) {
        const std::string& v = opt["--band"];
        // kLastBandStyle bounds the loop below, so names needs an entry for each style up to it,
        // in the order of the style values.
        const char* const names[] = {"filled", "lines", "fill"};
        for (int k = 0; k <= kLastBandStyle; ++k)
            if (v == names[k]) a.band = k;
        if (a.band < 0) return Usage("--band takes filled, lines or fill, not " + v);
    }
    for (const char* f : {"--label-font", "--title-font"}) {
        if (!opt.count(f)) continue;
        // FAMILY, FAMILY:POINTS or :POINTS.
        const std::string& v = opt[f];
        FontChoice c;
        // The last colon separates the size: Serif:12 gives the family Serif and 12 points, :12 an
        // empty family and 12 points. Without a colon the whole text is the family and c.points
        // keeps its initial value. Serif: is refused, as no digits follow.
        const std::size_t colon = v.rfind(':');
        c.family = v.substr(0, colon);
        if (colon != std::string::npos && (!ParseInt(v.substr(colon + 1), c.points) ||
                                           c.points < kMinFontPoints || c.points > kMaxFontPoints))
            return Usage(std::string(f) + " takes FAMILY, FAMILY:POINTS or :POINTS with " +
                         std::to_string(kMinFontPoints) + " to " + std::to_string(kMaxFontPoints) +
                         " points, not " + v);
        if (c.family.size() > kMaxFontFamily)
            return Usage(std::string(f) + " takes a family of at most " + std::to_string(kMaxFontFamily) +
                         " characters");
        for (char ch : c.family)
            if (static_cast<unsigned char>(ch) < 0x20)
                return Usage(std::string(f) + " takes one line of text");
        (std::strcmp(f, "--label-font") == 0 ? a.labelFont : a.titleFont) = c;
    }
    if (opt.count("--ticks")) {
        const std::string& v = opt["--ticks"];
        if (v == "auto") {
            a.ticks = kTickAuto;
        } else if (v == "classic" || v == "sci") {
            // Also reached by sci, a second spelling that the usage text does not list.
            a.ticks = kTickScientific;
        } else if (v == "general") {
            a.ticks = kTickGeneral;
        } else if (v.rfind("fixed", 0) == 0) {
            a.ticks = kTickFixed;
            // Plain fixed leaves tickDecimals at -1, so the graph's own number of decimals stays;
            // fixed:3 sets 3. The test for the colon comes first and guarantees at least 6
            // characters, so substr(6) cannot throw.
            if (v.size() > 5 &&
                (v[5] != ':' || !ParseInt(v.substr(6), a.tickDecimals) || a.tickDecimals > kMaxTickDecimals))
                return Usage("--ticks fixed:N takes N from 0 to " + std::to_string(kMaxTickDecimals) +
                             ", not " + v);
        } else {
            return Usage("--ticks takes auto, classic, fixed, fixed:N or general, not " + v);
        }
    }
    return kExitOk;
}

// The guesses of --guess, checked against the model's parameter count.
int ParseGuesses(const PictureArgs& a, std::vector<DATATYPE>& out) {
    if (a.guess.empty()) return kExitOk;
    const CFParam p = ModelParam(a.model);
    if (p.kind != kKindNonlinear) return Usage("--guess applies to the nonlinear models and the user model");
    std::string_view rest = a.guess;
    for (;;) {
        const std::size_t comma = rest.find(',');
        DATATYPE v = 0;
        if (!ReadWholeNumber(rest.substr(0, comma), v))
            return Usage("--guess takes numbers separated by commas, not " + a.guess);
        out.push_back(v);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    // The user model's parameter count depends on its expression, so it is counted from the text;
    // the other models have theirs in the catalogue entry.
    const int wanted = a.model == kUserModelId ? NumberOfParams(a.expr) : p.nParams;
    if (static_cast<int>(out.size()) != wanted)
        return Usage("--guess needs " + std::to_string(wanted) + " values for " + p.name);
    // Switches the initial guesses on; PictureHost::initialGuessDialog then supplies the values
    // collected here.
    userData.InitGuess = 1;
    return kExitOk;
}

// The steps work on shared globals and their order matters: settings before the document, the
// document before the guesses, and the data examined before the model is looked up. Each failure
// returns at once, before a picture is written.
int Run(const PictureArgs& a, PictureHost& h) {
    ResetGlobals();
    // Read with the defaults when the file is missing; never created or written here.
    BuildIniPath(a.settings);
    // A settings file with a problem ends the run, so a picture is never drawn with defaults in
    // place of settings the caller named.
    if (const std::string why = ProfileFileProblem(IniPath()); !why.empty())
        return Fail(kExitUsage, "the settings file " + IniPath() + " " + why + ": it was not read");
    InstanceInit();
    historyFile.enabled = false;  // a picture leaves no iteration history behind
    if (!a.expr.empty() && CheckUserModelText(a.expr) != 0)
        return Fail(kExitUsage, "the expression " + a.expr + " does not verify");
    h.expression = a.expr;
    h.degree = a.degreeGiven ? a.degree : 0;
    // The document's settings are read as it opens; the guesses' switch comes after them.
    if (!OpenDocument(a.data, false, a.read)) return Fail(kExitUsage, "cannot read the data file " + a.data);
    if (int rc = ParseGuesses(a, h.guesses)) return rc;
    ExamineData();
    // Asked only after ExamineData, so that the answer fits the data just opened.
    if (commandState.ItemGrayed(a.model))
        return Fail(kExitUsage,
                    "model " + std::to_string(a.model) + " (" + ModelParam(a.model).name +
                        ") does not apply to this data set");
    h.beginCommand();
    // A command that returns 0 without opening a graph counts as a failure too. The test for an
    // empty map also protects the rbegin() below.
    if (DoModelCommand(a.model) != 0 || h.windows.empty())
        return Fail(kExitFailed,
                    "the fit of model " + std::to_string(a.model) + " failed: no picture written");
    // The map is ordered by id, so its last entry is the graph opened last. It is copied, and the
    // options below change only the copy.
    GraphAttr g = *h.windows.rbegin()->second;
    if (a.xTitle) g.xTitle = *a.xTitle;
    if (a.yTitle) g.yTitle = *a.yTitle;
    if (a.legend) g.showLegend = 1;
    if (a.legendCorner >= 0) g.legendCorner = static_cast<uint8_t>(a.legendCorner);
    if (a.tickDecimals >= 0) g.tickDecimals = static_cast<uint8_t>(a.tickDecimals);
    if (a.noErrorBars) g.showErrorBars = 0;
    if (a.curveStyle >= 0) g.lineStyle = static_cast<int16_t>(a.curveStyle);
    // Choosing a band style also turns the bands on, whatever the settings say.
    if (a.band >= 0) {
        g.showBands = 1;
        g.bandStyle = static_cast<uint8_t>(a.band);
    }
    // Family and size are replaced together, so :12 also empties the family name, and a family
    // alone also sets the points to the initial value of FontChoice.
    if (a.labelFont) {
        g.labelFont = a.labelFont->family;
        g.labelPoints = static_cast<uint8_t>(a.labelFont->points);
    }
    if (a.titleFont) {
        g.titleFont = a.titleFont->family;
        g.titlePoints = static_cast<uint8_t>(a.titleFont->points);
    }
    // When the format does not change, the graph keeps the extents it came with and is not scaled
    // again.
    if (a.ticks >= 0 && a.ticks != g.tickFormat) {
        // Round ticks and the classic ones choose their extents differently.
        g.tickFormat = static_cast<uint8_t>(a.ticks);
        AutoScale(g);
    }

    // The graph window's size as the desktop opens it.
    const QFontMetrics fm(GetMyFont());
    const int tm = fm.height();
    PictureRequest r;
    r.path = QString::fromStdString(a.output);
    // Without --size the picture grows with the font but has a lower limit. With a font height of
    // 16 and an average character width of 7 the width is max(529, 720, 560) = 720 and the height
    // max(300, 496) = 496.
    r.size = a.size.value_or(QSize(std::max({529, 45 * tm, 80 * AveCharWidth(fm)}), std::max(300, 31 * tm)));
    r.dpi = a.dpi;
    r.blackAndWhite = a.bw;
    const QString failure = WritePicture(g, r);
    if (!failure.isEmpty()) return Fail(kExitUsage, failure.toStdString());
    // A fit at the iteration limit is drawn, but it is no converged result.
    if (g.fitMessage.rfind("The iteration count of ", 0) == 0) {
        std::fprintf(stderr, "velmora: %s\n", g.fitMessage.c_str());
        return kExitNotConverged;
    }
    return kExitOk;
}

}  // namespace

bool IsPictureMode(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--picture") == 0) return true;
    return false;
}

int RunPictureMode(int argc, char** argv) {
    PictureArgs a;
    // Parsed before the application exists, so a usage error needs no Qt platform, and argv is
    // seen before QApplication takes out the options it knows itself.
    if (int rc = ParseArgs(argc, argv, a)) return rc;
    // No window is shown: the offscreen platform, whatever the session has.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The constructor chooses the platform plugin, so the variable above has to be set before this
    // line.
    QApplication app(argc, argv);
    PictureHost h;
    // Needed before Run, since the code it calls reaches dialogs and windows through this global.
    // It is cleared again below because h ends with this function.
    host = &h;
    int rc = kExitFailed;
    try {
        rc = Run(a, h);
    } catch (const ErrorInfo& e) {
        rc = Fail(kExitFailed, ErrorMessageText(e));
    }
    host = nullptr;
    return rc;
}

}  // namespace velmora
