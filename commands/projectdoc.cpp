/*
 * Turns the live document into a Project record and back, and runs the save and open commands
 * around that. Capturing copies the points, fits, ranking and windows out of shared state such as
 * curveFit, fitDone and graphQueue. Opening first checks the record against scratch objects, then
 * resets the document, restores the fits and opens the windows over them. Nonlinear and user-model
 * fits get their stored coefficients back, while the others are computed again from the points.
 * The fits must come before the windows, because a window whose model has no fit is left out.
 */
#include "commands/projectdoc.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <type_traits>

#include "commands/document.h"
#include "commands/fitgraphs.h"
#include "core/bestfit.h"
#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/examine.h"
#include "core/fitpoints.h"
#include "core/fits.h"
#include "core/fitstate.h"
#include "core/gqueue.h"
#include "core/graphattr.h"
#include "errors/error.h"
#include "errors/scopeguard.h"
#include "files/samefile.h"
#include "files/settings.h"
#include "platform/numbertext.h"
#include "platform/paths.h"
#include "platform/replacefile.h"
#include "usermodel/usermod.h"

namespace velmora {

namespace {

// Tells which built-in fits take their stored coefficients back instead of being computed again.
// The user model is treated the same way, but callers test for 533 themselves.
bool Restorable(const CFParam& p) {
    return p.kind == kKindNonlinear;
}

// The model's parameter count for a project fit (the user model's from the project's own text).
int ParamCountFor(const ProjectFit& f) {
    // The count comes from the project's expression because currentUserModel still holds the open
    // document's expression while the project is being checked.
    if (f.id == 533) return NumberOfParams(f.expression);
    return ModelParam(f.id).nParams;
}

// ---- a window's attributes -----------------------------------------------------------------

// A whole-number attribute: its key, its range and the field it is.
struct IntKey {
    const char* key;
    // Both ends are allowed values: ReadLong refuses only what lies below lo or above hi.
    long lo, hi;
    // Plain function pointers over long let one table cover members of different types.
    long (*get)(const GraphAttr&);
    void (*set)(GraphAttr&, long);
};

template <auto Member>
long GetField(const GraphAttr& g) {
    return static_cast<long>(g.*Member);
}
// The cast narrows to the member's own type without a check, so the value must have passed the
// key's range first: a field one byte wide would turn 256 into 0.
template <auto Member>
void SetField(GraphAttr& g, long v) {
    g.*Member = static_cast<std::remove_reference_t<decltype(g.*Member)>>(v);
}
// Both accessors come from the same member, so a table entry cannot read one field and write
// another.
template <auto Member>
constexpr IntKey Int(const char* key, long lo, long hi) {
    return {key, lo, hi, &GetField<Member>, &SetField<Member>};
}

constexpr long kColour = 0xFFFFFF;
constexpr long kByte = 255;

// The look under the settings' names, in their order (a field added to GraphAttr gets its key here).
const IntKey kLookKeys[] = {
    Int<&GraphAttr::foreground>("Foreground", 0, kColour),
    Int<&GraphAttr::background>("Background", 0, kColour),
    Int<&GraphAttr::windowFill>("WindowFill", 0, kColour),
    Int<&GraphAttr::dataPointColor>("DataPointColor", 0, kColour),
    Int<&GraphAttr::gridColor>("GridColor", 0, kColour),
    Int<&GraphAttr::lineColor>("LineColor", 0, kColour),
    Int<&GraphAttr::ptFillColor>("PtFillColor", 0, kColour),
    Int<&GraphAttr::pointSize>("PointSize", 0, kByte),
    Int<&GraphAttr::showXGrid>("ShowXGrid", 0, 1),
    Int<&GraphAttr::showYGrid>("ShowYGrid", 0, 1),
    Int<&GraphAttr::lineWidth>("LineWidth", 0, kByte),
    Int<&GraphAttr::lineStyle>("LineStyle", 0, 6),
    Int<&GraphAttr::majorTickLength>("MajorTickLength", 0, kByte),
    Int<&GraphAttr::minorTickLength>("MinorTickLength", 0, kByte),
    Int<&GraphAttr::granularity>("Granularity", 1, kByte),
    Int<&GraphAttr::showDataPoints>("ShowDataPoints", 0, 1),
    Int<&GraphAttr::logX>("LogX", 20, 21),
    Int<&GraphAttr::logY>("LogY", 24, 25),
    Int<&GraphAttr::ptType>("PtType", 1, 5),
    Int<&GraphAttr::ptFill>("PtFill", 0, 1),
    Int<&GraphAttr::showLegend>("ShowLegend", 0, 1),
    Int<&GraphAttr::legendCorner>("LegendCorner", 0, 4),
    Int<&GraphAttr::tickFormat>("TickFormat", kTickScientific, kTickAuto),
    Int<&GraphAttr::tickDecimals>("TickDecimals", 0, kMaxTickDecimals),
    Int<&GraphAttr::showErrorBars>("ShowErrorBars", 0, 1),
    Int<&GraphAttr::bandStyle>("BandStyle", 0, kLastBandStyle),
    Int<&GraphAttr::labelPoints>("LabelPoints", 0, kMaxFontPoints),
    Int<&GraphAttr::titlePoints>("TitlePoints", 0, kMaxFontPoints),
};
// These stand apart from the look so that WindowAttributes can write them after the scaling
// numbers; ApplyWindowAttributes searches both tables.
const IntKey kMinorTickKeys[] = {
    Int<&GraphAttr::xMinorTicks>("XMinorTicks", 0, kByte),
    Int<&GraphAttr::yMinorTicks>("YMinorTicks", 0, kByte),
};

// A real-valued attribute. It has no range of its own: a value is refused only when
// ReadWholeNumber does not accept it.
struct NumberKey {
    const char* key;
    DATATYPE GraphAttr::*member;
};
const NumberKey kScalingKeys[] = {
    {"XMin", &GraphAttr::xMin},
    {"XMax", &GraphAttr::xMax},
    {"YMin", &GraphAttr::yMin},
    {"YMax", &GraphAttr::yMax},
    {"XTickStep", &GraphAttr::xTickStep},
    {"YTickStep", &GraphAttr::yTickStep},
};

// A title or a font family as the painter takes it: one line of at most max bytes.
bool ValidTitle(const std::string& t, std::size_t max = kMaxAxisTitle) {
    // The limit counts bytes, not characters, so a two-byte UTF-8 letter uses two of them.
    if (t.size() > max) return false;
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would otherwise be
    // negative, compare below 0x20 and be refused as a control character.
    return std::none_of(
        t.begin(), t.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f; });
}

// Accepts an optional minus sign followed by decimal digits; a plus sign, a blank or a decimal
// point is refused, and out keeps its value on failure. For "-12", i starts at 1, v becomes 1 and
// then 12, and the sign is applied before the range is tested.
bool ReadLong(const std::string& text, long lo, long hi, long& out) {
    if (text.empty() || text.size() > 12) return false;
    std::size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) return false;
    long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    if (text[0] == '-') v = -v;
    if (v < lo || v > hi) return false;
    out = v;
    return true;
}

