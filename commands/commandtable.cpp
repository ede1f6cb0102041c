/*
 * Keeps the shell's menus, keys and toolbar as tables and works out which command a key press
 * sends. Small builders fill the nested menu entries, and the table accessors build their table on
 * first use and return the same const object afterwards. RouteMainKey searches the accelerators
 * and then the main window's keys; RouteGraphKey starts from that answer and lets the graph
 * window's own table override it while idle. Command numbers tie the tables together, so a number
 * changed in a menu has to change in the key and toolbar tables too. The remaining functions
 * supply status, help and About texts.
 */
#include "commands/commandtable.h"

#include <cstdio>

#include "core/resources.h"
#include "errors/types.h"

namespace velmora {

// A namespace-scope const has internal linkage by default; the extern declaration in the header is
// what lets other sources link to this one.
const char* const kProgramTitle = "Velmora 1.1";

namespace {

// The braces fill MenuEntry by position (kind, command, text, entries), so reordering its fields
// breaks these three builders.
MenuEntry Item(int command, const char* text) {
    return {MenuEntry::kItem, command, text, {}};
}
MenuEntry Separator() {
    return {MenuEntry::kSeparator, 0, "", {}};
}
// The command field carries the help number here, and 0 means the popup has none. The entries are
// taken by value and moved in, so a nested list is not copied again at this step.
MenuEntry Popup(const char* text, std::vector<MenuEntry> entries, int help = 0) {
    return {MenuEntry::kPopup, help, text, std::move(entries)};
}

// Positions matter as well as numbers: in "&Apply Fit" three items and a separator take positions
// 0 to 3, so the family popups land on 4 to 9, where ApplyFitPopupHelp expects them. The key after
// "\t" is only text; the binding itself is in Accelerators or MainWindowKeys, and both places must
// agree.
std::vector<MenuEntry> BuildMainMenu() {
    return {
        Popup("&File",
              {Item(499, "&New"),
               Item(498, "&Open..."),
               Item(460, "&Import..."),
               Item(497, "&Save"),
               Item(496, "Save &as..."),
               Item(495, "&Export..."),
               Item(494, "Pre&ferences..."),
               Item(493, "&AutoGuess Enabled"),
               Separator(),
               Item(492, "&Print..."),
               Item(491, "P&rint setup..."),
               Separator(),
               Item(490, "E&xit")}),
        Popup("&Edit",
              {Item(485, "&Undo\tCtrl+Z"),
               Item(489, "&Cut\tCtrl+X"),
               Item(488, "&Copy\tCtrl+C"),
               Item(487, "&Paste\tCtrl+V"),
               Item(461, "Paste P&oints..."),
               Item(486, "C&lear\tCtrl+Del"),
               Item(484, "&Select All\tCtrl+A"),
               Item(483, "Cut Last &Row")}),
        Popup("&Data",
              {Item(521, "P&lot...\tCtrl+P"),
               Item(480, "&Sort"),
               Item(481, "Re&examine"),
               Item(466, "C&lear Curvefits"),
               Item(479, "S&cale/Translate..."),
               Item(467, "&Prune Outliers..."),
               Item(468, "&Information..."),
               Item(482, "&Calculate Groups..."),
               Separator(),
               Item(478, "Fit&scout...\tCtrl+F")}),
        Popup("&Interpolate",
              {Item(503, "Polynomial &Interpolation..."),
               Item(513, "&Linear Spline..."),
               Item(520, "&Quadratic Spline..."),
               Item(510, "&Cubic Spline..."),
               Item(511, "&Tension Spline...")}),
        Popup("&Apply Fit",
              {Item(500, "&Linear..."),
               Item(501, "&Quadratic..."),
               Item(502, "nth Order &Polynomial..."),
               Separator(),
               Popup("&Exponential Family",
                     {Item(504, "&Exponential..."),
                      Item(522, "Modified Exponential..."),
                      Item(512, "&Logarithm..."),
                      Item(508, "Reciprocal Log..."),
                      Item(516, "&Vapor Pressure Model...")},
                     304),
               Popup("P&ower Law Family",
                     {Item(505, "Power..."),
                      Item(524, "Modified Power..."),
                      Item(525, "Geometric..."),
                      Item(526, "Modified Geometric ..."),
                      Item(519, "Root..."),
                      Item(514, "Hoerl Model..."),
                      Item(527, "Modified Hoerl Model...")},
                     305),
               Popup("&Yield-Density Models",
                     {Item(523, "&Reciprocal..."),
                      Item(534, "Reciprocal &Quadratic..."),
                      Item(535, "Bleasdale Model..."),
                      Item(536, "Harris Model...")},
                     306),
               Popup("&Growth Models",
                     {Item(506, "&Saturation-Growth Rate..."),
                      Item(507, "&Exponential Association (2)..."),
                      Item(538, "Exponential Association (&3)...")},
                     307),
               Popup("&Sigmoidal Models",
                     {Item(517, "&Gompertz Relation..."),
                      Item(528, "&Logistic Model..."),
                      Item(530, "&Richards Model..."),
                      Item(531, "&MMF Model..."),
                      Item(532, "&Weibull Model...")},
                     308),
               Popup("&Miscellaneous",
                     {Item(518, "&Hyperbolic..."),
                      Item(529, "&Sinusoidal..."),
                      Item(509, "Heat &Capacity..."),
                      Item(515, "&Gaussian Model.."),
                      Item(537, "&Rational Function...")},
                     309),
               Separator(),
               Item(533, "&User Model...")}),
        Popup("E&xtras", {Item(464, "&History File..."), Item(465, "Edit Current File..")}),
        Popup("&Window",
              {Item(471, "&Tile"),
               Item(477, "&Cascade"),
               Separator(),
               Item(473, "Re&fresh All"),
               Item(472, "&Restore all"),
               Item(474, "&Minimize All"),
               Item(476, "C&lose All")}),
        Popup("&Help",
              {Item(470, "&Help\tF1"),
               Item(463, "&Keyword Search\tF2"),
               Item(475, "How to &Use Help"),
               Item(469, "&About...")}),
    };
}

// Shift is false, so Ctrl+Shift with the same letter does not match. The letter must be upper case
// because SameKey compares characters exactly.
KeyBinding Ctrl(char c, int command) {
    return {Key::kChar, c, true, false, command};
}

}  // namespace

// The static local is built on the first call and lives until the program ends, so callers may
// keep the reference.
const std::vector<MenuEntry>& MainMenu() {
    static const std::vector<MenuEntry> menu = BuildMainMenu();
    return menu;
}

// The root is itself a popup with help number 0. Its items use GraphCommand numbers, which are
// meant for the graph window and not for the main dispatcher.
const MenuEntry& GraphMenu() {
    static const MenuEntry menu = Popup("Graphing Menu",
                                        {Item(kGraphFindMain, "&Find Main Window"),
                                         Item(kGraphScaling, "Graph &Scaling..."),
                                         Item(kGraphAttributes, "Graph &Attributes..."),
                                         Item(kGraphInformation, "&Information..."),
                                         Item(kGraphTable, "Generate &Table..."),
                                         Item(kGraphResiduals, "&Residuals"),
                                         Item(kGraphConfidenceBands, "Confidence &Bands"),
                                         Item(kGraphQuickCalc, "&QuickCalc..."),
                                         Item(kGraphAnalyze, "Ana&lyze..."),
                                         Item(kGraphCopy, "&Copy"),
                                         Item(kGraphPrint, "&Print..."),
                                         Item(kGraphPrintPreview, "Print Pre&view..."),
                                         Item(kGraphSavePicture, "Save Pict&ure..."),
                                         Item(kGraphClose, "Close/E&xit"),
                                         Item(kGraphHelp, "&Help...")});
    return menu;
}

// Ctrl+E and Ctrl+F both send 478. Ctrl+S and Ctrl+O send the stop commands 299 and 298, not the
// File menu's Save (497) and Open (498).
const std::vector<KeyBinding>& Accelerators() {
    static const std::vector<KeyBinding> table = {
        Ctrl('V', 487),
        Ctrl('E', 478),
        Ctrl('C', 488),
        Ctrl('X', 489),
        Ctrl('Z', 485),
        Ctrl('A', 484),
        Ctrl('P', 521),
        Ctrl('F', 478),
        Ctrl('S', 299),
        Ctrl('O', 298),
        {Key::kDelete, 0, true, false, 486},
    };
    return table;
}

// The two Esc rows differ only in Shift: plain Esc sends 298 and Shift+Esc sends 299. They stay
// distinct because SameKey compares Shift for this key.
const std::vector<KeyBinding>& MainWindowKeys() {
    static const std::vector<KeyBinding> table = {
        {Key::kF1, 0, false, false, 470},
        {Key::kF2, 0, false, false, 463},
        {Key::kEscape, 0, false, false, 298},
        {Key::kEscape, 0, false, true, 299},
    };
    return table;
}

// The action says how to read a row: kCommand rows carry a GraphCommand, the others carry 0.
// Shift+A without Ctrl autoscales, while Ctrl+A opens the attributes, so the two rows for the
// letter A do not collide.
const std::vector<GraphKeyBinding>& GraphWindowKeys() {
    using A = GraphKeyAction;
    static const std::vector<GraphKeyBinding> table = {
        {{Key::kLeft, 0, false, false, 0}, A::kPan},
        {{Key::kRight, 0, false, false, 0}, A::kPan},
        {{Key::kUp, 0, false, false, 0}, A::kPan},
        {{Key::kDown, 0, false, false, 0}, A::kPan},
        {{Key::kChar, 'A', false, true, 0}, A::kAutoScale},
        {Ctrl('A', kGraphAttributes), A::kCommand},
        {Ctrl('S', kGraphScaling), A::kCommand},
        {Ctrl('I', kGraphInformation), A::kCommand},
        {Ctrl('T', kGraphTable), A::kCommand},
        {Ctrl('Q', kGraphQuickCalc), A::kCommand},
        {Ctrl('L', kGraphAnalyze), A::kCommand},
        {Ctrl('C', kGraphCopy), A::kCommand},
        {Ctrl('P', kGraphPrint), A::kCommand},
        {Ctrl('X', kGraphClose), A::kCommand},
        {Ctrl('W', kGraphFindMain), A::kCommand},
        {Ctrl('H', kGraphHelp), A::kCommand},
        {{Key::kF1, 0, false, false, kGraphHelp}, A::kCommand},
        {Ctrl('M', 0), A::kMenu},
    };
    return table;
}

namespace {

// The command is left out of the comparison, so a pressed key needs none filled in. Ctrl is
// compared before the arrow exception: Shift+Left matches the Left row, Ctrl+Left does not. The
// character counts only for kChar, since named keys are told apart by key alone.
bool SameKey(const KeyBinding& a, const KeyBinding& b) {
    if (a.key != b.key || a.ctrl != b.ctrl) return false;
    // Shift matters for letters and Esc; the arrows pan with or without it.
    if (a.key == Key::kLeft || a.key == Key::kRight || a.key == Key::kUp || a.key == Key::kDown) return true;
    return a.shift == b.shift && (a.key != Key::kChar || a.ch == b.ch);
}

// RouteGraphKey uses this to filter the main window's answer while busy, so a further stop command
// must be added here to work from a graph window.
bool IsStopCommand(int command) {
    return command == 298 || command == 299;
}

}  // namespace

// The first match wins and accelerators are searched first, so a key listed in both tables would
// take its accelerator command. A result of 0 means that no command is to be sent.
int RouteMainKey(const KeyBinding& pressed, bool busy) {
    for (const KeyBinding& k : Accelerators())
        if (SameKey(k, pressed)) return k.command;
    for (const KeyBinding& k : MainWindowKeys())
        if (SameKey(k, pressed)) {
            // This covers both Esc rows. Ctrl+O and Ctrl+S are found in the accelerators above, so
            // they return 298 and 299 even while idle.
            if (k.key == Key::kEscape && !busy) return 0;  // Esc while idle does nothing
            return k.command;
        }
    return 0;
}

// The same key can go two ways: Ctrl+S gives graphCommand 102 (kGraphScaling) while idle, but
// mainCommand 299 while busy. Ctrl+C while busy resolves to 488, which is no stop command, so the
// route comes back empty.
KeyRoute RouteGraphKey(const KeyBinding& pressed, bool busy) {
    KeyRoute r;
    const int main = RouteMainKey(pressed, busy);
    if (busy) {
        // While a fit runs only the stop keys act, from every window.
        if (IsStopCommand(main)) r.mainCommand = main;
        return r;
    }
    for (const GraphKeyBinding& g : GraphWindowKeys())
        if (SameKey(g.key, pressed)) {
            // Needed beside the command, because pan, autoscale and menu rows match with command 0
            // and would otherwise look like no match.
            r.graphKey = true;
            r.graphCommand = g.key.command;
            r.graphAction = g.action;
            return r;
        }
    // The graph has no row for this key, so the main window's answer stands: Ctrl+V gives 487, and
    // an unknown key leaves 0.
    r.mainCommand = main;
    return r;
}

// Fields are image, command and style. Separators have image 0, which is also the image of button
// 489, so style has to be checked before the image is used. The highest image index is 16, within
// kToolbarImages.
const std::vector<ToolbarEntry>& ToolbarButtons() {
    static const std::vector<ToolbarEntry> table = {
        {3, 499, 0},  {4, 498, 0}, {5, 497, 0}, {6, 492, 0},  {0, 0, 1},    {0, 489, 0},  {1, 488, 0},
        {2, 487, 0},  {0, 0, 1},   {9, 500, 0}, {10, 501, 0}, {11, 502, 0}, {14, 533, 0}, {12, 478, 0},
        {13, 493, 2}, {0, 0, 1},   {7, 470, 0}, {0, 0, 1},    {15, 299, 0}, {16, 298, 0},
    };
    return table;
}

// Holds the command of every toolbar button except the stop buttons 299 and 298. A new button that
// must not work during a fit has to be added here as well.
const std::vector<int>& ToolbarBusyDisabled() {
    static const std::vector<int> list = {
        498, 499, 470, 489, 488, 487, 497, 492, 478, 500, 501, 502, 533, 493};
    return list;
}

// Number 0 skips the lookup, and an empty result from ProgramString falls back to the title, so
// the status line is not left blank.
std::string StatusText(int n) {
    std::string s = n == 0 ? std::string() : ProgramString(n);
    if (s.empty()) return kProgramTitle;
    if (s.size() > 54) s.resize(54);  // 55 bytes with the terminator
    return s;
}

// Positions count from 0 and include separators: position 4 gives 304, the Exponential Family
// popup's number, and position 9 gives 309. Moving entries in "&Apply Fit" requires changing this
// range.
int ApplyFitPopupHelp(int position) {
    return position >= 4 && position <= 9 ? 300 + position : 0;
}

std::string AboutCaption() {
    // The first operand must be a std::string, because two character pointers cannot be added.
    return std::string("About ") + kProgramTitle;
}

// The loaded text is cut to 299 bytes before the suffix is added, so the precision note is kept
// whole. That note follows from the size of DATATYPE, fixed when the program is compiled.
std::string AboutVersionText() {
    std::string s = LoadString(10000);
    if (s.size() > 299) s.resize(299);
    return s + "  (" + (sizeof(DATATYPE) == sizeof(float) ? "Single-precision" : "Double-precision") + ")";
}

std::string AboutMemoryText(long bytes) {
    // Large enough for a 64-bit long: at most 20 characters for the number, 6 for " bytes" and the
    // terminator make 27.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld bytes", bytes);
    return buf;
}

// Every machine this program runs on has a floating-point unit.
std::string AboutCoprocessorText() {
    return "Math coprocessor detected.";
}

}  // namespace velmora
