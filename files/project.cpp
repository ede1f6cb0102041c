/*
 * Turns a Project into JSON text and back. Writing builds the text from small string helpers that
 * mirror the layout the reader expects. Reading parses the whole text into a JsonValue tree, then
 * walks it from the root into points, fits, windows and user models, checking kind, size and range
 * as it goes. The first broken rule throws a Refusal, which ends the walk and becomes an error
 * text with its line and column. Unknown members only produce warnings. A member added on one side
 * needs its counterpart on the other, or it is lost or reported as ignored.
 */
#include "files/project.h"

#include <cmath>
#include <limits>

#include "core/curvefit.h"
#include "platform/json.h"
#include "platform/numbertext.h"

namespace velmora {

namespace {

// These limits are checked while reading only, not while writing. Lowering one makes larger
// projects that were saved earlier unreadable.
constexpr std::size_t kMaxProjectText = 8 * 1024;  // a message, an expression, a title
constexpr std::size_t kMaxParams = kPolyCoefRoom;  // the longest coefficient vector kept
constexpr std::size_t kMaxWindows = 256;
constexpr std::size_t kMaxAttributes = 256;
constexpr std::size_t kMaxUserModels = 1024;

// ---- writing ------------------------------------------------------------------------------

std::string Value(DATATYPE v) {
    return FormatNumber(v);
}

// An absent limit is written as null, which OptionalReal turns back into an absent one.
std::string Optional(const std::optional<double>& v) {
    return v ? JsonNumber(*v) : "null";
}

std::string Bound(const ProjectBound& b) {
    return "[" + Optional(b.first) + ", " + Optional(b.second) + "]";
}

// each must return a std::string: the separator is a character pointer, and only the string
// operand makes + a concatenation. An empty vector gives "[]".
template <class T, class F>
std::string List(const std::vector<T>& v, F each) {
    std::string s = "[";
    for (std::size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + each(v[i]);
    return s + "]";
}

std::string FitText(const ProjectFit& f) {
    std::string s = "    {\"id\": " + std::to_string(f.id);
    // The ids tested here must match those in ReadFit, which demands a degree for 502 and a
    // tension for 511. The expression is optional there for every id.
    if (f.id == 502) s += ", \"degree\": " + std::to_string(f.degree);
    if (f.id == 511) s += ", \"tension\": " + JsonNumber(f.tension);
    if (f.id == 533) s += ", \"expression\": " + JsonQuote(f.expression);
    s += ",\n     \"coefficients\": " + List(f.coefficients, Value);
    // Empty vectors are left out altogether, and ReadFit leaves the vector empty when the member
    // is missing, so both forms mean the same.
    if (!f.fixed.empty())
        s += ",\n     \"fixed\": " + List(f.fixed, [](bool b) { return std::string(b ? "true" : "false"); });
    if (!f.bounds.empty()) s += ",\n     \"bounds\": " + List(f.bounds, Bound);
    if (!f.guesses.empty()) s += ",\n     \"guesses\": " + List(f.guesses, JsonNumber);
    s += ",\n     \"S\": " + Value(f.S) + ", \"r\": " + Value(f.r) + ", \"sdev\": " + Value(f.sdev);
    s += ",\n     \"status\": " + JsonQuote(f.status) + ", \"iterations\": " + std::to_string(f.iterations);
    s += ",\n     \"message\": " + JsonQuote(f.message) + "}";
    return s;
}

std::string WindowText(const ProjectWindow& w) {
    std::string s = "    {\"model\": " + std::to_string(w.model);
    s += ", \"residuals\": " + std::string(w.residuals ? "true" : "false");
    s += ", \"bands\": " + std::string(w.bands ? "true" : "false");
    // Without a geometry the member is omitted; the reader takes a missing one and null alike.
    if (w.geometry) s += ", \"geometry\": " + List(*w.geometry, [](int v) { return std::to_string(v); });
    s += ",\n     \"attributes\": {";
    for (std::size_t i = 0; i < w.attributes.size(); ++i)
        s += (i ? ", " : "") + JsonQuote(w.attributes[i].first) + ": " + JsonQuote(w.attributes[i].second);
    return s + "}}";
}

// Like List, but with one element per line for the larger arrays. The comma follows every element
// except the last, since JSON allows no trailing comma: two elements a and b give a, comma,
// newline, b, newline.
template <class T, class F>
std::string Block(const std::vector<T>& v, F each) {
    if (v.empty()) return "[]";
    std::string s = "[\n";
    for (std::size_t i = 0; i < v.size(); ++i) s += each(v[i]) + (i + 1 < v.size() ? ",\n" : "\n");
    return s + "  ]";
}

// ---- reading ------------------------------------------------------------------------------

struct Refusal {
    std::string text;
};

// Ends the reading at once, however deep the walk is; ReadProjectText catches the Refusal. Being
// [[noreturn]], it lets the checking helpers go on after the call as if the value had passed. Pass
// the innermost value at fault, because its position is what the user sees.
[[noreturn]] void Refuse(const JsonValue& at, const std::string& what) {
    throw Refusal{"line " + std::to_string(at.line) + ", column " + std::to_string(at.column) + ": " + what};
}

// Wraps one JSON object while it is being read and remembers which members were asked for, so that
// the destructor can report the rest. It holds references to the object and the warnings list, so
// both must outlive it. It must stay in scope until the last member has been requested.
class Members {
  public:
    Members(const JsonValue& object, std::string name, std::vector<std::string>& warnings)
        : o_(object), name_(std::move(name)), warnings_(warnings) {
        // When this throws, the constructor has not completed, so the destructor does not run and
        // never walks the keys of something that is no object.
        if (!o_.isObject()) Refuse(o_, name_ + " must be an object");
    }
    // Every member not taken is reported as ignored.
    ~Members() {
        // keys and items run in parallel: items[i] is the value of keys[i] and supplies the
        // position for the warning. An object inside another is reported first, as its Members is
        // destroyed first.
        for (std::size_t i = 0; i < o_.keys.size(); ++i) {
            bool used = false;
            for (const auto& k : taken_) used = used || k == o_.keys[i];
            if (!used)
                warnings_.push_back("line " + std::to_string(o_.items[i].line) + ", column " +
                                    std::to_string(o_.items[i].column) + ": the member \"" + o_.keys[i] +
                                    "\" of " + name_ + " is not known to this version and was ignored");
        }
    }
    Members(const Members&) = delete;
    Members& operator=(const Members&) = delete;

    // The key is noted even when the object lacks it, which does no harm because only keys that
    // are present are checked. Reading a member through find alone would leave it reported as
    // ignored.
    const JsonValue* Get(const char* key) {
        taken_.emplace_back(key);
        return o_.find(key);
    }
    const JsonValue& Need(const char* key) {
        const JsonValue* v = Get(key);
        // A missing member has no position of its own, so the refusal points at the object that
        // should hold it.
        if (!v) Refuse(o_, name_ + " lacks its member \"" + key + "\"");
        return *v;
    }
    const std::string& name() const { return name_; }

  private:
    const JsonValue& o_;
    std::string name_;
    std::vector<std::string>& warnings_;
    std::vector<std::string> taken_;
};

const JsonValue& Array(const JsonValue& v, const std::string& name, std::size_t max) {
    if (!v.isArray()) Refuse(v, name + " must be an array");
    if (v.items.size() > max) Refuse(v, name + " holds more than " + std::to_string(max) + " entries");
    return v;
}

// Converts from the number's text rather than from the parsed double, so a value written by Value
// comes back through its own decimal form without a detour through another type.
DATATYPE Data(const JsonValue& v, const std::string& name) {
    DATATYPE out = 0;
    if (!v.isNumber() || !ReadWholeNumber(v.text, out))
        Refuse(v, name + " must be a number the program can hold");
    return out;
}

double Real(const JsonValue& v, const std::string& name) {
    if (!v.isNumber()) Refuse(v, name + " must be a number");
    return v.number;
}

std::optional<double> OptionalReal(const JsonValue& v, const std::string& name) {
    if (v.isNull()) return std::nullopt;
    return Real(v, name);
}

// Both limits are inclusive. The range is tested before the cast, so the conversion to long cannot
// overflow. With limits 1 to 10, 3.0 is taken as 3, while 3.5, 0 and 11 are refused.
long Integer(const JsonValue& v, const std::string& name, long lo, long hi) {
    if (!v.isNumber() || v.number != std::floor(v.number) || v.number < lo || v.number > hi)
        Refuse(v, name + " must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
    return static_cast<long>(v.number);
}

bool Boolean(const JsonValue& v, const std::string& name) {
    if (v.kind != JsonValue::Kind::kBool) Refuse(v, name + " must be true or false");
    return v.boolean;
}

std::string Text(const JsonValue& v, const std::string& name, std::size_t max = kMaxProjectText) {
    if (!v.isString()) Refuse(v, name + " must be a string");
    if (v.text.size() > max) Refuse(v, name + " is longer than " + std::to_string(max) + " bytes");
    return v.text;
}

std::string Index(const std::string& name, std::size_t i) {
    return name + "[" + std::to_string(i) + "]";
}

// Used for parameter bounds and for the project's range. Array refuses more than two entries and
// the next test fewer. [null, 5] is open below, [2, 2] is accepted because equal limits are
// allowed, and [3, 2] is refused.
ProjectBound Limits(const JsonValue& v, const std::string& name) {
    Array(v, name, 2);
    if (v.items.size() != 2) Refuse(v, name + " must hold a lower and an upper limit (null: open)");
    ProjectBound b{OptionalReal(v.items[0], name + "'s lower limit"),
                   OptionalReal(v.items[1], name + "'s upper limit")};
    if (b.first && b.second && *b.first > *b.second)
        Refuse(v, name + "'s lower limit lies above its upper limit");
    return b;
}

void ReadPoints(const JsonValue& v, Project& p) {
    Array(v, "points", kMaxPoints);
    for (std::size_t i = 0; i < v.items.size(); ++i) {
        const JsonValue& row = v.items[i];
        std::string name = Index("points", i);
        Array(row, name, 3);
        std::size_t n = row.items.size();
        if (n != 2 && n != 3) Refuse(row, name + " must hold x and y, or x, y and σ");
        // The first point decides for the whole set: after [1, 2, 0.1] a row [3, 4] is refused,
        // and after [1, 2] a row with three numbers is.
        if (i > 0 && (n == 3) != p.points[0].sigma.has_value())
            Refuse(row, name + ": either every point has its σ or none has");
        ProjectPoint pt{Data(row.items[0], name + "'s x"), Data(row.items[1], name + "'s y"), std::nullopt};
        if (n == 3) {
            DATATYPE s = Data(row.items[2], name + "'s σ");
            // Written as a negated comparison so that a NaN would be refused too.
            if (!(s > 0)) Refuse(row.items[2], name + "'s σ must be above 0");
            pt.sigma = s;
        }
        p.points.push_back(pt);
    }
}

void ReadFit(const JsonValue& v, const std::string& name, Project& p, std::vector<std::string>& warnings) {
    Members m(v, name, warnings);
    ProjectFit f;
    f.id = static_cast<int>(Integer(m.Need("id"), name + "'s id", kFirstModel, kLastModel));
    // Each model may appear in one fit only. Only fits already stored are compared, so the later
    // of two duplicates is the one named.
    for (const auto& other : p.fits)
        if (other.id == f.id) Refuse(v, name + ": model " + std::to_string(f.id) + " is stored twice");
    // The polynomial's degree and the tension spline's tension belong to their fits.
    if (const JsonValue* d = f.id == 502 ? &m.Need("degree") : m.Get("degree"))
        f.degree = static_cast<int>(Integer(*d, name + "'s degree", 1, kPolyCoefRoom - 1));
    if (const JsonValue* t = f.id == 511 ? &m.Need("tension") : m.Get("tension")) {
        f.tension = Real(*t, name + "'s tension");
        if (!(f.tension > 0)) Refuse(*t, name + "'s tension must be above 0");
    }
    if (const JsonValue* e = m.Get("expression")) f.expression = Text(*e, name + "'s expression");
    const JsonValue& c = Array(m.Need("coefficients"), name + "'s coefficients", kMaxParams);
    for (std::size_t i = 0; i < c.items.size(); ++i)
        f.coefficients.push_back(Data(c.items[i], Index(name + "'s coefficients", i)));
    if (const JsonValue* fx = m.Get("fixed")) {
        Array(*fx, name + "'s fixed", kMaxParams);
        for (std::size_t i = 0; i < fx->items.size(); ++i)
            f.fixed.push_back(Boolean(fx->items[i], Index(name + "'s fixed", i)));
    }
    if (const JsonValue* b = m.Get("bounds")) {
        Array(*b, name + "'s bounds", kMaxParams);
        for (std::size_t i = 0; i < b->items.size(); ++i)
            f.bounds.push_back(Limits(b->items[i], Index(name + "'s bounds", i)));
    }
    if (const JsonValue* g = m.Get("guesses")) {
        Array(*g, name + "'s guesses", kMaxParams);
        for (std::size_t i = 0; i < g->items.size(); ++i)
            f.guesses.push_back(Real(g->items[i], Index(name + "'s guesses", i)));
    }
    f.S = Data(m.Need("S"), name + "'s S");
    f.r = Data(m.Need("r"), name + "'s r");
    f.sdev = Data(m.Need("sdev"), name + "'s sdev");
    if (const JsonValue* s = m.Get("status")) f.status = Text(*s, name + "'s status", 64);
    if (const JsonValue* it = m.Get("iterations"))
        f.iterations = static_cast<int>(Integer(*it, name + "'s iterations", 0, 1000000));
    if (const JsonValue* msg = m.Get("message")) f.message = Text(*msg, name + "'s message");
    // The fit is added only after all its members have passed. The Members object then reports
    // unknown ones when the function returns.
    p.fits.push_back(std::move(f));
}

void ReadWindow(const JsonValue& v, const std::string& name, Project& p, std::vector<std::string>& warnings) {
    Members m(v, name, warnings);
    ProjectWindow w;
    w.model = static_cast<int>(Integer(m.Need("model"), name + "'s model", kFirstModel, kLastModel));
    if (const JsonValue* r = m.Get("residuals")) w.residuals = Boolean(*r, name + "'s residuals");
    if (const JsonValue* b = m.Get("bands")) w.bands = Boolean(*b, name + "'s bands");
    if (const JsonValue* g = m.Get("geometry"); g && !g->isNull()) {
        Array(*g, name + "'s geometry", 4);
        if (g->items.size() != 4) Refuse(*g, name + "'s geometry must hold x, y, width and height");
        std::vector<int> geo;
        for (std::size_t i = 0; i < 4; ++i)
            geo.push_back(
                static_cast<int>(Integer(g->items[i], Index(name + "'s geometry", i), -100000, 100000)));
        w.geometry = geo;
    }
    if (const JsonValue* a = m.Get("attributes")) {
        if (!a->isObject()) Refuse(*a, name + "'s attributes must be an object");
        if (a->keys.size() > kMaxAttributes)
            Refuse(*a, name + "'s attributes hold more than " + std::to_string(kMaxAttributes) + " entries");
        for (std::size_t i = 0; i < a->keys.size(); ++i)
            w.attributes.emplace_back(a->keys[i],
                                      Text(a->items[i], name + "'s attribute \"" + a->keys[i] + "\""));
    }
    p.windows.push_back(std::move(w));
}

void ReadProject(const JsonValue& root, Project& p, std::vector<std::string>& warnings) {
    if (!root.isObject()) Refuse(root, "a project is a JSON object");
    // The format is checked before anything else, so that some other JSON file is told it is no
    // project instead of being faulted for a missing member.
    const JsonValue* format = root.find("format");
    if (!format || !format->isString() || format->text != kProjectFormat)
        Refuse(root, "this is not a Velmora project (no \"format\": \"velmora-project\")");
    Members m(root, "the project", warnings);
    // The value was checked above; this call only marks the member as taken, so that it is not
    // reported as ignored.
    m.Get("format");
    const JsonValue& version = m.Need("version");
    long ver = Integer(version, "the version", 1, std::numeric_limits<int>::max());
    // Comes before the contents are read, so a newer project gets this message and not a complaint
    // about a layout this reader does not know.
    if (ver > kProjectVersion)
        Refuse(version,
               "the project was written by a newer Velmora (project version " + std::to_string(ver) +
                   "; this one reads version " + std::to_string(kProjectVersion) + ")");
    if (const JsonValue* t = m.Get("title")) p.title = Text(*t, "the title", 4096);
    // Must precede the excluded list, whose length and numbers are checked against the count of
    // points.
    ReadPoints(m.Need("points"), p);
    if (const JsonValue* ex = m.Get("excluded")) {
        Array(*ex, "excluded", p.points.size());
        long last = 0;
        for (std::size_t i = 0; i < ex->items.size(); ++i) {
            long k = Integer(ex->items[i], Index("excluded", i), 1, static_cast<long>(p.points.size()));
            // Point numbers count from 1, so starting last at 0 lets any valid first entry pass.
            // [2, 5] is accepted; [5, 2] and [2, 2] are refused at their second entry.
            if (k <= last) Refuse(ex->items[i], "the excluded point numbers must ascend, each once");
            p.excluded.push_back(static_cast<int>(k));
            last = k;
        }
    }
    if (const JsonValue* r = m.Get("range"); r && !r->isNull()) p.range = Limits(*r, "the range");
    if (const JsonValue* fits = m.Get("fits")) {
        Array(*fits, "fits", kModelCount);
        for (std::size_t i = 0; i < fits->items.size(); ++i)
            ReadFit(fits->items[i], Index("fits", i), p, warnings);
    }
    if (const JsonValue* rb = m.Get("rankBy")) {
        p.rankBy = Text(*rb, "rankBy", 16);
        if (p.rankBy != "score" && p.rankBy != "aicc") Refuse(*rb, "rankBy must be \"score\" or \"aicc\"");
    }
    if (const JsonValue* rk = m.Get("ranking")) {
        Array(*rk, "ranking", kModelCount);
        for (std::size_t i = 0; i < rk->items.size(); ++i)
            p.ranking.push_back(
                static_cast<int>(Integer(rk->items[i], Index("ranking", i), kFirstModel, kLastModel)));
    }
    if (const JsonValue* ws = m.Get("windows")) {
        Array(*ws, "windows", kMaxWindows);
        for (std::size_t i = 0; i < ws->items.size(); ++i)
            ReadWindow(ws->items[i], Index("windows", i), p, warnings);
    }
    if (const JsonValue* um = m.Get("userModels")) {
        Array(*um, "userModels", kMaxUserModels);
        for (std::size_t i = 0; i < um->items.size(); ++i) {
            std::string name = Index("userModels", i);
            // Lives for one pass of the loop, so each model's unknown members are reported before
            // the next model is read.
            Members u(um->items[i], name, warnings);
            p.userModels.push_back({Text(u.Need("name"), name + "'s name", 256),
                                    Text(u.Need("expression"), name + "'s expression")});
        }
    }
}

}  // namespace

// The format marker goes first so that LooksLikeProject finds it near the start of the text. The
// reader itself looks members up by name and does not depend on their order.
std::string WriteProjectText(const Project& p) {
    std::string s = "{\n  \"format\": " + JsonQuote(kProjectFormat) +
                    ",\n  \"version\": " + std::to_string(kProjectVersion);
    s += ",\n  \"title\": " + JsonQuote(p.title);
    s += ",\n  \"points\": " + Block(p.points, [](const ProjectPoint& pt) {
             return "    [" + Value(pt.x) + ", " + Value(pt.y) + (pt.sigma ? ", " + Value(*pt.sigma) : "") +
                    "]";
         });
    s += ",\n  \"excluded\": " + List(p.excluded, [](int k) { return std::to_string(k); });
    s += ",\n  \"range\": " + (p.range ? Bound(*p.range) : std::string("null"));
    s += ",\n  \"fits\": " + Block(p.fits, FitText);
    s += ",\n  \"rankBy\": " + JsonQuote(p.rankBy);
    s += ",\n  \"ranking\": " + List(p.ranking, [](int id) { return std::to_string(id); });
    s += ",\n  \"windows\": " + Block(p.windows, WindowText);
    s += ",\n  \"userModels\": " + Block(p.userModels, [](const ProjectUserModel& u) {
             return "    {\"name\": " + JsonQuote(u.name) + ", \"expression\": " + JsonQuote(u.expression) +
                    "}";
         });
    return s + "\n}\n";
}

// Returns ok with out replaced, or an error with out untouched, since everything is read into a
// local Project that is moved over only at the end. Warnings can accompany a success.
ProjectRead ReadProjectText(std::string_view text, Project& out) {
    ProjectRead result;
    JsonValue root;
    JsonError err;
    if (!ParseJson(text, root, err)) {
        // Parsing has failed, so the raw text decides which message fits: a damaged project or a
        // file of another kind.
        result.error = LooksLikeProject(text)
                           ? "The project is damaged: " + err.text()
                           : std::string("This is not a Velmora project (it holds no JSON object).");
        return result;
    }
    Project p;
    try {
        ReadProject(root, p, result.warnings);
    } catch (const Refusal& r) {
        result.error = r.text;
        // While the exception unwinds, the Members destructors still run and report members that
        // had simply not been reached yet. Those warnings would mislead, so they are dropped and
        // only the refusal remains.
        result.warnings.clear();
        return result;
    }
    out = std::move(p);
    result.ok = true;
    return result;
}

// A cheap test on the raw text that needs no valid JSON, so it also recognises a truncated
// project. The marker must lie wholly within the first 4096 bytes, leading blanks included. It is
// spelled out here, so a change to kProjectFormat must be repeated in this line.
bool LooksLikeProject(std::string_view text) {
    std::size_t i = text.find_first_not_of(" \t\r\n");
    if (i == std::string_view::npos || text[i] != '{') return false;
    return text.substr(0, 4096).find("\"velmora-project\"") != std::string_view::npos;
}

}  // namespace velmora