// Files larger than this are refused before they are read (the JSON reader's own bound).
constexpr std::uintmax_t kMaxProjectBytes = std::uintmax_t{256} << 20;

// Every window of p opened again over the fits just restored, in p's order.
void RestoreWindows(const Project& p, std::vector<std::string>& warnings) {
    // The polynomial's title is built from polyDegree, so the loop borrows that setting. The guard
    // gives the user's degree back on each way out, the early break included.
    const uint8_t savedDegree = polyDegree;
    ScopeExit restore([&] { polyDegree = savedDegree; });
    for (std::size_t i = 0; i < p.windows.size(); ++i) {
        const ProjectWindow& pw = p.windows[i];
        const std::string name =
            "the graph window " + std::to_string(i + 1) + " (model " + std::to_string(pw.model) + ")";
        // For most models this is just a mark that a fit exists, but for 502 it is the degree
        // itself, which is why it can be assigned to polyDegree further down.
        const uint8_t done = fitDone[pw.model - kFirstModel];
        if (!done) {
            warnings.push_back("The project holds no fit for " + name + ", which was left out.");
            continue;
        }
        if (pw.residuals && !FitColumnsOffered(pw.model)) {
            warnings.push_back("Model " + std::to_string(pw.model) + " has no residual graph; " + name +
                               " was left out.");
            continue;
        }
        auto attr = std::make_unique<GraphAttr>();
        // The defaults go in first, so an attribute the project does not mention keeps a usable
        // value.
        SetPlotDefaults(*attr);
        std::string why;
        std::vector<std::string> ignored;  // noted when the project was checked
        // The result is not tested because OpenProjectDocument has already applied the same
        // attributes to a scratch record and refused the project if one failed.
        ApplyWindowAttributes(pw.attributes, *attr, why, ignored);
        attr->modelId = static_cast<int16_t>(pw.model);
        attr->kind = pw.residuals ? GraphKind::kResiduals : GraphKind::kCurve;
        // Bands belong to curve windows only: a residual window gets 0 here even when the project
        // asks for them.
        attr->showBands = pw.bands && !pw.residuals && FitColumnsOffered(pw.model) ? 1 : 0;
        // The project keeps the message with the fit, while the program keeps it with the window,
        // so it is brought over here and cut to the capacity of the field.
        for (const ProjectFit& f : p.fits)
            if (f.id == pw.model) attr->fitMessage = f.message.substr(0, kFitMessageCapacity);
        if (pw.model == 502) polyDegree = done;  // the polynomial's title names its degree
        const std::string title = pw.residuals ? ResidualWindowTitle(pw.model) : GraphWindowTitle(pw.model);
        // The window has to exist before its queue entry, because the queue files the attributes
        // under the window's id.
        const WindowId w = host->openGraphWindow(*attr, title);
        if (!w) {
            warnings.push_back("The program could not open " + name + ".");
            continue;
        }
        attr->hwnd = w;
        // The queue takes over the attributes. If it refuses them, the window just opened must be
        // closed, or it would stay on screen with no entry behind it. Windows inserted earlier in
        // the loop remain.
        if (graphQueue.Insert(w, std::move(attr)) != 0) {
            host->closeWindow(w);
            break;  // the queue is full; its message was shown
        }
        curveFit.memoryUsed += static_cast<int32_t>(sizeof(GraphAttr));
        // The four numbers are x, y, width and height, in the order CaptureProject stores them.
        // Without them the window stays where the host put it.
        if (pw.geometry)
            host->placeWindow(w,
                              {(*pw.geometry)[0], (*pw.geometry)[1], (*pw.geometry)[2], (*pw.geometry)[3]});
    }
}

}  // namespace

// Gives a window's attributes as key and text pairs. Each key must also be known to
// ApplyWindowAttributes, otherwise a saved value comes back only as a warning.
std::vector<std::pair<std::string, std::string>> WindowAttributes(const GraphAttr& g) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const IntKey& k : kLookKeys) out.emplace_back(k.key, std::to_string(k.get(g)));
    out.emplace_back("XTitle", g.xTitle);
    out.emplace_back("YTitle", g.yTitle);
    out.emplace_back("LabelFont", g.labelFont);
    out.emplace_back("TitleFont", g.titleFont);
    for (const NumberKey& k : kScalingKeys) out.emplace_back(k.key, FormatNumber(g.*k.member));
    for (const IntKey& k : kMinorTickKeys) out.emplace_back(k.key, std::to_string(k.get(g)));
    return out;
}

// Writes each value into g as soon as it is accepted, so after a false return g already holds the
// attributes that came before the refused one. Use a scratch record where that matters. When a key
// occurs twice, the later value stands.
bool ApplyWindowAttributes(const std::vector<std::pair<std::string, std::string>>& attributes,
                           GraphAttr& g,
                           std::string& error,
                           std::vector<std::string>& warnings) {
    for (const auto& attribute : attributes) {
        // Named references: not every compiler lets a lambda capture a structured binding.
        const std::string& key = attribute.first;
        const std::string& value = attribute.second;
        // Returning false from the lambda lets each check set the error and leave the function in
        // one statement.
        auto refuse = [&](const std::string& what) {
            error = "the attribute \"" + key + "\" " + what;
            return false;
        };
        const IntKey* found = nullptr;
        for (const IntKey& k : kLookKeys)
            if (key == k.key) found = &k;
        for (const IntKey& k : kMinorTickKeys)
            if (key == k.key) found = &k;
        if (found) {
            long v = 0;
            if (!ReadLong(value, found->lo, found->hi, v))
                return refuse("must be a whole number from " + std::to_string(found->lo) + " to " +
                              std::to_string(found->hi));
            // A font size is the default (0) or one the painter takes.
            if ((key == "LabelPoints" || key == "TitlePoints") && v > 0 && v < kMinFontPoints)
                return refuse("must be 0 or from " + std::to_string(kMinFontPoints) + " to " +
                              std::to_string(kMaxFontPoints));
            found->set(g, v);
            continue;
        }
        if (key == "XTitle" || key == "YTitle") {
            if (!ValidTitle(value))
                return refuse("must be one line of at most " + std::to_string(kMaxAxisTitle) + " bytes");
            (key == "XTitle" ? g.xTitle : g.yTitle) = value;
            continue;
        }
        if (key == "LabelFont" || key == "TitleFont") {
            if (!ValidTitle(value, kMaxFontFamily))
                return refuse("must be one line of at most " + std::to_string(kMaxFontFamily) + " bytes");
            (key == "LabelFont" ? g.labelFont : g.titleFont) = value;
            continue;
        }
        // The flag is needed because a continue inside the key loop moves on to the next key, not
        // to the next attribute.
        bool scaling = false;
        for (const NumberKey& k : kScalingKeys) {
            if (key != k.key) continue;
            scaling = true;
            DATATYPE v = 0;
            if (!ReadWholeNumber(value, v)) return refuse("must be a number the program can hold");
            g.*k.member = v;
        }
        // An unknown key is a warning and not an error, so a project carrying additional
        // attributes still opens.
        if (!scaling)
            warnings.push_back("the attribute \"" + key + "\" is not known to this version and was ignored");
    }
    return true;
}

Project CaptureProject() {
    Project p;
    p.title = curveFit.title;
    const bool weighted = curveFit.weighted();
    for (int i = 0; i < curveFit.nPoints; ++i) {
        ProjectPoint pt{curveFit.x()[i], curveFit.y()[i], std::nullopt};
        // Either all points carry a σ or none does; OpenProjectDocument relies on this when it
        // looks at the first point alone.
        if (weighted) pt.sigma = curveFit.sigma[static_cast<std::size_t>(i)];
        p.points.push_back(pt);
    }
    p.excluded = ExcludedPointNumbers(curveFit);
    if (curveFit.fitRange.Set()) {
        // An end that is not set stays empty, so a range open on one side is saved as such.
        const auto end = [](const std::optional<DATATYPE>& v) {
            return v ? std::optional<double>(static_cast<double>(*v)) : std::nullopt;
        };
        p.range = std::pair{end(curveFit.fitRange.lo), end(curveFit.fitRange.hi)};
    }
    for (int id = kFirstModel; id <= kLastModel; ++id) {
        const uint8_t done = fitDone[id - kFirstModel];
        if (!done) continue;
        const CFParam m = ModelParam(id);
        ProjectFit f;
        f.id = id;
        // The stored mark of the polynomial is its degree: a fitted cubic has 3 here.
        if (id == 502) f.degree = done;
        if (id == 511) f.tension = curveFit.tension;
        if (id == 533) f.expression = currentUserModel.expression;
        // Interpolations store no coefficients, since opening computes them again from the points.
        if (m.kind != kKindInterpolation && m.coef) {
            f.coefficients.assign(m.coef, m.coef + m.nParams);
            // Bit j stands for parameter j: with three parameters, a mask of 5 gives true, false,
            // true. When nothing is held the list stays empty, which opening reads as all
            // parameters free.
            const uint32_t held = fitFixed[id - kFirstModel];
            if (held)
                for (int j = 0; j < m.nParams; ++j) f.fixed.push_back((held >> j) & 1u);
            // The limits, an infinite end written as open.
            for (const auto& [lo, hi] : fitBounds[id - kFirstModel])
                f.bounds.push_back({std::isfinite(lo) ? std::optional<double>(lo) : std::nullopt,
                                    std::isfinite(hi) ? std::optional<double>(hi) : std::nullopt});
        }
        if (m.stats) {
            f.S = m.stats[0];
            f.r = m.stats[1];
            f.sdev = m.stats[2];
        }
        f.iterations = fitIterationCounts[id - kFirstModel];
        f.status = m.kind == kKindInterpolation ? "interpolated"
                   : m.kind == kKindDirect      ? "solved"
                                                : "converged";
        // The message lives in the graph window, so a fit with no window open is saved without
        // one.
        if (const GraphAttr* g = graphQueue.Find(graphQueue.FindModel(id))) f.message = g->fitMessage;
        p.fits.push_back(std::move(f));
    }
    p.rankBy = userData.RankBy == kRankByAICc ? "aicc" : "score";
    // The order is recorded as it stands now. OpenProjectDocument does not read it back but has
    // Scan rank the restored fits again.
    for (int i = 0; i < bestfit.InQueue(); ++i) p.ranking.push_back(bestfit.GiveFit(i));
    for (WindowId w : graphQueue.Windows()) {
        const GraphAttr* g = graphQueue.Find(w);
        // A window whose model number is outside the range has no entry in fitDone to be reopened
        // over, so it is not saved.
        if (!g || g->modelId < kFirstModel || g->modelId > kLastModel) continue;
        ProjectWindow pw;
        pw.model = g->modelId;
        pw.residuals = g->kind == GraphKind::kResiduals;
        pw.bands = g->showBands != 0;
        // When the host reports no place, the geometry stays empty and reopening leaves the
        // placing to the host.
        if (const std::optional<ScreenPlace> at = host->windowPlace(w))
            pw.geometry = std::vector<int>{at->x, at->y, at->width, at->height};
        pw.attributes = WindowAttributes(*g);
        p.windows.push_back(std::move(pw));
    }
    // The expression is listed only while a user-model fit stands; one that was typed in but not
    // fitted is not saved.
    if (fitDone[533 - kFirstModel]) p.userModels.push_back({"", currentUserModel.expression});
    return p;
}

// Each error return comes before the first change to the document, and OpenProjectFile depends on
// that when it tells the user that the open document is unchanged. Later trouble with a single fit
// or window only adds a warning.
ProjectOpened OpenProjectDocument(const Project& p) {
    ProjectOpened result;
    // Everything is checked before the document changes.
    for (const ProjectFit& f : p.fits) {
        const std::string name = "The fit of model " + std::to_string(f.id);
        if (f.id == 533) {
            // The expression is tried out in a separate model so that a refusal leaves
            // currentUserModel as it was.
            UserModel probe;
            probe.NewInfo(f.expression);
            if (f.expression.empty() || VerifyUserModel(probe) != 0) {
                result.error = name + " has an expression the program cannot read: " + f.expression;
                return result;
            }
        }
        const CFParam m = ModelParam(f.id);
        // Only fits restored from their coefficients are held to these counts; for a fit that is
        // computed again the stored coefficients are not used. The copies made later have no
        // length check of their own and rely on this one.
        if (Restorable(m) || f.id == 533) {
            const int want = ParamCountFor(f);
            if (static_cast<int>(f.coefficients.size()) != want) {
                result.error = name + " holds " + std::to_string(f.coefficients.size()) +
                               " coefficients where the model has " + std::to_string(want) + ".";
                return result;
            }
            // An empty list is accepted and means that no parameter is held. A list that is
            // present must cover all parameters: two marks for a model with three are refused.
            if (!f.fixed.empty() && static_cast<int>(f.fixed.size()) != want) {
                result.error = name + " marks " + std::to_string(f.fixed.size()) +
                               " parameters as held or free where the model has " + std::to_string(want) +
                               ".";
                return result;
            }
            if (!f.bounds.empty() && static_cast<int>(f.bounds.size()) != want) {
                result.error = name + " gives limits for " + std::to_string(f.bounds.size()) +
                               " parameters where the model has " + std::to_string(want) + ".";
                return result;
            }
            // Either list may be empty, so the loop stops at the shorter one. Parameters are named
            // by letter: j = 1 gives "b".
            for (std::size_t j = 0; j < f.bounds.size() && j < f.fixed.size(); ++j)
                if (f.fixed[j] && (f.bounds[j].first || f.bounds[j].second)) {
                    result.error = name + " holds parameter " + std::string(1, static_cast<char>('a' + j)) +
                                   " and gives it limits: a held parameter takes none.";
                    return result;
                }
        }
        // A polynomial of degree n has n + 1 coefficients, so the highest degree allowed is one
        // less than the room for them.
        if (f.id == 502 && (f.degree < 1 || f.degree >= kPolyCoefRoom)) {
            result.error = name + " needs a degree from 1 to " + std::to_string(kPolyCoefRoom - 1) + ".";
            return result;
        }
    }
    for (std::size_t i = 0; i < p.windows.size(); ++i) {
        // The attributes are applied to a throwaway record, which finds a bad value while no
        // window has been touched.
        GraphAttr scratch;
        std::string why;
        std::vector<std::string> ignored;
        if (!ApplyWindowAttributes(p.windows[i].attributes, scratch, why, ignored)) {
            result.error = "The graph window " + std::to_string(i + 1) + " (model " +
                           std::to_string(p.windows[i].model) + "): " + why + ".";
            return result;
        }
        for (const std::string& w : ignored)
            result.warnings.push_back("The graph window " + std::to_string(i + 1) + ": " + w + ".");
    }
    // The points the project's fits took: at least one.
    FitRange range;
    if (p.range) {
        if (p.range->first) range.lo = static_cast<DATATYPE>(*p.range->first);
        if (p.range->second) range.hi = static_cast<DATATYPE>(*p.range->second);
    }
    // The project numbers its points from 1, the marks from 0: point 3 sets marks[2]. A number
    // beyond the last point is skipped, and a repeated one changes nothing.
    std::vector<uint8_t> marks(p.points.size(), uint8_t(0));
    for (int k : p.excluded)
        if (k >= 1 && static_cast<std::size_t>(k) <= marks.size()) marks[static_cast<std::size_t>(k - 1)] = 1;
    // A point counts as kept only if it is unmarked and its x lies in the range. With x values 1,
    // 2, 3, the third point excluded and a lower end of 3, none is left and the project is
    // refused. A project with no points at all passes.
    if (!p.points.empty()) {
        bool kept = false;
        for (std::size_t i = 0; i < p.points.size() && !kept; ++i)
            kept = !marks[i] && range.Holds(static_cast<DATATYPE>(p.points[i].x));
        if (!kept || (range.lo && range.hi && *range.lo > *range.hi)) {
            result.error = "The project leaves every point out of its fits: at least one must stay in.";
            return result;
        }
    }

    // From here on the earlier document is being replaced. The count is set before ApplicationInit
    // and the columns are filled after it, the same order ApplyPoints follows when it replaces the
    // points.
    curveFit.nPoints = static_cast<int32_t>(p.points.size());
    curveFit.title = kUntitled;
    ApplicationInit();
    for (std::size_t i = 0; i < p.points.size(); ++i) {
        curveFit.x()[i] = p.points[i].x;
        curveFit.y()[i] = p.points[i].y;
    }
    // The first point answers for all. The column is sized to the capacity, not to the number of
    // points, so the rows past the last point have an entry too, set to 0.
    if (!p.points.empty() && p.points[0].sigma) {
        curveFit.sigma.assign(static_cast<std::size_t>(curveFit.capacity), DATATYPE(0));
        for (std::size_t i = 0; i < p.points.size(); ++i) curveFit.sigma[i] = *p.points[i].sigma;
    }
    for (std::size_t i = 0; i < marks.size(); ++i)
        if (marks[i]) curveFit.SetExcluded(static_cast<int>(i), true);
    curveFit.fitRange = range;
    docPath.clear();
    readOnly = 0;
    // The project's ranking choice holds for this session (ApplicationInit read the settings').
    userData.RankBy = p.rankBy == "aicc" ? kRankByAICc : kRankByScore;
    ExamineData();

    // Computing the fits again shows nothing: a fit that fails now is left out with a warning.
    const uint8_t savedBatch = batchMode;
    // Computing the polynomial again overwrites polyDegree, which is also the user's setting for
    // the next fit, so it is kept here and given back by the guard below.
    const uint8_t savedDegree = polyDegree;
    batchMode = 1;
    ScopeExit restore([&] {
        batchMode = savedBatch;
        polyDegree = savedDegree;
    });
    // The fits and their statistics over the points the fits take.
    const FitPointsScope included;
    for (const ProjectFit& f : p.fits) {
        const CFParam m = ModelParam(f.id);
        const std::string name = "model " + std::to_string(f.id);
        // Each fit has its own try block, so an error raised by one leaves the rest to be
        // restored.
        try {
            if (f.id == 533) {
                // NewInfo comes before the copy because params must belong to the project's
                // expression before its values go in.
                currentUserModel.NewInfo(f.expression);
                std::copy(f.coefficients.begin(), f.coefficients.end(), currentUserModel.params.get());
            } else if (Restorable(m)) {
                // The slot is given kStatsCount places beyond the coefficients; the copy fills
                // only the first nParams of them.
                DATATYPE* c = curveFit.AllocCoef(m.slot, static_cast<std::size_t>(m.nParams) + kStatsCount);
                std::copy(f.coefficients.begin(), f.coefficients.end(), c);
            }
            if (f.id == 533 || Restorable(m)) {
                // The reverse of the unpacking in CaptureProject: true, false, true sets bits 0
                // and 2 and gives 5. An empty list gives 0, which also clears any mask left in
                // this entry.
                uint32_t held = 0;
                for (std::size_t j = 0; j < f.fixed.size(); ++j)
                    if (f.fixed[j]) held |= 1u << j;
                fitFixed[f.id - kFirstModel] = held;
                ParamLimits& limits = fitBounds[f.id - kFirstModel];
                limits.clear();
                // A limit beyond the largest value this build holds is no limit.
                const auto end = [](const std::optional<double>& v, DATATYPE open) {
                    // Where DATATYPE is narrower than double, a limit of 1e300 can exceed the
                    // largest value and then becomes an open end. A NaN fails the comparison and
                    // is treated the same way.
                    return v && std::fabs(*v) <= Limits::max() ? static_cast<DATATYPE>(*v) : open;
                };
                for (const auto& [lo, hi] : f.bounds)
                    limits.push_back({end(lo, -Limits::infinity()), end(hi, Limits::infinity())});
                // StoreFit is handed only curveFit and the model number, so the coefficients, the
                // held mask and the limits have to be in place before this call.
                StoreFit(curveFit, f.id);
                // No iteration runs when coefficients are restored, so the count can only come
                // from the project.
                fitIterationCounts[f.id - kFirstModel] = f.iterations;
                continue;
            }
            if (f.id == 502) polyDegree = static_cast<uint8_t>(f.degree);
            if (f.id == 511) curveFit.tension = static_cast<DATATYPE>(f.tension);
            // The polynomial's fit function expects the degree and the others their model number:
            // a cubic passes 3, the tension spline 511.
            const long arg = f.id == 502 ? f.degree : f.id;
            if (!m.fit || m.fit(curveFit, arg) != 0)
                result.warnings.push_back("The fit of " + name +
                                          " could not be computed again and was left out.");
        } catch (const ErrorInfo&) {
            result.warnings.push_back("The fit of " + name + " could not be restored and was left out.");
        }
    }
    // The ranking waits until all fits are in, so that it covers each one that was restored.
    bestfit.Scan();
    RestoreWindows(p, result.warnings);
    // Cleared after all the restoring steps, so a freshly opened project does not count as
    // modified.
    docModified = 0;
    result.ok = true;
    return result;
}

// Judges by the content, not the file name, and reads no more than the first 4096 bytes. A file
// that cannot be opened counts as no project.
bool IsProjectFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A shorter file must not be judged with padding: for 300 bytes read, the remaining zero bytes
    // are cut off.
    head.resize(static_cast<std::size_t>(in.gcount()));
    return LooksLikeProject(head);
}

std::vector<std::string> RecentProjects() {
    return RecentList("Recent Projects", "Project");
}

void AddRecentProject(const std::string& path) {
    // The section and key are those RecentProjects reads, so the two must change together.
    AddToRecentList("Recent Projects", "Project", "recent projects", path);
}

// Returns 1 only when the project was written. The caller's projectPath changes only then, so a
// cancelled dialog or a failed write leaves the earlier path in force.
int HandleSaveProject(std::string& projectPath) {
    if (dataChanged && !host->grabText()) return 0;
    FileDialogBlock block;
    block.dialogTitle = kSaveProjectTitle;
    block.save = true;
    // The suggested name is the project's own path, else the data file's with its extension
    // exchanged: runs.dat suggests runs.velmora. An untitled document gets no suggestion.
    if (!projectPath.empty()) {
        block.path = projectPath;
    } else if (!docPath.empty() && !IsUntitled()) {
        block.path = std::filesystem::path(docPath).replace_extension(".velmora").string();
    }
    if (!host->fileDialog(block)) return 0;
    const std::string& path = block.path;
    // A project never replaces the data it was made from, nor the settings.
    if ((!docPath.empty() && IsSameFile(path, docPath)) || IsSameFile(path, IniPath())) {
        host->messageBox(
            kSaveProjectTitle,
            path + " is the open data file or the settings file; a project needs a file of its own.",
            MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    // The whole text is built before any file is opened, so an error while capturing cannot leave
    // a partly written project.
    const std::string text = WriteProjectText(CaptureProject());
    // The callback reports a short write as false, which makes a full disk show up here as a
    // failure.
    const bool written = WriteReplacing(
        path, [&text](std::FILE* f) { return std::fwrite(text.data(), 1, text.size(), f) == text.size(); });
    if (!written) {
        host->messageBox(kSaveProjectTitle,
                         "The project could not be written to " + path + ". Any file there is unchanged.",
                         MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    projectPath = path;
    AddRecentProject(path);
    return 1;
}

int HandleOpenProject(std::string& projectPath) {
    // A nonzero answer from the prompt stops the command before the file dialog appears.
    if (docModified && SavePrompt(docPath, SavePromptFor::kOpen)) return 0;
    FileDialogBlock block;
    block.dialogTitle = kOpenProjectTitle;
    block.path = projectPath;
    if (!host->fileDialog(block)) return 0;
    return OpenProjectFile(block.path, projectPath);
}

// Works in stages: the file is examined, read, parsed and only then opened as the document. A
// refusal at any stage shows its reason and returns 0, with projectPath and the recent list
// untouched.
int OpenProjectFile(const std::string& path, std::string& projectPath) {
    auto refuse = [&](const std::string& why) {
        host->messageBox(kOpenProjectTitle,
                         path + ": " + why + "\n\nThe open document is unchanged.",
                         MB_OK | MB_ICONEXCLAMATION);
        return 0;
    };
    // The overload taking an error code turns a path that cannot be examined into a refusal
    // instead of an exception.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) return refuse("no such file.");
    if (!std::filesystem::is_regular_file(status)) return refuse("this is not a regular file.");
    // When the size cannot be found, file_size returns the largest possible value, so that case is
    // refused here as well.
    if (std::filesystem::file_size(path, ec) > kMaxProjectBytes)
        return refuse("larger than a project can be.");
    std::ifstream in(path, std::ios::binary);
    if (!in) return refuse("the file cannot be read.");
    // The extra parentheses around the first iterator keep the line from being read as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return refuse("the file cannot be read.");
    Project p;
    const ProjectRead read = ReadProjectText(text, p);
    if (!read.ok) return refuse(read.error);
    const ProjectOpened opened = OpenProjectDocument(p);
    if (!opened.ok) return refuse(opened.error);
    projectPath = path;
    AddRecentProject(path);
    // The document itself is titled as untitled, so the caption takes its name from the project
    // file.
    host->setCaption(DocumentCaption(FileTitle(path)));
    host->repaintMain(true);
    // The reader's warnings come first, then those from restoring the fits and windows.
    std::vector<std::string> notes = read.warnings;
    notes.insert(notes.end(), opened.warnings.begin(), opened.warnings.end());
    if (!notes.empty()) {
        std::string text2 = "The project was opened; this version left out:";
        // At most ten notes are listed to keep the message short: with 13, ten appear, followed by
        // "(and 3 more)".
        for (std::size_t i = 0; i < notes.size() && i < 10; ++i) text2 += "\n" + notes[i];
        if (notes.size() > 10) text2 += "\n(and " + std::to_string(notes.size() - 10) + " more)";
        host->messageBox(kOpenProjectTitle, text2, MB_OK | MB_ICONINFORMATION);
    }
    return 1;
}

}  // namespace velmora
